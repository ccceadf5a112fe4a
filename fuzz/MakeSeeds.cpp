// Writes the structured seeds of the fuzz corpus: inputs that pass the checksums and carry the
// formats whole, from which the fuzzer finds its way into the deeper paths. Usage:
//   fuzz_make_seeds fuzz/corpus
//   fuzz_make_seeds --large FOLDER
// Each target's folder gets files named seed-*; files already there are overwritten. With --large
// it writes the seeds of the largest inputs instead (a megabyte of one word, grids of a million
// readings), which are made where they are replayed rather than kept in the repository.

#include "FuzzGui.h"
#include "FuzzKit.h"
#include "app/CodePage.h"
#include "device/DeviceCrc32.h"
#include "elements/Elements.h"
#include "survey/SurveyDetails.h"
#include "tables/Comments.h"

#include <QBuffer>
#include <QImage>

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

// ---- Survey details, cover maps, the survey report and the logo

// The comment file of the small project with the survey details and the instrument stored by the
// program's own writers.
QByteArray SurveyFile(const SurveyDetails &details, const InstrumentIdentity &instrument,
                      const QByteArray &comments = SmallComment())
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("comment.ini"));
    WriteFile(path, comments);
    if (!WriteSurveyDetails(path, details) || !WriteInstrumentIdentity(path, instrument))
        Fail("MakeSeeds", "the survey details are not written");
    return ReadFile(path);
}

SurveyDetails FullDetails()
{
    SurveyDetails d;
    d.Client = QStringLiteral("ООО \"Мостострой\"");
    d.Object = QStringLiteral("Путепровод через ж/д, км 12");
    d.Location = QStringLiteral("Московская обл., пос. Лесной");
    d.Order = QStringLiteral("Д-17/2021");
    d.From = QDate(2021, 3, 1);
    d.To = QDate(2021, 3, 15);
    d.Operator = QStringLiteral("Иванов И. И.");
    d.CheckedBy = QStringLiteral("'Петров П. П.'");
    d.Requirement = QStringLiteral("СП 63.13330, класс XC3:\nc_min = 25 мм");
    d.Remarks = QStringLiteral("Поверхность влажная.\n\nПовторные замеры; см. таблицу D.");
    return d;
}

