// Writes the structured seeds of the fuzz corpus: inputs that pass the checksums and carry the
// formats whole, from which the fuzzer finds its way into the deeper paths. Usage:
//   fuzz_make_seeds fuzz/corpus
// Each target's folder gets files named seed-*; files already there are overwritten.

#include "FuzzKit.h"
#include "app/CodePage.h"
#include "device/DeviceCrc32.h"
#include "elements/Elements.h"
#include "tables/Comments.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

using namespace fuzzkit;

namespace
{

QString root;

// The seeds of line ends fill an input of the largest size the fuzz runs take (scripts/fuzz).
constexpr qsizetype LargestInput = 1000000;

// The bytes given, then line ends up to size.
QByteArray LineEnds(const QByteArray &before, qsizetype size = LargestInput)
{
    return before + QByteArray(size - before.size(), '\n');
}

void Seed(const char *target, const char *name, const QByteArray &bytes)
{
    const QString dir = root + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(dir);
    WriteFile(dir + QStringLiteral("/seed-") + QLatin1String(name), bytes);
}

QByteArray LE32(std::uint32_t v)
{
    QByteArray b(4, '\0');
    PutLE32(reinterpret_cast<std::uint8_t *>(b.data()), v);
    return b;
}
QByteArray LE16(std::uint16_t v)
{
    QByteArray b(2, '\0');
    PutLE16(reinterpret_cast<std::uint8_t *>(b.data()), v);
    return b;
}
QByteArray WithCrc32(const QByteArray &body)
{
    return body + LE32(DeviceCrc32(reinterpret_cast<const std::uint8_t *>(body.constData()),
                                   std::size_t(body.size())));
}
// A block sent in chunks of at most chunk bytes, each after its 4-byte length.
QByteArray Chunked(const QByteArray &block, int chunk)
{
    QByteArray out;
    for (int pos = 0; pos < block.size(); pos += chunk)
        out += LE32(std::uint32_t(std::min(chunk, int(block.size()) - pos))) + block.mid(pos, chunk);
    return out;
}
QByteArray Version(char generationMark)
{
    QByteArray text("ZRX-FW 1.2.");
    text += generationMark;
    text += " 2021";
    return LE32(std::uint32_t(text.size())) + text;
}

// ---- The instrument's answers

QByteArray NewDataMap(int records)
{
    QByteArray map(15844, '\0');
    for (int i = 0; i < records; ++i)
        map[i / 8] = char(map[i / 8] | (1 << (i % 8)));
    return WithCrc32(map);
}
QByteArray ShortRecord(const ArchiveRecord &r)
{
    return WithCrc32(QByteArray(reinterpret_cast<const char *>(r.Bytes.data()), 24));
}
std::vector<ArchiveRecord> Archive()
{
    std::vector<ArchiveRecord> all = SmallH();
    for (const auto &part : {SmallD(), SmallScans()})
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

void UsbSeeds()
{
    const std::vector<ArchiveRecord> archive = Archive();
    for (char mark : {'M', '3'}) {
        QByteArray read =
            QByteArray("\0\0\0", 3) + Version(mark) + Chunked(NewDataMap(int(archive.size())), 4096);
        for (const ArchiveRecord &r : archive)
            read += Chunked(ShortRecord(r), mark == 'M' ? 28 : 16);
        Seed("usb_thread", mark == 'M' ? "read-gen2" : "read-gen1", read);
    }
    QByteArray old = QByteArray("\0\0\0", 3) + Version('0') + LE32(4) + QByteArray("\x01\x20", 2) +
                     LE16(std::uint16_t(archive.size())) + LE16(std::uint16_t(archive.size())) + LE16(0) +
                     LE32(32) + Bytes(archive);
    Seed("usb_thread", "read-gen0", old);
    Seed("usb_thread", "read-gen2-nothing-new",
         QByteArray("\0\0\0", 3) + Version('M') + Chunked(NewDataMap(0), 15848));
    Seed("usb_thread", "read-gen2-fault",
         QByteArray("\0\x09\x01", 3) + Version('M') + Chunked(NewDataMap(3), 15848) +
             Chunked(ShortRecord(archive[0]), 28) + Chunked(ShortRecord(archive[1]), 28));

    QByteArray rows;
    for (int r = 0; r < 240; ++r) {
        QByteArray row(640, '\0');
        for (int i = 0; i < 640; ++i)
            row[i] = char((r * 7 + i) & 0xFF);
        rows += WithCrc32(row);
    }
    Seed("usb_thread", "screen-gen2", QByteArray("\x05\0\0", 3) + Version('M') + rows);
    QByteArray rows1;
    for (int r = 0; r < 3; ++r)
        rows1 += WithCrc32(QByteArray(480, char(r)));
    Seed("usb_thread", "screen-gen1-partial", QByteArray("\x05\0\0", 3) + Version('3') + rows1);
    Seed("usb_thread", "screen-gen0-mono",
         QByteArray("\x05\0\0", 3) + Version('0') + LE32(1024) + QByteArray(1024, char(0x5A)));
    QByteArray dump = QByteArray("\x02\0\0", 3) + LE16(256) + LE16(4);
    for (int b = 0; b < 4; ++b)
        dump += QByteArray(256, char(b));
    Seed("usb_thread", "dump", dump);
    Seed("usb_thread", "clock-gen2", QByteArray("\x03\0\0", 3) + Version('M') + QByteArray("\x0D", 1));
    Seed("usb_thread", "clock-gen1-refused", QByteArray("\x03\0\0", 3) + Version('3') + QByteArray(1, '\0'));
    Seed("usb_thread", "clock-gen0", QByteArray("\x03\0\0", 3) + Version('0'));
}

// ---- Files of the store

void StoreSeeds()
{
    QTemporaryDir dir;
    NullProjectUi ui;
    ProjectStore store(ui, DiskFileIo(), dir.path() + QStringLiteral("/temp"));
    const QString path = dir.filePath(QStringLiteral("s.expl"));
    WriteFile(path, SmallProject());
    if (!store.OpenProject(path))
        Fail("MakeSeeds", "the small project does not open");
    store.ClearUndoRedo();
    store.PushUndo(UndoTextsRead);
    Seed("undo", "small", ReadFile(store.SnapshotPath(true, 1)));
    store.DeleteRecords(store.ArchDPath(), 1, 1);
    store.PushUndo(UndoTextsDelete);
    Seed("undo", "after-delete", ReadFile(store.SnapshotPath(true, 1)));
    Seed("undo", "truncated", ReadFile(store.SnapshotPath(true, 1)).left(100));

    const QByteArray index = ReadFile(store.ArchScanIndPath());
    Seed("table_fill", "scans", LE16(std::uint16_t(index.size())) + index + ReadFile(store.ArchScanPath()));
    Seed("table_fill", "archive", LE16(0) + Bytes(SmallH()));

    Seed("project_open", "small", SmallProject());
    std::vector<ArchiveRecord> many;
    for (std::uint32_t n = 1; n <= 400; ++n)
        many.push_back(Record(RecordKind::H, n));
    std::vector<ArchiveRecord> scans;
    for (std::uint32_t s = 0; s < 40; ++s)
        for (std::uint8_t p = 1; p <= 12; ++p)
            scans.push_back(Record(RecordKind::Scan, 1000 + s, p, p));
    Seed("project_open", "larger", ProjectImage(SmallComment(), Bytes(many), Bytes(SmallD()), Bytes(scans)));
    // A comment part of line ends: it packs to a few KB, and its parse once took 160 bytes a byte.
    const qsizetype records = (Bytes(SmallH()) + Bytes(SmallD()) + Bytes(SmallScans())).size();
    Seed("project_open", "comment-line-ends",
         ProjectImage(LineEnds(SmallComment(), LargestInput - qsizetype(ProjectHeader::Size) - records),
                      Bytes(SmallH()), Bytes(SmallD()), Bytes(SmallScans())));

    Seed("comments", "small", SmallComment());
    Seed(
        "comments", "cyrillic",
        QByteArray(
            "[Note]\r\nComment=\xCF\xF0\xEE\xE5\xEA\xF2\r\n[CommentD]\r\nN210315120500000005= \"quoted\" \r\n"
            "[commentd]\r\nN210315120500000005=second\r\n"));
    // The comment written goes after the section's last line that is not blank.
    Seed("comments", "line-ends", LineEnds(SmallComment() + "[CommentD]\r\n"));
}

void ProfileSeeds()
{
    const QByteArray ini = "[Main]\r\nLang=1\r\nLeft=10\r\nTop=20\r\n\r\n[Debug]\r\nLogUSB=Y\r\n";
    Seed("profile", "settings", QByteArray("\x00\x03", 2) + "abc" + ini);
    Seed("profile", "comment-file", QByteArray("\x23\x05", 2) + "\xEC\xE8\xF0 1" + SmallComment());
    Seed("profile", "odd-lines",
         QByteArray("\x12\x04", 2) + "\"q\" " +
             "; comment\n[Main\n=novalue\nLang = ' 7 '\n[Main]\nlang=2\n[ a b ]\nk");
    // Section Note, key Comment, Windows-1251.
    Seed("profile", "line-ends", LineEnds(QByteArray("\x29\x02", 2) + "ok" + SmallComment()));
}

// ---- Elements of the comment file

// A comment file in Windows-1251 with CR LF line ends, from lines given in UTF-8.
QByteArray Windows1251Lines(std::initializer_list<const char *> lines)
{
    QString text;
    for (const char *line : lines)
        text += QString::fromUtf8(line) + QStringLiteral("\r\n");
    return EncodeWindows1251(text);
}

QString KeyOf(RecordKind kind, std::uint32_t number)
{
    return RecordCommentKeyOf(Record(kind, number));
}

Element NewElement(const char *name, ElementKind kind, const char *location,
                   std::optional<ElementRequirement> requirement)
{
    Element e;
    e.Name = QString::fromUtf8(name);
    e.Kind = kind;
    e.Location = QString::fromUtf8(location);
    e.Requirement = requirement;
    return e;
}

void ElementSeeds()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("comment.ini"));
    // The comment file of a project with the elements stored by the program's own writer.
    const auto stored = [&](const AcceptanceSettings &project, const ProjectElements &elements) {
        WriteFile(path, SmallComment());
        if (!WriteAcceptance(path, project) || !WriteElements(path, elements))
            Fail("MakeSeeds", "the elements are not written");
        return ReadFile(path);
    };
    const auto add = [](ProjectElements &elements, const Element &e) {
        int id = 0;
        if (AddElement(elements, e, &id))
            Fail("MakeSeeds", "an element is refused");
        return id;
    };
    const auto assign = [](ProjectElements &elements, RecordKind kind, std::uint32_t from, std::uint32_t to,
                           int id) {
        std::vector<QString> keys;
        for (std::uint32_t n = from; n <= to; ++n)
            keys.push_back(KeyOf(kind, n));
        // The tables of the kinds H, D and Scan are the comment boxes after the description.
        if (!AssignRecords(elements, CommentBox(int(kind) + 1), keys, id))
            Fail("MakeSeeds", "records are not assigned");
    };

