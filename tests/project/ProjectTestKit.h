/*
 * Builds archive records and project file images in memory, stands in for the program's windows,
 * and gives each test a ProjectStore working in a temporary folder. The record helpers make
 * archive contents, ProjectImage joins them behind a header, and OpenWith writes such an image and
 * opens it. While the store runs, the fake windows log what it shows and feed it scripted answers.
 * Afterwards WorkImage reads the working files back for comparison with an expected image. The
 * store is made in SetUp, so OpenWith and WorkImage need SetUp to have run.
 */
#pragma once

// Fakes and helpers for the tests of the project store.

#include "FaultyFileIo.h"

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
    // Number 7 gives a cover of 27 and 99 gives 119; numbers 100 apart share a cover.
    r.SetCover(20.0f + float(number % 100));
    r.Seal();
    return r;
}

// Joins the records back to back, 32 bytes each and no header, which is how the working archive
// files hold them, so the result compares directly with ReadAll of one.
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
    // The fold below runs left to right, so records keep the order of the arguments. Each argument
    // must be a container: a single record goes in as std::vector{r}.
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
        // Record sealed it before the point was set, so the changed record needs a new seal.
        r.Seal();
        v.push_back(r);
    }
    return v;
}

// ---- Files

inline QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    // The marker text keeps a missing file apart from an empty one in comparisons.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

inline void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed ASSERT leaves this function but not its caller, which goes on unless it checks
    // HasFatalFailure.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A project file image.
inline QByteArray ProjectImage(const QByteArray &comment, const QByteArray &h, const QByteArray &d,
                               const QByteArray &scan, std::uint8_t modified = 0)
{
    ProjectHeader hdr;
    hdr.CommentSize = std::uint32_t(comment.size());
    // Records are 32 bytes, so 160 bytes of H give a count of 5. Bytes past the last whole record
    // would be copied but not counted.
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
        // A box with just an Ok button takes nothing from Answers, so a scripted answer stays for
        // the next question.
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
        // The mutex covers the writes to Lines and TitleRefreshes, so these two calls may come
        // from several threads. Tests read both without it, so they must wait until such threads
        // are done.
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
        // A global that outlives the test: the tests compare English texts, and TearDown sets
        // Russian again.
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
        // ProjectImage works the counts out from the sizes of the files read here; the modified
        // flag comes from the store. A missing file puts ReadAll's marker into the image, so the
        // comparison fails.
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
        // The index has 16 bytes for each scan, not for each point: scans of 3 and 2 points make
        // 160 bytes of archive and 32 of index.
        EXPECT_EQ(std::int64_t(store->ScanCount()) * 16, QFileInfo(store->ArchScanIndPath()).size());
    }

    // Members are destroyed in reverse order: the store goes first, while ui and io still exist,
    // and tmp, which deletes the folder, goes last.
    QTemporaryDir tmp;
    QString root, projects;
    FakeUi ui;
    FaultyFileIo io;
    std::unique_ptr<ProjectStore> store;
};

} // namespace kit