// The comment file of the bridge: a deck slab measured on a grid of 6 × 8 cells (its H readings 1
// to 40, two excluded), a pier with the D readings, survey details and the instrument, comments
// of some readings.
QByteArray BridgeFile(const char *deckGrid, const QList<QByteArray> &more = {})
{
    QStringList lines;
    for (const char *line : {"[Note]",
                             "Comment=Путепровод",
                             "[CommentH]",
                             "N210315120300000003=у шва",
                             "N210315120700000007=повтор\x01второй раз",
                             "[Acceptance]",
                             "CMin=20",
                             "CNom=30",
                             "Deviation=5",
                             "[Elements]",
                             "1.Name=Плита пролёта",
                             "1.Kind=Slab",
                             "1.Location=Ось 1–3",
                             "1.Fit=LogNormal",
                             "1.CMin=25",
                             "1.CNom=35",
                             "1.DevMinus=10",
                             "1.DevPlus=5",
                             deckGrid,
                             "2.Name=Опора 2",
                             "2.Kind=Column",
                             "[ExcludedH]",
                             "N210315120500000005=на проволоке",
                             "N210315122000000020=снято дважды",
                             "[ElementD]",
                             "N210315120400000004=2",
                             "N210315120500000005=2",
                             "[ElementH]"})
        lines << QString::fromUtf8(line);
    for (std::uint32_t n = 1; n <= 40; ++n)
        lines << KeyOf(RecordKind::H, n) + QStringLiteral("=1");
    for (const QByteArray &line : more)
        lines << QString::fromUtf8(line);
    return SurveyFile(FullDetails(),
                      {QStringLiteral("ZRX-FW 1.2.M 2021"), QDateTime(QDate(2021, 3, 15), QTime(17, 5, 9))},
                      EncodeWindows1251(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

void SurveySeeds()
{
    Seed("survey_details", "full",
         SurveyFile(FullDetails(),
                    {QStringLiteral("ZRX-FW 1.2.M 2021"), QDateTime(QDate(2021, 3, 15), QTime(17, 5, 9))}));
    SurveyDetails some;
    some.Object = QStringLiteral("Стена");
    some.From = QDate(2021, 2, 28);
    Seed("survey_details", "some", SurveyFile(some, {QStringLiteral("1.0"), {}}));
    // Edited by hand: keys in other cases, quotes, blanks, duplicates, impossible and reversed
    // dates, a time of day out of range, control characters.
    Seed("survey_details", "hand-edited",
         Windows1251Lines({"[survey]", "client = \"  ООО Ромашка  \" ", "CLIENT=second", "Object='a'b'",
                           "From=2021-02-30", "To=2020-01-01", "Remarks=one\x01two\x01\x01three\rfour",
                           "Requirement=\"\"", "Operator=tab\there", "Order=\"", "[Instrument]",
                           "Version=  ZRX\x02 1.2 ", "Read=2021-03-15T25:61:00", "version=second", "[Survey]",
                           "CheckedBy=Второй раздел"}));
    Seed("survey_details", "reversed",
         Windows1251Lines(
             {"[Survey]", "From=2021-03-15", "To=2021-03-01", "[Instrument]", "Read=2021-03-15T17:05:09"}));
    // Fields just within their lengths and just beyond.
    const QByteArray shortField(ShortFieldLength, 'a');
    const QByteArray longField(LongFieldLength, 'b');
    Seed("survey_details", "lengths",
         "[Survey]\r\nClient=" + shortField + "\r\nObject=" + shortField + "x\r\nRemarks=" + longField +
             "\r\nRequirement=" + longField.left(LongFieldLength / 2) + "\x01" +
             longField.left(LongFieldLength / 2) + "\r\n[Instrument]\r\nVersion=" + QByteArray(1100, 'v') +
             "\r\n");
}

void MapSeeds()
{
    // Grids of every origin, path and direction, the readings fewer and more than the cells.
    Seed("cover_map", "bridge", BridgeFile("1.Grid=6,8,500,500,top-left,serpentine,x"));
    Seed("cover_map", "paths",
         Windows1251Lines({"[Elements]",
                           "1.Name=A",
                           "1.Grid=3,4,250,100,bottom-right,serpentine,y",
                           "2.Name=B",
                           "2.Grid=5,2,100,250,top-right,rows,x",
                           "2.CMin=30",
                           "3.Name=C",
                           "3.Grid=1,1,0.5,100000,bottom-left,rows,y",
                           "4.Name=D",
                           "4.Grid= 2 , 9 ,1e2, 1E+3 , Top-Left , Rows , Y ",
                           "[ElementH]",
                           "N210315120100000001=1",
                           "N210315120200000002=1",
                           "N210315120300000003=2",
                           "N210315120400000004=3",
                           "N210315120500000005=3",
                           "N210315120600000006=4",
                           "N210315120700000007=4",
                           "N210315120800000008=1",
                           "[ExcludedH]",
                           "N210315120200000002=x"}));
    // Grids at and beyond the limits: a million cells, spacings of a denormal and of the most.
    Seed("cover_map", "limits",
         Windows1251Lines({"[Elements]", "1.Name=Huge", "1.Grid=1000,1000,500,500,bottom-left,serpentine,y",
                           "2.Name=Tiny", "2.Grid=2,3,1e-320,1e-320,top-left,rows,x", "3.Name=Mixed",
                           "3.Grid=1,1000,100000,4.9e-324,top-right,rows,x", "4.Name=Over",
                           "4.Grid=1001,1,1,1,top-left,rows,x", "5.Name=Nan",
                           "5.Grid=1,1,nan,inf,top-left,rows,x", "[ElementH]", "N210315120100000001=1",
                           "N210315120200000002=2", "N210315120300000003=3", "N210315120400000004=2",
                           "N210315120500000005=1"}));

    Seed("cover_map", "huge-grids",
         BridgeFile("1.Grid=1000,1000,500,500,bottom-right,rows,y",
                    {"[Elements]", "7.Name=Huge", "7.Grid=1000,1000,1e-320,100000,top-right,serpentine,x"}));

    // The report: of the bridge, of a deck on a grid of a million cells, of grids of extreme
    // proportions, of readings without element only, and with details edited by hand.
    Seed("survey_report", "bridge", BridgeFile("1.Grid=6,8,500,500,top-left,serpentine,x"));
    Seed("survey_report", "bridge-huge-grid", BridgeFile("1.Grid=1000,1000,500,500,top-left,serpentine,x"));
    Seed("survey_report", "bridge-thin-grid", BridgeFile("1.Grid=1,1000,100000,1e-320,top-left,rows,x"));
    Seed("survey_report", "bridge-tall-grid", BridgeFile("1.Grid=1000,1,0.001,100000,top-left,rows,x"));
    Seed("survey_report", "bridge-denormal-grid", BridgeFile("1.Grid=2,3,1e-320,1e-320,top-left,rows,x"));
    Seed("survey_report", "no-elements", SmallComment());
    Seed("survey_report", "hand-edited",
         Windows1251Lines({"[Survey]",
                           "Client=ООО \"Ромашка\"",
                           "From=2021-03-20",
                           "To=2021-03-01",
                           "Remarks=строка\x01\x01строка",
                           "[Instrument]",
                           "Version=ZRX 1.0",
                           "Read=bad",
                           "[Elements]",
                           "3.Name=Стена",
                           "3.CMin=40",
                           "3.Fit=Normal",
                           "4.Name=стена",
                           "4.Grid=2,2,1,1,top-left,rows,x",
                           "[ElementH]",
                           "N210315120100000001=3",
                           "N210315120200000002=4",
                           "N210315120300000003=4",
                           "[ElementD]",
                           "N210315120400000004=3",
                           "[ExcludedD]",
                           "N210315120500000005=\"  \""}));

    // The painting: options, the picture's size, then grid, requirement, name and readings.
    const auto paint = [](const char *name, std::uint8_t options, std::uint8_t w, std::uint8_t h,
                          const QByteArray &text) {
        Seed("map_paint", name, QByteArray(1, char(options)) + char(w) + char(h) + text);
    };
    paint("classes", 0, 100, 70,
          "6,8,500,500,top-left,serpentine,x\n25;35;10;5\nПлита пролёта\n22 31 x19 44 nan 27.5 36 18 35 40 "
          "29.9 30.1 *12");
    paint("classes-svg-russian", 2 | 4, 100, 70,
          "3,4,250,100,bottom-right,serpentine,y\n25;;;\nСтена\n22 31 x19 44");
    paint("continuous-smooth", 1 | 8, 0, 0,
          "4,5,500,250,top-right,rows,y\n;;;\nБалка\n10 20 30 x40 50 60 70 80 90 100 110 120 130 140 150");
    paint("smooth-one-value", 1, 60, 60, "2,2,1000,1000,top-left,rows,x\n\nКолонна\n30 30 30");
    paint("huge-grid", 8, 0, 0, "1000,1000,500,500,bottom-left,serpentine,y\n25;35;10;5\nHuge\n*1000000");
    paint("huge-grid-smooth-svg", 1 | 4, 200, 200, "1000,1000,500,500,top-left,rows,x\n\nHuge\n*999999 x1");
    paint("thin", 8, 0, 0, "1,1000,100000,0.001,top-left,rows,x\n20;30;5;5\nThin\n*1001");
    paint("denormal-spacing", 0, 120, 90, "3,2,1e-320,1e-320,top-left,rows,x\n20;;;\nTiny\n25 26 27");
    paint("denormal-ratio", 1, 120, 90, "2,2,4.9e-324,100000,top-left,rows,x\n\nRatio\n25 26 27");
    paint("tiny-picture", 2, 0, 0, "6,8,500,500,top-left,serpentine,x\n25;35;10;5\nx\n*48");
}

// A CRC-32 of PNG chunks (ISO 3309).
std::uint32_t PngCrc(const QByteArray &bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= std::uint8_t(c);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

QByteArray Encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        Fail("MakeSeeds", "an image is not encoded");
    return bytes;
}

QImage Pattern(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 40, y * 60, (x + y) * 20, 255 - x * 8));
    return image;
}

// The PNG with the size its header gives changed (its checksum made again).
QByteArray PngOfSize(QByteArray png, std::uint32_t w, std::uint32_t h)
{
    // The signature, the length of IHDR, then "IHDR", width and height big-endian.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = char(w >> (24 - 8 * i));
        png[20 + i] = char(h >> (24 - 8 * i));
    }
    const std::uint32_t crc = PngCrc(png.mid(12, 17));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = char(crc >> (24 - 8 * i));
    return png;
}