    // A bridge: a deck slab with a requirement of its own, a pier under the project's, readings
    // of each table assigned and two excluded with their reasons.
    ProjectElements bridge;
    const int deck = add(bridge, NewElement("Плита пролёта", ElementKind::Slab, "Ось 1–3, отм. +6.000",
                                            ElementRequirement{25, 35, 10, 5, FitKind::LogNormal}));
    const int pier = add(bridge, NewElement("Опора \"2\"", ElementKind::Column, " 'north' ", std::nullopt));
    assign(bridge, RecordKind::H, 1, 21, deck);
    assign(bridge, RecordKind::H, 22, 24, pier);
    assign(bridge, RecordKind::D, 4, 4, pier);
    assign(bridge, RecordKind::Scan, 6, 6, deck);
    SetExcluded(bridge, CommentBox::H, KeyOf(RecordKind::H, 3),
                QStringLiteral("датчик на вязальной проволоке"));
    SetExcluded(bridge, CommentBox::D, KeyOf(RecordKind::D, 5), QStringLiteral("снято дважды"));
    const QByteArray bridgeFile = stored(AcceptanceSettings{20, 30, 5, FitKind::Normal}, bridge);
    Seed("elements", "bridge", bridgeFile);

    // A wall of every H reading, judged by c_min alone; no requirement of the project.
    ProjectElements wall;
    const int w = add(wall, NewElement("Стена подпорная", ElementKind::Wall, "",
                                       ElementRequirement{30, {}, {}, {}, FitKind::Normal}));
    assign(wall, RecordKind::H, 1, 24, w);
    Seed("elements", "wall", stored(AcceptanceSettings{}, wall));

