#pragma once

// Small helpers shared by the fuzz targets and the seed writer.

#include "project/ArchiveRecord.h"
#include "project/Project.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzzkit
{

[[noreturn]] inline void Fail(const char *target, const char *what, const QString &detail = {})
{
    std::fprintf(stderr, "%s: %s %s\n", target, what, detail.toUtf8().constData());
    std::abort();
}

inline void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        Fail("fuzz", "cannot write", path);
}

inline QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline std::int64_t FileSize(const QString &path)
{
    QFile f(path);
    return f.exists() ? f.size() : -1;
}

inline ArchiveRecord Record(RecordKind kind, std::uint32_t number, std::uint8_t point = 0,
                            std::uint8_t second = 0)
{
    ArchiveRecord r;
    r.SetNumber(number);
    r.SetKind(std::uint8_t(kind));
    r.SetDate(15, 3, 21);
    r.SetTime(12, std::uint8_t(number % 60), second);
    r.SetDiameter(12);
    r.SetCover(20.0f + float(number % 50));
    r.SetPoint(point);
    r.Seal();
    return r;
}

inline QByteArray Bytes(const std::vector<ArchiveRecord> &records)
{
    QByteArray b;
    for (const ArchiveRecord &r : records)
        b.append(reinterpret_cast<const char *>(r.Bytes.data()), 32);
    return b;
}

// The records of a small project: three H, two D, and two scans of three and two points.
inline std::vector<ArchiveRecord> SmallH()
{
    return {Record(RecordKind::H, 1), Record(RecordKind::H, 2), Record(RecordKind::H, 3)};
}
inline std::vector<ArchiveRecord> SmallD()
{
    return {Record(RecordKind::D, 4), Record(RecordKind::D, 5)};
}
inline std::vector<ArchiveRecord> SmallScans()
{
    return {Record(RecordKind::Scan, 6, 1, 0), Record(RecordKind::Scan, 6, 2, 9),
            Record(RecordKind::Scan, 6, 3, 18), Record(RecordKind::Scan, 7, 1, 0),
            Record(RecordKind::Scan, 7, 2, 9)};
}

inline QByteArray ProjectImage(const QByteArray &comment, const QByteArray &h, const QByteArray &d,
                               const QByteArray &scan)
{
    ProjectHeader hdr;
    hdr.CommentSize = std::uint32_t(comment.size());
    hdr.CountH = std::uint32_t(h.size() / 32);
    hdr.CountD = std::uint32_t(d.size() / 32);
    hdr.CountScan = std::uint32_t(scan.size() / 32);
    QByteArray out(ProjectHeader::Size, '\0');
    hdr.ToBytes(reinterpret_cast<std::uint8_t *>(out.data()));
    return out + comment + h + d + scan;
}

inline QByteArray SmallComment()
{
    return QByteArray("[Note]\r\nComment=site A\x01second line\r\n[CommentH]\r\nN210315120100000001=first\r\n"
                      "[CommentScan]\r\nN210315120600000006=scan\r\n");
}

inline QByteArray SmallProject()
{
    return ProjectImage(SmallComment(), Bytes(SmallH()), Bytes(SmallD()), Bytes(SmallScans()));
}

// The H records of an element measured on a grid: numbers 1 to count, a minute apart (the order
// the map takes them in), their covers 20 to 69 mm; the key of record 1 is N210315120100000001.
inline std::vector<ArchiveRecord> GridRecordsH(std::uint32_t count = 48)
{
    std::vector<ArchiveRecord> records;
    for (std::uint32_t n = 1; n <= count; ++n)
        records.push_back(Record(RecordKind::H, n));
    return records;
}

// The working files agree with the counts the store holds.
inline void CheckInStep(const char *target, const ProjectStore &store)
{
    if (FileSize(store.ArchHPath()) != 32 * std::int64_t(store.CountH()) ||
        FileSize(store.ArchDPath()) != 32 * std::int64_t(store.CountD()) ||
        FileSize(store.ArchScanPath()) != 32 * std::int64_t(store.CountScan()) ||
        FileSize(store.ArchScanIndPath()) != 16 * std::int64_t(store.ScanCount()))
        Fail(target, "the working files disagree with the counts");
}

// A project store whose working folder lies in a temporary folder of its own.
struct StoreFixture {
    QTemporaryDir dir;
    NullProjectUi ui;
    ProjectStore store{ui, DiskFileIo(), dir.path() + QStringLiteral("/temp")};
};

} // namespace fuzzkit