void LogoSeeds()
{
    EnsureGuiApplication();
    const QByteArray png = Encoded(Pattern(16, 8), "PNG");
    Seed("logo", "png", png);
    Seed("logo", "png-truncated", png.left(png.size() / 2));
    Seed("logo", "png-huge-header", PngOfSize(png, 60000, 60000));
    Seed("logo", "png-flat-header", PngOfSize(png, 1, 0x7FFFFFFF));
    Seed("logo", "jpeg", Encoded(Pattern(16, 8).convertToFormat(QImage::Format_RGB32), "JPEG", 50));
    Seed(
        "logo", "svg",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE svg>\n<!-- logo -->\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
        "width=\"120\" height=\"40\" viewBox=\"0 0 120 40\"><rect x=\"2\" y=\"2\" width=\"36\" height=\"36\" "
        "fill=\"#d55e00\"/><circle cx=\"60\" cy=\"20\" r=\"15\" fill=\"none\" stroke=\"navy\"/><text "
        "x=\"80\" "
        "y=\"28\" font-size=\"20\">ZX</text><use href=\"#a\"/><g id=\"a\"><path d=\"M0 0 L10 10 "
        "Z\"/></g></svg>\n");
    Seed("logo", "svg-bom-no-size",
         "\xEF\xBB\xBF  <svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"5\" height=\"5\"/></svg>");
    Seed("logo", "svg-huge-size",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1e9\" height=\"3\"><rect width=\"1e9\" "
         "height=\"3\"/>"
         "<linearGradient id=\"g\"><stop offset=\"0\"/></linearGradient></svg>");
    Seed("logo", "not-svg", "<svgx/>");
    Seed("logo", "text", "logo.png");
}

