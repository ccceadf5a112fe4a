#pragma once

// Helpers shared by the parts of the project store.

#include "project/FileIo.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace ProjectCopy
{

// Block size of file copies.
inline constexpr std::int64_t BlockSize = 64 * 1024;

// Copies exactly len bytes from the current position of from to the current position of to and
// tells which side failed: 0 done, 1 a read came short, 2 a write came short.
inline int CopyRange(FileHandle &from, FileHandle &to, std::uint64_t len)
{
    std::vector<char> buf(std::size_t(len < std::uint64_t(BlockSize) ? len : BlockSize));
    while (len > 0) {
        const std::int64_t n = len < std::uint64_t(BlockSize) ? std::int64_t(len) : BlockSize;
        if (from.Read(buf.data(), n) != n)
            return 1;
        if (to.Write(buf.data(), n) != n)
            return 2;
        len -= std::uint64_t(n);
    }
    return 0;
}

// The same copy where only success counts.
inline bool CopyBlock(FileHandle &from, FileHandle &to, std::uint64_t len)
{
    return CopyRange(from, to, len) == 0;
}

// Reads exactly len bytes at pos into out. False when fewer come.
inline bool ReadAt(FileHandle &file, std::int64_t pos, void *out, std::int64_t len)
{
    return file.Seek(pos) && file.Read(out, len) == len;
}

inline QString Quoted(const QString &path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

} // namespace ProjectCopy
