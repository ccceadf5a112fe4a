#pragma once

// Fakes and helpers for the tests of the project store.

#include "project/FileIo.h"
#include "project/Project.h"
#include "project/ProjectUi.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <vector>

namespace kit
{

// ---- Records

inline ArchiveRecord Record(RecordKind kind, std::uint32_t number, std::uint8_t minute = 0,
                            std::uint8_t hour = 10, std::uint8_t day = 1)
{
    ArchiveRecord r;
    r.SetNumber(number);
    r.SetKind(std::uint8_t(kind));
    r.SetDate(day, 6, 24);
    r.SetTime(hour, minute, 0);
    r.SetDiameter(12);
    r.SetCover(20.0f + float(number % 100));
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

inline std::vector<ArchiveRecord> Records(RecordKind kind, std::uint32_t first, int count)
{
    std::vector<ArchiveRecord> v;
    for (int i = 0; i < count; ++i)
        v.push_back(Record(kind, first + std::uint32_t(i)));
    return v;
}

template <class... V> std::vector<ArchiveRecord> Concat(const V &...parts)
{
    std::vector<ArchiveRecord> v;
    (v.insert(v.end(), parts.begin(), parts.end()), ...);
    return v;
}

// A scan of count points.
inline std::vector<ArchiveRecord> Scan(std::uint32_t number, int count, std::uint8_t hour = 10)
{
    std::vector<ArchiveRecord> v;
    for (int i = 0; i < count; ++i) {
        ArchiveRecord r = Record(RecordKind::Scan, number, std::uint8_t(i % 60), hour);
        r.SetPoint(std::uint8_t(i + 1));
        r.Seal();
        v.push_back(r);
    }
    return v;
}

// ---- Files

inline QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

inline void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A project file image.
inline QByteArray ProjectImage(const QByteArray &comment, const QByteArray &h, const QByteArray &d,
                               const QByteArray &scan, std::uint8_t modified = 0)
{
    ProjectHeader hdr;
    hdr.CommentSize = std::uint32_t(comment.size());
    hdr.CountH = std::uint32_t(h.size() / 32);
    hdr.CountD = std::uint32_t(d.size() / 32);
    hdr.CountScan = std::uint32_t(scan.size() / 32);
    hdr.Modified = modified;
    QByteArray out(24, '\0');
    hdr.ToBytes(reinterpret_cast<std::uint8_t *>(out.data()));
    return out + comment + h + d + scan;
}

// ---- The windows, scripted

class FakeUi : public ProjectUi
{
public:
    struct Line {
        RecordKind Kind;
        ArchiveRecord Record;
    };

    // Answers given to the next questions, in order; when empty, a question gets its default button.
    std::deque<MessageAnswer> Answers;
    std::vector<MessageBox> Boxes;
    std::vector<QString> Status;
    std::vector<Line> Lines;
    std::vector<std::string> Calls; // names of the table and comment calls, in order
    int TitleRefreshes = 0;
    bool UndoEnabled = false, RedoEnabled = false;
    QString UndoHint, RedoHint;
    TablesView View;
    int Flushes = 0;
    std::function<void()> OnFlush;

    MessageAnswer ShowMessage(const MessageBox &box) override
    {
        Boxes.push_back(box);
        if (box.Buttons == MessageButtons::Ok)
            return MessageAnswer::Ok;
        if (!Answers.empty()) {
            const MessageAnswer a = Answers.front();
            Answers.pop_front();
            return a;
        }
        return box.Default;
    }
    void StatusMessage(const QString &text) override { Status.push_back(text); }
    void AddTableLine(RecordKind kind, const ArchiveRecord &record) override
    {
        std::lock_guard lock(mutex_);
        Lines.push_back({kind, record});
    }
    void RefreshTitle() override
    {
        std::lock_guard lock(mutex_);
        ++TitleRefreshes;
    }
    void FillTables() override { Calls.push_back("FillTables"); }
    void SelectFirstRows() override { Calls.push_back("SelectFirstRows"); }
    void FillMemoComment() override { Calls.push_back("FillMemoComment"); }
    void ShowRowComments() override { Calls.push_back("ShowRowComments"); }
    TablesView GetTablesView() override { return View; }
    void SetTablesView(const TablesView &view) override
    {
        Calls.push_back("SetTablesView");
        View = view;
    }
    void SetUndoAction(bool enabled, const QString &hint) override
    {
        UndoEnabled = enabled;
        UndoHint = hint;
    }
    void SetRedoAction(bool enabled, const QString &hint) override
    {
        RedoEnabled = enabled;
        RedoHint = hint;
    }
    void FlushPendingComment() override
    {
        ++Flushes;
        if (OnFlush)
            OnFlush();
    }

    // Texts of all boxes shown so far.
    std::vector<QString> Texts() const
    {
        std::vector<QString> t;
        for (const MessageBox &b : Boxes)
            t.push_back(b.Text);
        return t;
    }
    bool Showed(const QString &text) const
    {
        for (const MessageBox &b : Boxes)
            if (b.Text == text)
                return true;
        return false;
    }
    bool ShowedStarting(const QString &text) const
    {
        for (const MessageBox &b : Boxes)
            if (b.Text.startsWith(text))
                return true;
        return false;
    }

private:
    std::mutex mutex_;
};

// ---- The disk, with one operation made to fail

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

// ---- A store in a temporary folder of its own

class StoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path() + QStringLiteral("/temp");
        projects = tmp.path() + QStringLiteral("/projects");
        ASSERT_TRUE(QDir().mkpath(projects));
        LangIndex = LangEng;
        store = std::make_unique<ProjectStore>(ui, io, root);
    }
    void TearDown() override { LangIndex = LangRus; }

    QString Project(const QString &name) const { return projects + QLatin1Char('/') + name; }

    // Writes a project file and opens it.
    void OpenWith(const QString &path, const QByteArray &comment, const QByteArray &h, const QByteArray &d,
                  const QByteArray &scan)
    {
        WriteAll(path, ProjectImage(comment, h, d, scan));
        ASSERT_TRUE(store->OpenProject(path));
    }

    // The working files as one image, in the layout of a project file (counts from the store).
    QByteArray WorkImage() const
    {
        return ProjectImage(ReadAll(store->CommentPath()), ReadAll(store->ArchHPath()),
                            ReadAll(store->ArchDPath()), ReadAll(store->ArchScanPath()),
                            store->Header().Modified);
    }

    // The counts in memory agree with the working files.
    void ExpectCountsInStep() const
    {
        EXPECT_EQ(std::int64_t(store->CountH()) * 32, QFileInfo(store->ArchHPath()).size());
        EXPECT_EQ(std::int64_t(store->CountD()) * 32, QFileInfo(store->ArchDPath()).size());
        EXPECT_EQ(std::int64_t(store->CountScan()) * 32, QFileInfo(store->ArchScanPath()).size());
        EXPECT_EQ(std::int64_t(store->ScanCount()) * 16, QFileInfo(store->ArchScanIndPath()).size());
    }

    QTemporaryDir tmp;
    QString root, projects;
    FakeUi ui;
    FaultyFileIo io;
    std::unique_ptr<ProjectStore> store;
};

} // namespace kit