void LargeSeeds()
{
    // A megabyte of one word, and of line breaks, in the fields of the details.
    const QByteArray word(LargestInput, 'W');
    Seed("survey_details", "long-client", "[Survey]\r\nClient=" + word + "\r\n");
    Seed("survey_details", "long-remarks",
         "[Instrument]\r\nVersion=" + word.left(LargestInput / 2) +
             "\r\n[Survey]\r\nRemarks=" + QByteArray(LargestInput / 2, '\x01') + "\r\n");
    // Reports of long words, each where it is read (the first of duplicate keys counts): a client's
    // name in the details, an element's name, a reading's comment. A name of a quarter of a
    // megabyte once took the report's layout more than five minutes.
    const QByteArray quarter = word.left(LargestInput / 4);
    SurveyDetails longClient = FullDetails();
    longClient.Client = QString::fromLatin1(quarter);
    Seed("survey_report", "long-client",
         SurveyFile(longClient, {}, BridgeFile("1.Grid=6,8,500,500,top-left,serpentine,x")));
    QByteArray longName = BridgeFile("1.Grid=6,8,500,500,top-left,serpentine,x");
    longName.replace(EncodeWindows1251(QStringLiteral("2.Name=Опора 2")), "2.Name=" + quarter);
    Seed("survey_report", "long-element-name", longName);
    // The size of this one asks for every reading to be listed (SurveyReport's fuzz target).
    QByteArray longComment = BridgeFile("1.Grid=6,8,500,500,top-left,serpentine,x");
    longComment.insert(longComment.indexOf("N210315120300000003=") + 20, quarter);
    while ((longComment.size() & 3) != 2)
        longComment += '\n';
    Seed("survey_report", "long-comment", longComment);
    // A million readings on a grid of a million cells.
    Seed("map_paint", "full-huge-grid",
         QByteArray("\x09\0\0", 3) + "1000,1000,500,500,top-left,serpentine,x\n25;35;10;5\n" +
             word.left(200000) + "\n*1000000");
    // A megabyte of an image: an SVG of one path, a PNG of a million pixels.
    QByteArray path = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\"><path d=\"M0 0";
    while (path.size() < LargestInput - 64)
        path += " L" + QByteArray::number(path.size() % 97) + ' ' + QByteArray::number(path.size() % 49);
    Seed("logo", "svg-long-path", path + "\"/></svg>");
    EnsureGuiApplication();
    Seed("logo", "png-million-pixels", Encoded(Pattern(1000, 1000), "PNG"));
}

} // namespace

int main(int argc, char **argv)
{
    const bool large = argc == 3 && QByteArray(argv[1]) == "--large";
    if (argc != 2 && !large) {
        std::fprintf(stderr, "usage: fuzz_make_seeds <corpus folder>\n"
                             "       fuzz_make_seeds --large <folder>\n");
        return 2;
    }
    root = QFile::decodeName(argv[argc - 1]);
    if (large) {
        LargeSeeds();
        return 0;
    }
    UsbSeeds();
    StoreSeeds();
    ProfileSeeds();
    ElementSeeds();
    SurveySeeds();
    MapSeeds();
    LogoSeeds();
    return 0;
}
