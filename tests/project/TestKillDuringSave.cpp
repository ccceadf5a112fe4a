// A program saving a project is killed at random moments: the project file is always the old
// state or the new one, byte for byte, and opens.

#include "BuildPaths.h"
#include "ProjectTestKit.h"
#include "SaveLoopRecord.h"

#include <QProcess>
#include <QThread>

#include <random>

using namespace kit;

namespace
{

class KillDuringSave : public StoreFixture
{
};

} // namespace

TEST_F(KillDuringSave, TheFileIsAlwaysTheOldOrTheNewOne)
{
    const QByteArray comment = "[Note]\r\nComment=kill test\r\n";
    const std::vector<ArchiveRecord> h = Records(RecordKind::H, 1, 40);
    const std::vector<ArchiveRecord> d = Records(RecordKind::D, 100, 30);
    const std::vector<ArchiveRecord> scans = Concat(Scan(200, 12), Scan(201, 9));
    const ArchiveRecord extra = SaveLoopRecord();
    const QByteArray without = ProjectImage(comment, Bytes(h), Bytes(d), Bytes(scans));
    const QByteArray with =
        ProjectImage(comment, Bytes(Concat(h, std::vector{extra})), Bytes(d), Bytes(scans));
    const QString path = Project("k.expl");

    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> delayMs(0, 40);
    int withCount = 0, withoutCount = 0;
    constexpr int Kills = 60;
    for (int i = 0; i < Kills; ++i) {
        SCOPED_TRACE("kill " + std::to_string(i));
        WriteAll(path, i % 2 ? with : without);
        QProcess helper;
        helper.start(QString::fromUtf8(ZARNEX_SAVE_LOOP_HELPER), {path, root + QStringLiteral("-helper")});
        ASSERT_TRUE(helper.waitForStarted(60000));
        // Once it has the project open, it saves until it is killed.
        while (!helper.canReadLine() && helper.state() == QProcess::Running)
            helper.waitForReadyRead(1000);
        ASSERT_EQ(helper.readLine().trimmed(), QByteArray("ready"))
            << helper.readAllStandardError().toStdString();
        QThread::msleep(unsigned(delayMs(random)));
        ASSERT_EQ(helper.state(), QProcess::Running) << "the helper stopped saving by itself";
        helper.kill(); // SIGKILL
        ASSERT_TRUE(helper.waitForFinished(60000));

        const QByteArray now = ReadAll(path);
        ASSERT_TRUE(now == with || now == without)
            << "the file is neither state (" << now.size() << " bytes)";
        (now == with ? withCount : withoutCount)++;
        // It opens (the killed program's lock is stale), and saves again over what the killed save
        // may have left beside it.
        ASSERT_TRUE(store->OpenProject(path));
        ASSERT_EQ(store->Lock().Take(path), ProjectLock::Result::Taken);
        EXPECT_EQ(WorkImage().mid(24), now.mid(24));
        ASSERT_TRUE(store->SaveProject(path));
        store->Lock().Release();
        store->CloseProject();
        EXPECT_EQ(QDir(projects).entryList(QDir::Files | QDir::Hidden), QStringList{"k.expl"})
            << "a killed save's leftovers stay";
    }
    std::printf("%d kills: %d times the state with the record, %d without\n", Kills, withCount, withoutCount);
}
