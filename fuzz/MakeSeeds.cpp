// Writes the structured seeds of the fuzz corpus: inputs that pass the checksums and carry the
// formats whole, from which the fuzzer finds its way into the deeper paths. Usage:
//   fuzz_make_seeds fuzz/corpus
// Each target's folder gets files named seed-*; files already there are overwritten.

#include "FuzzKit.h"
#include "device/DeviceCrc32.h"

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
    return 0;
}
