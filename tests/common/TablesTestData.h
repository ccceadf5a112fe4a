/*
 * Builds table test input in memory and writes it to disk. Field values become sealed records,
 * singly or as a whole scan, and these are joined into the bytes of an archive; index entries are
 * joined likewise. The resulting byte arrays go to one writer, which reports success as a bool.
 */
#pragma once

// Small archive and scan index files for the table tests.

#include "project/ArchiveRecord.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

namespace tablestest
{

struct RecordFields {
    std::uint32_t Number = 1;
    std::uint8_t Day = 1, Month = 1, Year = 24;
    std::uint8_t Hour = 10, Minute = 0, Second = 0;
    std::uint16_t Diameter = 12;
    float Cover = 25.5f;
    std::uint8_t Rebar = 0;
    std::uint8_t Kind = 0;
    std::uint8_t Point = 0;
};

inline ArchiveRecord MakeRecord(const RecordFields &s)
{
    ArchiveRecord r;
    r.SetNumber(s.Number);
    r.SetDate(s.Day, s.Month, s.Year);
    r.SetTime(s.Hour, s.Minute, s.Second);
    r.SetKind(s.Kind);
    r.SetRebar(s.Rebar);
    r.SetDiameter(s.Diameter);
    r.SetCover(s.Cover);
    r.SetPoint(s.Point);
    // Sealed last, once all fields are set; a setter called afterwards would change an already
    // sealed record.
    r.Seal();
    return r;
}

// The same record with its checksum broken.
inline ArchiveRecord Damaged(ArchiveRecord r)
{
    // Flips one bit in the by-value copy, so the caller's record stays intact and a second call
    // undoes the damage.
    r.Bytes[31] ^= 0x01;
    return r;
}

inline bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write counts as failure; empty bytes succeed and leave an empty file.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray ArchiveBytes(const std::vector<ArchiveRecord> &records)
{
    QByteArray bytes;
    // Bytes are copied as they stand, without resealing, so a damaged record stays damaged.
    for (const ArchiveRecord &r : records)
        bytes.append(reinterpret_cast<const char *>(r.Bytes.data()), qsizetype(ArchiveRecord::Size));
    return bytes;
}

inline QByteArray IndexBytes(const std::vector<ScanIndexEntry> &entries)
{
    QByteArray bytes;
    for (const ScanIndexEntry &e : entries) {
        std::uint8_t b[ScanIndexEntry::Size];
        e.ToBytes(b);
        bytes.append(reinterpret_cast<const char *>(b), qsizetype(ScanIndexEntry::Size));
    }
    return bytes;
}

// A scan of `points` records with the given number; point k has Point k + 1 and Cover 10 + k.
inline std::vector<ArchiveRecord> MakeScan(std::uint32_t number, int points, std::uint8_t hour = 10)
{
    std::vector<ArchiveRecord> out;
    for (int k = 0; k < points; ++k) {
        RecordFields s;
        s.Number = number;
        s.Hour = hour;
        // Three points give minutes 0, 1, 2; beyond 60 points the minute would pass 59.
        s.Minute = std::uint8_t(k);
        s.Kind = 2;
        s.Point = std::uint8_t(k + 1);
        s.Cover = 10.0f + float(k);
        out.push_back(MakeRecord(s));
    }
    return out;
}

} // namespace tablestest