    // Readings left out without any element.
    ProjectElements excludedOnly;
    SetExcluded(excludedOnly, CommentBox::H, KeyOf(RecordKind::H, 2), QStringLiteral("повтор"));
    SetExcluded(excludedOnly, CommentBox::Scan, KeyOf(RecordKind::Scan, 6), QString());
    Seed("elements", "excluded-only",
         stored(AcceptanceSettings{25, {}, {}, FitKind::LogNormal}, excludedOnly));

    // Edited by hand: ids out of order, keys in other cases, blanks and quotes around values.
    Seed("elements", "hand-edited",
         Windows1251Lines({"[Note]", "Comment=Гараж", "[elements]", "10.name = Балка Б1 ", "10.KIND=Beam",
                           "2.Name=\"Колонна К2\"", "2.Fit=normal", "2.CMin= 20 ", "5.Name=Плита",
                           "5.Location=подвал", "[ElementH]", "N210315120100000001=10",
                           "n210315120200000002 = 2 ", "[ElementD]", "N210315120400000004=5", "[ExcludedD]",
                           "N210315120500000005='на арматуре'"}));

    // Entries with fields missing: no name, a requirement without its fit, values without keys.
    Seed("elements", "missing-fields",
         Windows1251Lines({"[Elements]", "1.Kind=slab", "1.CMin=25", "2.Name=Плита", "2.Fit=LogNormal",
                           "3.Name=", "3.Kind=wall", "4.Name=Стена", "4.CNom=35", "5.Name", "[ElementH]",
                           "N210315120100000001=1", "N210315120200000002=2", "N210315120300000003=",
                           "N210315120400000004=9", "[ExcludedH]", "N210315120500000005", "=no key"}));

