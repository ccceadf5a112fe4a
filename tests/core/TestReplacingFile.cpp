// Files written whole or not at all, onto a full file system.

#include "FullDisk.h"

#include "app/ReplacingFile.h"

#include <QFile>

#include <gtest/gtest.h>

namespace
{

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

const QByteArray Earlier("the earlier file\n");

class ReplacingFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(disk.Valid());
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(Earlier), Earlier.size());
    }

    FullDisk disk;
    const QString target = disk.Path(QStringLiteral("report.csv"));
};

// How the bytes reach the full disk: the room left, and the blocks written.
struct CutCase {
    const char *what;
    qint64 room;
    int blockSize;
    int blocks;
};

void PrintTo(const CutCase &c, std::ostream *os)
{
    *os << c.what;
}

class CutWrite : public ReplacingFileTest, public ::testing::WithParamInterface<CutCase>
{
};

} // namespace

TEST_P(CutWrite, LeavesTheEarlierFileAndNoTemporaryFile)
{
    const CutCase c = GetParam();
    ASSERT_TRUE(disk.Fill(c.room));
    ReplacingFile file(target);
    ASSERT_TRUE(file.Open());
    const QByteArray block(c.blockSize, 'x');
    for (int i = 0; i < c.blocks; ++i)
        file.write(block);
    EXPECT_FALSE(file.Commit());
    EXPECT_FALSE(file.Reason().isEmpty());
    disk.Lift();
    EXPECT_EQ(ReadAll(target), Earlier);
    EXPECT_EQ(disk.Files(), QStringList{QStringLiteral("report.csv")});
}

INSTANTIATE_TEST_SUITE_P(
    FullDisk, CutWrite,
    ::testing::Values(
        // Everything fits the write buffer: the failure comes only when the commit writes it out.
        CutCase{"BufferedTail", 0, 100, 1},
        // One block larger than the buffer goes to the disk directly and is written in part.
        CutCase{"LargeBlockInPart", 4096, 64 * 1024, 1},
        // Many small writes: the buffer is written out on the way and fails there.
        CutCase{"ManySmallWrites", 4096, 10, 3000}),
    [](const ::testing::TestParamInfo<CutCase> &info) { return std::string(info.param.what); });

TEST_F(ReplacingFileTest, WholeFileReplacesTheEarlierOne)
{
    // The same data that the full disk refused goes through once there is room.
    const QByteArray data(32 * 1024, 'y');
    ASSERT_TRUE(disk.Fill(4096));
    QString reason;
    EXPECT_FALSE(ReplaceFile(target, data, &reason));
    EXPECT_FALSE(reason.isEmpty());
    disk.Lift();
    EXPECT_EQ(ReadAll(target), Earlier);

    EXPECT_TRUE(ReplaceFile(target, data, &reason));
    EXPECT_EQ(ReadAll(target), data);
    EXPECT_EQ(disk.Files(), QStringList{QStringLiteral("report.csv")});
}

TEST_F(ReplacingFileTest, MissingFolderFails)
{
    QString reason;
    EXPECT_FALSE(ReplaceFile(disk.Path(QStringLiteral("missing/report.csv")), "x", &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(ReadAll(target), Earlier);
}
