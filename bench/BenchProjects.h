#pragma once

// Projects of many H records, each with a comment, made for the benchmarks.

#include "project/ArchiveRecord.h"
#include "project/Project.h"
#include "tables/Comments.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>

#include <sys/resource.h>

namespace benchproject
{

// The most memory the process has held so far, in megabytes.
inline double PeakRssMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// H record number i, its date, time, diameter and cover spread over the year and the range.
inline ArchiveRecord CommentedRecord(std::uint32_t i)
{
    ArchiveRecord r;
    r.SetNumber(i);
    r.SetDate(std::uint8_t(1 + i % 28), std::uint8_t(1 + i % 12), 24);
    r.SetTime(std::uint8_t(i / 3600 % 24), std::uint8_t(i / 60 % 60), std::uint8_t(i % 60));
    r.SetDiameter(std::uint16_t(8 + i % 30));
    r.SetCover(float(i % 1000) / 10.0f);
    r.SetRebar(std::uint8_t(i % 2));
    r.Seal();
    return r;
}

// Writes a project file of the comment part and the H records 1 to count (CommentedRecord).
inline bool WriteHProject(const QString &path, const QByteArray &comments, std::uint32_t count)
{
    ProjectHeader header;
    header.CountH = count;
    header.CommentSize = std::uint32_t(comments.size());
    QByteArray bytes(qsizetype(ProjectHeader::Size), '\0');
    header.ToBytes(reinterpret_cast<std::uint8_t *>(bytes.data()));
    bytes += comments;
    for (std::uint32_t i = 1; i <= count; ++i) {
        const ArchiveRecord r = CommentedRecord(i);
        bytes.append(reinterpret_cast<const char *>(r.Bytes.data()), qsizetype(ArchiveRecord::Size));
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A project file of count H records, the first `commented` of them (all by default) with a comment;
// with multiLine every seventh comment takes three lines.
inline bool WriteCommentedProject(const QString &path, std::uint32_t count, bool multiLine,
                                  std::uint32_t commented = UINT32_MAX)
{
    QByteArray comments = "[Note]\r\nComment=Bridge over the river, span 3, north side\r\n[CommentH]\r\n";
    for (std::uint32_t i = 1; i <= std::min(count, commented); ++i) {
        comments += RecordCommentKeyOf(CommentedRecord(i)).toLatin1() + "=Crack near the support, photo " +
                    QByteArray::number(i);
        if (multiLine && i % 7 == 0)
            comments += "\x01second line of the note\x01third line, a little longer than the others";
        comments += "\r\n";
    }
    return WriteHProject(path, comments, count);
}

// A project of count H records and count elements, each element with one record of its own: the
// element list, the element sections and the element summaries grow with count. The names are
// "Element <id>" (nameLength > 0: that many letters after the number instead, no blank in them).
inline bool WriteElementProject(const QString &path, std::uint32_t count, int nameLength = 0)
{
    QByteArray list = "[Elements]\r\n", assigned = "[ElementH]\r\n";
    for (std::uint32_t i = 1; i <= count; ++i) {
        const QByteArray id = QByteArray::number(i);
        list += id +
                ".Name=" + (nameLength > 0 ? id + QByteArray(nameLength, 'x') : QByteArray("Element ") + id) +
                "\r\n";
        list += id + ".Kind=slab\r\n";
        assigned += RecordCommentKeyOf(CommentedRecord(i)).toLatin1() + '=' + id + "\r\n";
    }
    return WriteHProject(path, "[Note]\r\nComment=Elements\r\n" + list + assigned, count);
}

} // namespace benchproject
