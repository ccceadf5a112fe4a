#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// The file operations of the project store. Everything the store does to disk goes through one
// FileIo, so that a test can stand in for it and make any single operation fail.

enum class FileMode {
    Read,      // existing file, reading only
    ReadWrite, // existing file, reading and writing, not truncated
    Create,    // created or truncated, writing
    CreateNew, // created only when nothing of that name exists (also no link), writing
};

// An open file. Closed when destroyed; Close() reports whether everything reached the file.
class FileHandle
{
public:
    virtual ~FileHandle() = default;
    // Length in bytes, or -1.
    virtual std::int64_t Size() = 0;
    virtual bool Seek(std::int64_t pos) = 0;
    // Bytes read (fewer at the end of the file), or -1.
    virtual std::int64_t Read(void *data, std::int64_t len) = 0;
    // Bytes written, or -1.
    virtual std::int64_t Write(const void *data, std::int64_t len) = 0;
    // Cuts or extends the file to the given length.
    virtual bool Resize(std::int64_t len) = 0;
    // Forces what was written onto the disk.
    virtual bool Sync() = 0;
    virtual bool Close() = 0;
};

enum class MakeDirResult { Created, Exists, Failed };

class FileIo
{
public:
    virtual ~FileIo() = default;
    // nullptr when the file cannot be opened in that mode.
    virtual std::unique_ptr<FileHandle> Open(const QString &path, FileMode mode) = 0;
    virtual bool Exists(const QString &path) = 0;
    // Length of the file, or -1 when there is none.
    virtual std::int64_t FileSize(const QString &path) = 0;
    virtual bool Remove(const QString &path) = 0;
    // Renames from over to in one step: to is replaced when it exists, and at every moment either
    // the old or the new file is there under the name to.
    virtual bool Replace(const QString &from, const QString &to) = 0;
    // Whether the file may be written, replaced or deleted: false for a write-protected file (also
    // for its owner and the super-user) and for a file this user may not write.
    virtual bool IsReplaceable(const QString &path) = 0;
    // Gives to the file the permission bits of from, exactly.
    virtual bool CopyMode(const QString &from, const QString &to) = 0;
    // Bytes free for this user on the file system of the folder, or -1 when that is not known.
    virtual std::int64_t FreeSpace(const QString &dir) = 0;
    // Makes a folder of the last level only. With privateDir the folder is made for the owner alone
    // (0700) and only when no entry of that name exists in any form, also not a link.
    virtual MakeDirResult MakeDir(const QString &path, bool privateDir) = 0;
    // Whether the path is a folder (also through a link, as the system's temporary folder may be).
    virtual bool IsDir(const QString &path) = 0;
    virtual bool RemoveDir(const QString &path) = 0;
    // Names of the entries of the folder that are not folders (files and links of any kind).
    virtual QStringList FileNames(const QString &dir) = 0;
};

// The real disk.
FileIo &DiskFileIo();
