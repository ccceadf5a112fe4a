#pragma once

// The project store's file operations on the real disk, with any one of them made to fail: the
// store's own tests and the window's tests run their commands over it.

#include "project/FileIo.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>

namespace kit
{

enum class Op {
    Open,
    Read,
    Write,
    Seek,
    Resize,
    Sync,
    Close,
    Remove,
    Replace,
    MakeDir,
    IsReplaceable,
    CopyMode
};

inline const char *OpName(Op op)
{
    static const char *names[] = {"Open",  "Read",   "Write",   "Seek",    "Resize",        "Sync",
                                  "Close", "Remove", "Replace", "MakeDir", "IsReplaceable", "CopyMode"};
    return names[int(op)];
}

class FaultyFileIo : public FileIo
{
public:
    explicit FaultyFileIo(FileIo &real = DiskFileIo()) : real_(real) {}

    // The n-th operation (from 1) counted from now on fails; 0 = none fails.
    void FailAt(long n)
    {
        failAt_ = n;
        count_ = 0;
        failed_ = false;
    }
    // Only operations for which the filter returns true are counted (all when unset).
    std::function<bool(Op, const QString &)> Filter;
    // Operations counted since FailAt.
    long Count() const { return count_; }
    // Whether the chosen operation has failed.
    bool Failed() const { return failed_; }
    Op FailedOp() const { return failedOp_; }
    QString FailedPath() const { return failedPath_; }

    // Operations for which this returns true always fail (a full disk, say), uncounted.
    std::function<bool(Op, const QString &)> Broken;
    // Size reported for files whose path ends so (a huge archive without the disk space for one).
    QString HugeSuffix;
    std::int64_t HugeSize = std::int64_t(1) << 50;

    // True when this operation is to fail.
    bool Hit(Op op, const QString &path)
    {
        if (Broken && Broken(op, path))
            return true;
        if (Filter && !Filter(op, path))
            return false;
        ++count_;
        if (failAt_ != 0 && count_ == failAt_) {
            failed_ = true;
            failedOp_ = op;
            failedPath_ = path;
            return true;
        }
        return false;
    }

    std::unique_ptr<FileHandle> Open(const QString &path, FileMode mode) override;
    bool Exists(const QString &path) override { return real_.Exists(path); }
    std::int64_t FileSize(const QString &path) override { return real_.FileSize(path); }
    bool Remove(const QString &path) override { return !Hit(Op::Remove, path) && real_.Remove(path); }
    bool Replace(const QString &from, const QString &to) override
    {
        return !Hit(Op::Replace, to) && real_.Replace(from, to);
    }
    bool IsReplaceable(const QString &path) override
    {
        return !Hit(Op::IsReplaceable, path) && real_.IsReplaceable(path);
    }
    bool CopyMode(const QString &from, const QString &to) override
    {
        return !Hit(Op::CopyMode, to) && real_.CopyMode(from, to);
    }
    // Free space reported for every folder when set (a full disk without filling one).
    std::optional<std::int64_t> Free;
    std::int64_t FreeSpace(const QString &dir) override { return Free ? *Free : real_.FreeSpace(dir); }
    MakeDirResult MakeDir(const QString &path, bool privateDir) override
    {
        if (Hit(Op::MakeDir, path))
            return MakeDirResult::Failed;
        return real_.MakeDir(path, privateDir);
    }
    bool IsDir(const QString &path) override { return real_.IsDir(path); }
    bool RemoveDir(const QString &path) override { return real_.RemoveDir(path); }
    QStringList FileNames(const QString &dir) override { return real_.FileNames(dir); }

private:
    FileIo &real_;
    long failAt_ = 0;
    long count_ = 0;
    bool failed_ = false;
    Op failedOp_ = Op::Open;
    QString failedPath_;
};

class FaultyHandle : public FileHandle
{
public:
    FaultyHandle(FaultyFileIo &io, std::unique_ptr<FileHandle> real, QString path)
        : io_(io), real_(std::move(real)), path_(std::move(path))
    {
    }
    std::int64_t Size() override
    {
        if (!io_.HugeSuffix.isEmpty() && path_.endsWith(io_.HugeSuffix)) {
#if defined(__SANITIZE_ADDRESS__)
            // The sanitizer's allocator ends the process where the real one throws: the failure
            // of the allocation that this size would cause is thrown here instead.
            throw std::bad_alloc();
#else
            return io_.HugeSize;
#endif
        }
        return real_->Size();
    }
    bool Seek(std::int64_t pos) override
    {
        return !io_.Hit(Op::Seek, path_) && real_->Seek(pos);
    }
    // A failing read delivers half of what was asked for; a failing write stores half and says so.
    std::int64_t Read(void *data, std::int64_t len) override
    {
        if (io_.Hit(Op::Read, path_))
            return len > 1 ? real_->Read(data, len / 2) : -1;
        return real_->Read(data, len);
    }
    std::int64_t Write(const void *data, std::int64_t len) override
    {
        if (io_.Hit(Op::Write, path_))
            return len > 1 ? real_->Write(data, len / 2) : -1;
        return real_->Write(data, len);
    }
    bool Resize(std::int64_t len) override
    {
        return !io_.Hit(Op::Resize, path_) && real_->Resize(len);
    }
    bool Sync() override
    {
        return !io_.Hit(Op::Sync, path_) && real_->Sync();
    }
    bool Close() override
    {
        const bool fail = io_.Hit(Op::Close, path_);
        return real_->Close() && !fail;
    }

private:
    FaultyFileIo &io_;
    std::unique_ptr<FileHandle> real_;
    QString path_;
};

inline std::unique_ptr<FileHandle> FaultyFileIo::Open(const QString &path, FileMode mode)
{
    if (Hit(Op::Open, path))
        return nullptr;
    std::unique_ptr<FileHandle> h = real_.Open(path, mode);
    if (!h)
        return nullptr;
    return std::make_unique<FaultyHandle>(*this, std::move(h), path);
}

} // namespace kit
