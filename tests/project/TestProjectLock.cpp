// The lock on an open project file, and what runs that ended without cleaning up leave behind.

#include "ProjectTestKit.h"

#include "project/ProjectLock.h"

#include <QSysInfo>

#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kit;

namespace
{

// The number of a process that has ended.
std::int64_t EndedProcess()
{
    // The child leaves through _exit, which skips the exit handlers and buffered output it
    // inherited from the test program.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    // Waiting is what frees the number. Without it the child would stay behind as a zombie, and a
    // test for a live process would still find it.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

// Spells the lock file out by hand instead of asking ProjectLock for it, so the cases also pin
// down the format on disk: a title line, then host, user and pid on lines of their own.
QByteArray LockText(const QString &host, const QString &user, std::int64_t pid)
{
    return "ZARNEX project lock\nhost=" + host.toUtf8() + "\nuser=" + user.toUtf8() +
           "\npid=" + QByteArray::number(qlonglong(pid)) + "\n";
}

// Sets the time of last change of a file or folder (not through a link) to secs ago.
void Age(const QString &path, int secs)
{
    struct timeval tv[2];
    ::gettimeofday(&tv[0], nullptr);
    tv[0].tv_sec -= secs;
    tv[1] = tv[0];
    // A fatal check leaves just this helper, not the test that called it; the test goes on with
    // the file's age unchanged.
    ASSERT_EQ(::lutimes(QFile::encodeName(path).constData(), tv), 0) << path.toStdString();
}

class Leftovers : public StoreFixture
{
};

} // namespace

TEST_F(Leftovers, LockFileNamesHostUserAndProcessAndGoesAtRelease)
{
    const QString project = Project("site.expl");
    WriteAll(project, "x");
    ProjectLock lock;
    ASSERT_EQ(lock.Take(project), ProjectLock::Result::Taken);
    const QString lockPath = project + ".lock";
    EXPECT_EQ(ProjectLock::LockPathOf(project), lockPath);
    const LockOwner owner = ProjectLock::ReadOwner(lockPath);
    EXPECT_EQ(owner, ProjectLock::Me());
    EXPECT_EQ(owner.Host, QSysInfo::machineHostName());
    EXPECT_EQ(owner.Pid, std::int64_t(::getpid()));
    EXPECT_FALSE(owner.User.isEmpty());
    EXPECT_TRUE(lock.Holds(project));

    // A link to the project is the same project.
    ASSERT_TRUE(QFile::link(project, Project("link.expl")));
    EXPECT_TRUE(lock.Holds(Project("link.expl")));
    ProjectLock second;
    // The link leads to the same lock file as the project's own path. The lock is refused although
    // both objects belong to one process.
    EXPECT_EQ(second.Take(Project("link.expl")), ProjectLock::Result::HeldByOther);

    ProjectLock moved = std::move(lock);
    EXPECT_TRUE(moved.Holds(project));
    // The moved-from object must be empty, or its destructor would give up the lock that moved now
    // holds.
    EXPECT_FALSE(lock.IsHeld());
    moved.Release();
    EXPECT_FALSE(QFileInfo::exists(lockPath));
    EXPECT_EQ(second.Take(project), ProjectLock::Result::Taken);
}

// What a copy that opens a project finds in the lock file beside it.
TEST_F(Leftovers, SecondCopyOnALockedProject)
{
    const QString host = QSysInfo::machineHostName();
    // Used for this host and for the foreign one: a process number says something only on the
    // computer it came from.
    const std::int64_t ended = EndedProcess();
    struct Case {
        const char *name;
        QByteArray text; // written to the lock file (when no live lock holds it)
        bool liveHolder; // a lock of this process holds the project
        int ageSecs;     // how old the lock file is
        ProjectLock::Result result;
        LockOwner told; // who the user is told of
    };
    // An owner on this host loses the lock once its process has ended. An owner on another host
    // cannot be checked and keeps it. A text that names nobody is judged by age: refused when
    // fresh, since its writer may not be finished, and taken over after 3600 seconds.
    const std::vector<Case> cases = {
        {"a running copy holds it", {}, true, 0, ProjectLock::Result::HeldByOther, ProjectLock::Me()},
        {"its copy on this host has ended",
         LockText(host, "ann", ended),
         false,
         0,
         ProjectLock::Result::Taken,
         {}},
        {"a copy on another host",
         LockText("elsewhere", "bob", ended),
         false,
         0,
         ProjectLock::Result::HeldByOther,
         {"elsewhere", "bob", ended}},
        {"a live process without the system lock",
         LockText(host, "cid", ::getpid()),
         false,
         0,
         ProjectLock::Result::HeldByOther,
         {host, "cid", ::getpid()}},
        {"names nobody, just written", "garbage", false, 0, ProjectLock::Result::HeldByOther, {}},
        {"names nobody, long ago", "garbage", false, 3600, ProjectLock::Result::Taken, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString project = Project(QStringLiteral("p.expl"));
        WriteAll(project, "x");
        ProjectLock first;
        if (c.liveHolder) {
            ASSERT_EQ(first.Take(project), ProjectLock::Result::Taken);
        } else {
            WriteAll(project + ".lock", c.text);
            if (c.ageSecs)
                Age(project + ".lock", c.ageSecs);
        }

        ProjectLock second;
        LockOwner holder;
        EXPECT_EQ(second.Take(project, &holder), c.result);
        if (c.result == ProjectLock::Result::Taken) {
            EXPECT_TRUE(second.Holds(project));
            EXPECT_EQ(ProjectLock::ReadOwner(project + ".lock"), ProjectLock::Me()) << "taken over";
        } else {
            EXPECT_FALSE(second.IsHeld());
            // A refusal fills in the owner for the message to the user. Text that cannot be read
            // as an owner gives an empty LockOwner, as the garbage case expects.
            EXPECT_EQ(holder, c.told);
            EXPECT_TRUE(QFileInfo::exists(project + ".lock"));
        }
        second.Release();
        first.Release();
        // Refused cases leave the lock file in place, so it is removed here to give the next case
        // a fresh start.
        QFile::remove(project + ".lock");
    }
}

TEST_F(Leftovers, OwnerDescriptionIsPlainText)
{
    EXPECT_EQ(DescribeOwner({"pc7", "ann", 42}, LangEng),
              QStringLiteral("user ann on computer pc7, process 42"));
    EXPECT_EQ(DescribeOwner({"pc7", "ann", 42}, LangRus),
              QStringLiteral("пользователь ann на компьютере pc7, процесс 42"));
    // Host and user come from a file that others can write. Angle brackets and the control
    // character are dropped, so no markup reaches the message, and the 300 letters are cut to 64;
    // the slash may stay.
    EXPECT_EQ(DescribeOwner({"<b>x</b>\x01", QString(300, 'u'), 7}, LangEng),
              QStringLiteral("user ") + QString(64, 'u') + QStringLiteral(" on computer bx/b, process 7"));
    EXPECT_EQ(DescribeOwner({}, LangEng), QStringLiteral("by someone unknown"));
}

TEST_F(Leftovers, LockIsNeverWrittenThroughALink)
{
    const QString project = Project("p.expl");
    WriteAll(project, "x");
    const QString victim = tmp.filePath("victim");
    WriteAll(victim, "keep");
    ASSERT_TRUE(QFile::link(victim, project + ".lock"));
    ProjectLock lock;
    // Which refusal comes back is left open. What counts is that the lock is not taken and that
    // the link and its target stay as they were.
    EXPECT_NE(lock.Take(project), ProjectLock::Result::Taken);
    EXPECT_EQ(ReadAll(victim), QByteArray("keep"));
    EXPECT_TRUE(QFileInfo(project + ".lock").isSymLink());
}

TEST_F(Leftovers, StaleSaveFilesBesideTheProject)
{
    const QString project = Project("p.expl");
    WriteAll(project, "x");
    const QString victim = tmp.filePath("victim");
    WriteAll(victim, "keep");
    struct Entry {
        const char *name;
        bool removed;
    };
    // A name counts as a leftover when the project's file name is followed by a dot, one to eight
    // lowercase hex digits and .tmp. So 1A2B fails for its capitals, xyz for its letters and
    // 123456789 for its nine digits.
    const std::vector<Entry> entries = {
        {"p.expl.1a2b3c4d.tmp", true},  {"p.expl.0.tmp", true},     {"p.expl.tmp", false},
        {"p.expl.1A2B.tmp", false},     {"p.expl.xyz.tmp", false},  {"p.expl.123456789.tmp", false},
        {"p.expl.1a2b.tmp.bak", false}, {"q.expl.1a2b.tmp", false}, {"p.expl.lock", false},
    };
    for (const Entry &e : entries)
        WriteAll(Project(e.name), "old");
    ASSERT_TRUE(QFile::link(victim, Project("p.expl.abcd.tmp")));
    // Link and folder both have fitting names, so it is their type alone that keeps them out of
    // the count of 2.
    ASSERT_TRUE(QDir().mkpath(Project("p.expl.abce.tmp")));

    EXPECT_EQ(RemoveStaleSaveFiles(project), 2);
    for (const Entry &e : entries)
        EXPECT_EQ(QFileInfo::exists(Project(e.name)), !e.removed) << e.name;
    EXPECT_TRUE(QFileInfo(Project("p.expl.abcd.tmp")).isSymLink()) << "a link is not ours";
    EXPECT_EQ(ReadAll(victim), QByteArray("keep"));
    EXPECT_TRUE(QFileInfo(Project("p.expl.abce.tmp")).isDir());
}

TEST_F(Leftovers, SaveRemovesStaleFilesOnlyWhileHoldingTheLock)
{
    const QString project = Project("p.expl");
    const QString stale = Project("p.expl.deadbeef.tmp");
    ASSERT_TRUE(store->CreateProject(project));

    WriteAll(stale, "half a save");
    ASSERT_TRUE(store->SaveProject(project));
    EXPECT_TRUE(QFileInfo::exists(stale)) << "no lock held: another copy may be saving";

    ASSERT_EQ(store->Lock().Take(project), ProjectLock::Result::Taken);
    ASSERT_TRUE(store->SaveProject(project));
    EXPECT_FALSE(QFileInfo::exists(stale));

    // A project shown read-only is never saved.
    store->SetReadOnly(true);
    WriteAll(stale, "half a save");
    // The lock is still held here, so the refusal comes from the read-only state alone, and it
    // comes before any cleaning up.
    EXPECT_FALSE(store->SaveProject(project));
    EXPECT_TRUE(QFileInfo::exists(stale));

    // Close gives the lock and the read-only state up.
    store->CloseProject();
    EXPECT_FALSE(store->ReadOnly());
    EXPECT_FALSE(store->Lock().IsHeld());
    EXPECT_FALSE(QFileInfo::exists(project + ".lock"));
}

TEST_F(Leftovers, OrphanWorkFolders)
{
    const QString base = tmp.filePath("base");
    const QString outside = tmp.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(base));
    ASSERT_TRUE(QDir().mkpath(outside));
    WriteAll(outside + "/keep", "keep");

    // A crashed run's folder, with a file, a folder and links to things outside it.
    ASSERT_TRUE(QDir().mkpath(base + "/Zarnex_0/sub"));
    WriteAll(base + "/Zarnex_0/TmpArchH.arch", "data");
    WriteAll(base + "/Zarnex_0/sub/f", "data");
    ASSERT_TRUE(QFile::link(outside + "/keep", base + "/Zarnex_0/link"));
    ASSERT_TRUE(QFile::link(outside, base + "/Zarnex_0/sub/dirlink"));
    // A running copy's folder, claimed.
    ASSERT_TRUE(QDir().mkpath(base + "/Zarnex_1"));
    // Claimed through an object that lives on in this test, which stands for the running copy
    // until Release is called.
    WorkFolderClaim running;
    ASSERT_TRUE(running.Claim(base + "/Zarnex_1"));
    // Just made, not claimed yet.
    ASSERT_TRUE(QDir().mkpath(base + "/Zarnex_2"));
    // Names that are not ours, and a link under our name.
    for (const char *name : {"Zarnex_04", "Zarnex_x", "Zarnex_", "Other_5"})
        ASSERT_TRUE(QDir().mkpath(base + "/" + name));
    ASSERT_TRUE(QFile::link(outside, base + "/Zarnex_3"));
    // Ageing comes last because adding an entry to a folder renews its time of change. Zarnex_2 is
    // left out on purpose: its youth is all that protects a folder not yet claimed.
    for (const char *name :
         {"Zarnex_0/sub", "Zarnex_0", "Zarnex_1", "Zarnex_04", "Zarnex_x", "Zarnex_", "Other_5", "Zarnex_3"})
        Age(base + "/" + name, 3600);

    // Zarnex_0 alone meets every condition: an exact name, a real folder, old enough and
    // unclaimed. Zarnex_04 is not a name the numbering produces, as it has a leading zero.
    EXPECT_EQ(RemoveOrphanWorkFolders(base), 1);
    EXPECT_EQ(
        QDir(base).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
        (QStringList{"Other_5", "Zarnex_", "Zarnex_04", "Zarnex_1", "Zarnex_2", "Zarnex_3", "Zarnex_x"}));
    EXPECT_EQ(ReadAll(outside + "/keep"), QByteArray("keep")) << "no link was followed";

    // Once its copy has ended, the claimed folder goes too.
    running.Release();
    // Zarnex_1 was made an hour old above as well, so it was the claim that kept it in the first
    // round.
    EXPECT_EQ(RemoveOrphanWorkFolders(base), 1);
    EXPECT_FALSE(QFileInfo::exists(base + "/Zarnex_1"));
}

TEST_F(Leftovers, TheStoreClaimsItsWorkFolder)
{
    store->EnsureWorkFolder();
    ASSERT_FALSE(store->WorkFolder().isEmpty());
    // Made an hour old so that its age cannot be the reason why it stays; the store's claim has to
    // be.
    Age(store->WorkFolder(), 3600);
    EXPECT_EQ(RemoveOrphanWorkFolders(root, 0), 0);
    EXPECT_TRUE(QFileInfo(store->WorkFolder()).isDir());

    const QString folder = store->WorkFolder();
    // Destroying the store ends its claim but keeps the folder, which turns it into an orphan that
    // the next cleanup may take.
    store.reset(); // a run that ended without removing its folder
    ASSERT_TRUE(QFileInfo(folder).isDir()) << "the store does not remove its folder by itself";
    EXPECT_EQ(RemoveOrphanWorkFolders(root, 0), 1);
    EXPECT_FALSE(QFileInfo::exists(folder));
}