    // Ids that are no numbers, negative, zero, beyond 32 bits and the largest there is.
    Seed("elements", "bad-ids",
         Windows1251Lines({"[Elements]", "x.Name=Икс", "1a.Name=A", ".Name=Empty", "Name=NoDot",
                           "-3.Name=Minus", "0.Name=Zero", "99999999999.Name=Huge", "2147483647.Name=Last",
                           "+7.Name=Plus", "007.Name=Bond", "[ElementH]", "N210315120100000001=abc",
                           "N210315120200000002=-1", "N210315120300000003=1.5", "N210315120400000004=+7",
                           "N210315120500000005= 007 ", "N210315120600000006=2147483647",
                           "N210315120700000007=99999999999"}));

    // Values out of range or of the wrong form.
    Seed("elements", "bad-values",
         Windows1251Lines({"[Elements]",
                           "1.Name=Плита",
                           "1.Kind=girder",
                           "1.Fit=Weibull",
                           "1.CMin=-5",
                           "1.CNom=1e308",
                           "1.DevMinus=nan",
                           "1.DevPlus=inf",
                           "2.Name=\"  Стена  \"",
                           "2.Fit=lognormal",
                           "2.CMin=25,5",
                           "2.CNom=1e999",
                           "2.DevMinus=-1e308",
                           "2.DevPlus=0x10",
                           "3.Name='Колонна'",
                           "3.Location=\"'ось 3'\"",
                           "3.Fit=Normal",
                           "3.CMin=1.0000000000000002",
                           "[ElementH]",
                           "N210315120100000001=1",
                           "N210315120200000002=2",
                           "N210315120300000003=3",
                           "[ExcludedH]",
                           "N210315120100000001=\"  \"",
                           "N210315120200000002='a'"}));

    // Keys given twice (in other cases too), and sections given twice.
    Seed("elements", "duplicates",
         Windows1251Lines({"[Elements]",
                           "1.Name=Плита",
                           "1.NAME=Slab",
                           "1.name=",
                           "01.Name=Ноль один",
                           "2.Name=Стена",
                           "2.Kind=wall",
                           "2.Kind=slab",
                           "[ElementH]",
                           "N210315120100000001=1",
                           "n210315120100000001=2",
                           "N210315120200000002=9",
                           "N210315120200000002=2",
                           "[elements]",
                           "3.Name=Вторая секция",
                           "[ExcludedH]",
                           "N210315120100000001=первая",
                           "N210315120100000001=вторая",
                           "[ElementH]",
                           "N210315120300000003=1"}));

    // A file of the largest size the fuzz runs take, most of it line ends.
    Seed("elements", "line-ends", LineEnds(bridgeFile));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds <corpus folder>\n");
        return 2;
    }
    root = QFile::decodeName(argv[1]);
    UsbSeeds();
    StoreSeeds();
    ProfileSeeds();
    ElementSeeds();
    return 0;
}
