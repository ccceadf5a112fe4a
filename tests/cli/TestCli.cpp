/*
 * Runs the built command line tool as a process of its own and checks its exit code, its two
 * output streams and the files it leaves. The fixtures make project files in a temporary folder,
 * through ProjectStore or from raw record bytes; a test passes such a file to the tool and reads
 * the outcome back from the output, through ProjectStore or byte by byte. The exit codes checked
 * are 0 for success, 1 for work that was refused or failed, and 2 for a wrong command line. RunCli
 * fixes the language, so that messages can be compared.
 */
#include "BuildPaths.h"
#include "EnvGuard.h"
#include "ProjectTestKit.h"
#include "app/Profile.h"
#include "app/TextPair.h"
#include "elements/Elements.h"
#include "project/ArchiveRecord.h"
#include "project/Project.h"
#include "project/ProjectLock.h"
#include "project/ProjectUi.h"
#include "project/Recovery.h"
#include "stats/StatsTexts.h"
#include "survey/CompanyLogo.h"
#include "survey/SurveyDetails.h"
#include "tables/Comments.h"
#include "tables/TableCsv.h"
#include "tables/TableFill.h"
#include "usb/LibUsb.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utime.h>

namespace
{

// Every wait ends on the process's end; the limit only keeps a broken build from hanging.
constexpr int Generous = 300000;

// The exit code −1 with both texts empty stands for a run that gave no result: not started,
// crashed or over the time limit. The tool's own codes in these tests are 0, 1 and 2, so such a
// run fails whichever of them is expected.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool in that environment and no other.
CliRun RunCliIn(const QProcessEnvironment &env, const QStringList &args)
{
    // The process belongs to this function: if the wait runs out, the destructor of QProcess kills
    // the tool, so that a hanging run does not outlive its test.
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QString::fromUtf8(ZARNEX_CLI), args);
    CliRun r;
    // A crash counts as no result even though QProcess would still give a number for the exit
    // code; a tool killed by a signal must not pass for one that failed in an orderly way.
    if (!p.waitForFinished(Generous) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    // Both streams are decoded as UTF-8 whatever the locale given to the tool. A test that needs
    // the exact bytes of the output starts a QProcess itself or lets the tool write into a file.
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Runs the tool in this process's environment, in English, with what extra adds or changes.
CliRun RunCli(const QStringList &args, const QProcessEnvironment &extra = {})
{
    // Starts from the environment of the test process, so a variable set there with qputenv
    // reaches the tool as well. The order below matters: first the fixed language, then the
    // removals, last the caller's values, which therefore win.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Settings for another USB library or a simulated instrument must not leak in from the shell
    // that runs the tests. They are removed before the caller's values go in, because the tests
    // with a simulated instrument hand in these same two variables.
    env.remove(QStringLiteral("ZARNEX_LIBUSB"));
    env.remove(QStringLiteral("ZARNEX_SIM_SCENARIO"));
    // Values can be added or replaced here but not taken out. A caller who wants a variable to
    // count as unset passes it empty, as the language tests do with LC_ALL to undo the C.UTF-8 set
    // above.
    for (const QString &key : extra.keys())
        env.insert(key, extra.value(key));
    return RunCliIn(env, args);
}

// The value of "key: value" in the output.
QString Field(const QString &out, const QString &key)
{
    // The first line that begins with the key, a colon and a blank gives the value. "scans: 2 (5
    // points)" asked for "scans" gives "2 (5 points)". A value of several lines is cut at its
    // first line end, so the description test has its own way to read one.
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (line.startsWith(key + QStringLiteral(": ")))
            return line.mid(key.size() + 2);
    // The marker names the key, so that a failed comparison shows which line was not there. Tests
    // also compare with it on purpose, to state that a line must be absent.
    return QStringLiteral("<missing %1>").arg(key);
}

// Builds a record by its raw bytes: second, minute, hour, day, month and year lie in bytes 4 to 9.
// Second, month, year and diameter are fixed, so records made here differ in kind, number, day,
// hour, minute and point. No cover is set, which is why the exported scan points read 0.0.
ArchiveRecord Make(std::uint8_t kind, std::uint32_t number, int day, int hour, int minute,
                   std::uint8_t point = 0)
{
    ArchiveRecord r;
    r.SetNumber(number);
    r.Bytes[4] = 7; // second
    r.Bytes[5] = std::uint8_t(minute);
    r.Bytes[6] = std::uint8_t(hour);
    r.Bytes[7] = std::uint8_t(day);
    r.Bytes[8] = 3;  // month
    r.Bytes[9] = 21; // year
    r.SetKind(kind);
    r.SetDiameter(12);
    r.SetPoint(point);
    // Sealing comes last because the checksum covers what was written before; a setter called
    // after it would leave a record that fails its check.
    r.Seal();
    return r;
}

// Writes the description through the comment editor, as the description box does.
class DescriptionBox : public CommentView
{
public:
    // What the description box is taken to hold. The other comment boxes read as empty, so the
    // editor has just this one text to store.
    QString text;
    QString BoxText(CommentBox box) override { return box == CommentBox::Description ? text : QString(); }
    void SetBoxText(CommentBox, const QString &) override {}
    int CurrentRow(CommentBox) override { return 0; }
    // No row stands for a record here, so the record comments cannot be written through this view;
    // the fixture writes them straight into the comment file.
    std::optional<std::uint32_t> RecordPosition(CommentBox, int) override { return std::nullopt; }
    // The timer does nothing and reports that it is not running, since no event loop turns in
    // these tests. The write it would have started is called by hand in the fixture.
    void StartTimer(int) override {}
    void StopTimer() override {}
    bool TimerRunning() override { return false; }
    void StatusMessage(const QString &) override {}
};

// The base of the other fixtures: a temporary folder for one test and a small project made the way
// the program makes one. Each test gets a fresh object, so files and changes do not carry over
// from test to test.
class Cli : public ::testing::Test
{
protected:
    // Removed with everything in it when the fixture is destroyed. Every file a test creates
    // belongs in here, and some tests list the folder to show that the tool left nothing beside
    // its output.
    QTemporaryDir dir;

    // Only puts the name together with the folder; nothing is created, so it also serves for files
    // that are meant not to exist.
    QString Path(const QString &name) const { return dir.filePath(name); }

    // A project of 3 H results (12 to 14 March), 2 D results and two scans of 3 and 2 points
    // (up to 20 March), with a description.
    QString Fixture(const QString &name = QStringLiteral("site.expl"))
    {
        const QString path = Path(name);
        NullProjectUi ui;
        ProjectStore store(ui, DiskFileIo(), dir.path());
        EXPECT_TRUE(store.CreateProject(path));
        // Ten records: H 1, 2 and 4, D 3 and 5, then scan 6 with points 1 to 3 and scan 7 with
        // points 1 and 2. The points of a scan share number and time. The order is relied on
        // below, where records 0 and 5 get comments, and the counts and dates are expected in many
        // tests.
        const ArchiveRecord records[] = {
            Make(0, 1, 12, 9, 0),      Make(0, 2, 13, 9, 5),     Make(1, 3, 14, 10, 0),
            Make(0, 4, 14, 11, 30),    Make(1, 5, 16, 8, 0),     Make(2, 6, 18, 12, 0, 1),
            Make(2, 6, 18, 12, 0, 2),  Make(2, 6, 18, 12, 0, 3), Make(2, 7, 20, 17, 45, 1),
            Make(2, 7, 20, 17, 45, 2),
        };
        // The hand-over goes as in a read from the instrument: the summary is cleared, each record
        // is handed over, and the scan index is rebuilt once afterwards, so that it covers the
        // points of both scans.
        store.ClearReadSummary();
        for (const ArchiveRecord &r : records)
            store.RecordHandOver(r);
        store.RebuildScanIndex();
        DescriptionBox box;
        box.text = QStringLiteral("Bridge deck, north span");
        CommentEditor editor(store, box);
        // The editor first learns that the box has changed; the next call then does the write that
        // would otherwise wait for the timer. Without that second call nothing would start it, as
        // the view's timer does not run.
        editor.BoxChanged(CommentBox::Description);
        editor.TimerWriteCommentTimer(); // the write the box's timer makes
        // Comments of the first H result (one a spreadsheet would run as a formula) and of the
        // first scan.
        ProfileFile comments(store.CommentPath(), CodePage::Windows1251);
        // The value begins with an equals sign on purpose: the export test expects it to come out
        // with an apostrophe in front. Any result other than Failed is accepted for the write.
        EXPECT_NE(comments.Write(CommentSectionOf(CommentBox::H), RecordCommentKeyOf(records[0]),
                                 QStringLiteral("=1+2")),
                  ProfileResult::Failed);
        // Record 5 is the first point of scan 6. The comment of a scan is kept under the key of
        // its first point, and the export of the points shows it on every point of that scan.
        EXPECT_NE(comments.Write(CommentSectionOf(CommentBox::Scan), RecordCommentKeyOf(records[5]),
                                 QStringLiteral("Pier 3")),
                  ProfileResult::Failed);
        // Saved after the description and both comments are written, so that the project file
        // carries them. The work folder goes last, once nothing needs to be read from it.
        EXPECT_TRUE(store.SaveProject(path));
        store.RemoveWorkFolder();
        return path;
    }

    // Flips one byte of the file at the given offset from its end.
    void Damage(const QString &path, qint64 fromEnd)
    {
        // An offset of 1 is the last byte of the file; 0 would lie past its end. The helper uses
        // fatal assertions, which leave just this function, so a test goes on after a failure in
        // here.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // The mask is not zero, so the exclusive or is certain to change the byte, and a second
        // call with the same offset would restore it.
        bytes[bytes.size() - fromEnd] = char(bytes[bytes.size() - fromEnd] ^ 0x5A);
        // Reading left the position at the end of the file. Without going back, the bytes would be
        // appended and the file would double in size instead of being changed in place.
        ASSERT_TRUE(f.seek(0));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
};

// Compares the summary with what the fixture put in: each line is looked up by its key, so the
// test does not depend on the order of the lines. The same project must then pass the check
// command.
TEST_F(Cli, InfoTellsCountsDatesVersionDescriptionAndChecksums)
{
    const QString path = Fixture();
    const CliRun r = RunCli({QStringLiteral("info"), path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(Field(r.out, QStringLiteral("H results")), QStringLiteral("3"));
    EXPECT_EQ(Field(r.out, QStringLiteral("D results")), QStringLiteral("2"));
    // The number of scans comes first, the points of all scans in brackets: 3 points of scan 6 and
    // 2 of scan 7.
    EXPECT_EQ(Field(r.out, QStringLiteral("scans")), QStringLiteral("2 (5 points)"));
    // The span runs over all tables: it begins with the first H result and ends with the last
    // scan. The seconds are the 7 that Make writes into every record.
    EXPECT_EQ(Field(r.out, QStringLiteral("dates")),
              QStringLiteral("2021-03-12 09:00:07 to 2021-03-20 17:45:07"));
    EXPECT_EQ(Field(r.out, QStringLiteral("format version")), QStringLiteral("1.00"));
    EXPECT_EQ(Field(r.out, QStringLiteral("description")), QStringLiteral("Bridge deck, north span"));
    // Every scan point is a record of its own: 3 H, 2 D and 5 points make 10.
    EXPECT_EQ(Field(r.out, QStringLiteral("checksums")), QStringLiteral("all 10 records pass"));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();

    const CliRun check = RunCli({QStringLiteral("check"), path});
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    EXPECT_TRUE(check.out.contains(QStringLiteral("sound (10 records)"))) << check.out.toStdString();
}

TEST_F(Cli, ADamagedRecordFailsCheckAndIsCountedByInfo)
{
    // The last scan point's checksum (the file's last two bytes) no longer matches.
    const QString path = Fixture();
    // Damages the last byte of the file, which belongs to the last point of scan 7, so that
    // exactly one record in one table is affected.
    Damage(path, 1);
    const CliRun check = RunCli({QStringLiteral("check"), path});
    EXPECT_EQ(check.exitCode, 1);
    // The faults are counted table by table, and the zeros are printed too. The damaged record is
    // a scan point, so H and D must stay at 0.
    EXPECT_TRUE(check.err.contains(QStringLiteral("1 records fail their checksum (H 0, D 0, scan points 1)")))
        << check.err.toStdString();
    // A project that fails the check gets no line on standard output; a script can go by the exit
    // code and finds the reasons on standard error.
    EXPECT_TRUE(check.out.isEmpty());

    const CliRun info = RunCli({QStringLiteral("info"), path});
    // The same damage does not make info fail: it describes the file and counts the faulty
    // records, while the verdict is left to check.
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_EQ(Field(info.out, QStringLiteral("checksums")),
              QStringLiteral("1 of 10 records fail (H 0, D 0, scan points 1)"));
}

// Five targets that cannot be used as a project are given to three commands, fifteen runs in all.
// Each must name the trouble on standard error, print nothing else and end with 1.
TEST_F(Cli, FilesThatAreNoProjectAreRefused)
{
    const QString path = Fixture();
    const QString truncated = Path(QStringLiteral("truncated.expl"));
    ASSERT_TRUE(QFile::copy(path, truncated));
    // Seven bytes are less than one record, so the cut leaves the last record incomplete rather
    // than the file shorter by a whole record.
    ASSERT_TRUE(QFile::resize(truncated, QFileInfo(path).size() - 7));
    const QString empty = Path(QStringLiteral("empty.expl"));
    // Opening for writing is enough to create the file; the temporary object closes it again at
    // the end of the statement.
    QFile(empty).open(QIODevice::WriteOnly);
    const QString text = Path(QStringLiteral("notes.expl"));
    {
        // The block closes the file, and so flushes it, before the tool reads it.
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is no project, only a text that happens to be long enough\n");
    }
    const struct {
        QString file;
        const char *message;
    } cases[] = {
        {Path(QStringLiteral("missing.expl")), "no such file"},
        {dir.path(), "not a file"},
        {truncated, "not a sound project file"},
        {empty, "not a sound project file"},
        {text, "not a sound project file"},
    };
    for (const auto &c : cases) {
        for (const char *command : {"info", "check", "export"}) {
            SCOPED_TRACE(c.file.toStdString() + " " + command);
            QStringList args{QString::fromLatin1(command), c.file};
            // Export gets a complete command line. Without a table for its CSV it would end with 2
            // as a wrong command line, and the test would not get as far as the file.
            if (QLatin1String(command) == QLatin1String("export"))
                args << QStringLiteral("--table") << QStringLiteral("h") << QStringLiteral("--format")
                     << QStringLiteral("csv");
            const CliRun r = RunCli(args);
            // The code is 1 and not 2: the command line is right, and it is the file that cannot
            // be used.
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message))) << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        }
    }
}

// Runs three kinds of message through each setting of the locale: a failure, a usage error and the
// help text. All three have to agree on the language, so that no message is tied to just one of
// the variables.
TEST_F(Cli, MessagesFollowTheLanguageOfTheLocale)
{
    // Looked up as the C library looks up the language of its messages: LC_ALL, else LC_MESSAGES,
    // else LANG; an empty variable counts as unset.
    const struct {
        // The three variables in the order in which they are asked; an empty text stands for a
        // variable that is not set. With LC_ALL at C.UTF-8 and the other two Russian the messages
        // are English, because the first one that is not empty decides.
        const char *all;
        const char *messages;
        const char *lang;
        // The language expected: Russian or else English. The last case leaves all three variables
        // empty and must give English.
        bool russian;
    } cases[] = {
        {"", "", "ru_RU.UTF-8", true},
        {"", "", "en_GB.UTF-8", false},
        {"", "ru_RU.UTF-8", "C.UTF-8", true},
        {"", "en_US.UTF-8", "ru_RU.UTF-8", false},
        {"ru_RU.UTF-8", "", "C", true},
        {"C.UTF-8", "ru_RU.UTF-8", "ru_RU.UTF-8", false},
        {"", "", "", false},
    };
    const QString missing = Path(QStringLiteral("missing.expl"));
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.all) + " / " + c.messages + " / " + c.lang);
        QProcessEnvironment env;
        // Passing LC_ALL empty matters: RunCli sets it to C.UTF-8 by default, and that value would
        // otherwise settle the language in every case.
        env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(c.all));
        env.insert(QStringLiteral("LC_MESSAGES"), QString::fromLatin1(c.messages));
        env.insert(QStringLiteral("LANG"), QString::fromLatin1(c.lang));
        const CliRun failed = RunCli({QStringLiteral("info"), missing}, env);
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_TRUE(failed.err.contains(c.russian ? QStringLiteral("нет такого файла")
                                                  : QStringLiteral("no such file")))
            << failed.err.toStdString();
        // A usage error ends with 2 and is found before any file is looked at, so the translation
        // of these messages needs its own run.
        const CliRun usage = RunCli({QStringLiteral("info")}, env);
        EXPECT_EQ(usage.exitCode, 2);
        EXPECT_TRUE(usage.err.contains(c.russian ? QStringLiteral("info: нужно указать файл проекта")
                                                 : QStringLiteral("info needs a project file")))
            << usage.err.toStdString();
        // The help goes to standard output, so this also covers a text that is not an error
        // message.
        const CliRun help = RunCli({QStringLiteral("--help")}, env);
        EXPECT_TRUE(help.out.startsWith(c.russian ? QStringLiteral("Вызов: zarnex-cli")
                                                  : QStringLiteral("Usage: zarnex-cli")))
            << help.out.toStdString();
    }
}

// Changes the description through the tool and reads it back through info. It covers texts that
// fit, a text with a character the comment file cannot hold, and command lines that must be
// refused without touching the file.
TEST_F(Cli, SetDescriptionWritesItAsTheDescriptionBoxDoes)
{
    const QString path = Fixture();
    // Reads a description of several lines, which Field would cut at the first line end. The text
    // is taken from behind the description key up to the line of the checksums, which follows it
    // in the output.
    const auto description = [&] {
        const CliRun info = RunCli({QStringLiteral("info"), path});
        EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
        const qsizetype at = info.out.indexOf(QStringLiteral("\ndescription: "));
        const qsizetype end = info.out.indexOf(QStringLiteral("\nchecksums: "));
        // 14 is the length of the searched text, made up of a line end, "description:" and a
        // blank. If either mark is not found, a marker comes back that equals none of the expected
        // descriptions.
        return at < 0 || end < 0 ? QStringLiteral("<missing>") : info.out.mid(at + 14, end - at - 14);
    };
    // Exactly as long as the editor allows, which is 510 characters according to the refusal
    // expected further down. One character more is tried there.
    const QString longest(CommentEditor::MaxTextLength, QLatin1Char('x'));
    // A text of two lines, one at the limit and an empty one. The empty text comes last, so it has
    // to clear a description that is really there.
    const struct {
        QString given;
        QString stored;
    } texts[] = {
        {QStringLiteral("Мост, пролёт 2\nось Б"), QStringLiteral("Мост, пролёт 2\nось Б")},
        {longest, longest},
        {QString(), QString()},
    };
    for (const auto &t : texts) {
        // Shortened for the log; the text at the limit would fill it with hundreds of equal
        // letters.
        SCOPED_TRACE(t.given.left(20).toStdString());
        const CliRun r = RunCli({QStringLiteral("set"), path, QStringLiteral("--description"), t.given});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        EXPECT_EQ(description(), t.stored);
        // The command takes the project's lock for its change, and the lock file has to be gone
        // when it ends, or the next command would find the project held.
        EXPECT_FALSE(QFileInfo::exists(ProjectLock::LockPathOf(path)));
    }

    // What the comment file cannot hold is left out and named, in the user's language.
    QProcessEnvironment russian;
    // LC_ALL is asked first, so this one variable is enough to turn the messages Russian.
    russian.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
    const CliRun leftOut = RunCli(
        {QStringLiteral("set"), path, QStringLiteral("--description"), QStringLiteral("Plan ✓ ok")}, russian);
    // Leaving a character out is a warning and not a failure: the rest of the text is stored and
    // the command succeeds.
    EXPECT_EQ(leftOut.exitCode, 0) << leftOut.err.toStdString();
    EXPECT_TRUE(leftOut.err.contains(CommentText::CharsLeftOut.Text(LangRus) + QStringLiteral("✓")))
        << leftOut.err.toStdString();
    // Two blanks remain: the character between them is dropped without a substitute, and the
    // blanks on both sides of it are kept.
    EXPECT_EQ(description(), QStringLiteral("Plan  ok"));

    // Refusals change nothing and create nothing.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The whole file as it stands after the successful changes; the refusals below are measured
    // against these bytes.
    const QByteArray before = f.readAll();
    f.close();
    const QString missing = Path(QStringLiteral("missing.expl"));
    // The length and the lack of anything to change are faults of the command line and give 2. A
    // project file that does not exist gives 1.
    const struct {
        QStringList args;
        int exitCode;
        const char *message;
    } refusals[] = {
        {{QStringLiteral("set"), path, QStringLiteral("--description"), longest + QLatin1Char('x')},
         2,
         "the description is longer than 510 characters (511)"},
        {{QStringLiteral("set"), path}, 2, "set needs something to change"},
        {{QStringLiteral("set"), missing, QStringLiteral("--description"), QStringLiteral("x")},
         1,
         "no such file"},
    };
    for (const auto &c : refusals) {
        SCOPED_TRACE(c.message);
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    // Opened again, since the file was closed after the first reading and the tool may have
    // replaced it in the meantime; reading starts at the beginning again.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // A refused command must not create the project it was pointed at.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// Every wrong command line has to end with 2 and name the word that is wrong. Where a project is
// needed to get so far, a sound one is given, so that the file cannot be the cause. Help and
// version are checked at the end as the command lines that succeed without doing any work.
TEST_F(Cli, WrongCommandLinesGetUsageErrors)
{
    const QString path = Fixture();
    // Arguments as a list, with the message looked for as a part of standard error. The cases go
    // from no command at all to a value that is of the wrong kind.
    const struct {
        QStringList args;
        const char *message;
    } cases[] = {
        {{}, "no command given"},
        {{QStringLiteral("frobnicate"), path}, "unknown command 'frobnicate'"},
        {{QStringLiteral("info")}, "info needs a project file"},
        {{QStringLiteral("info"), path, QStringLiteral("extra")}, "unexpected argument 'extra'"},
        {{QStringLiteral("export"), path, QStringLiteral("--table"), QStringLiteral("x"),
          QStringLiteral("--format"), QStringLiteral("csv")},
         "unknown table 'x'"},
        {{QStringLiteral("export"), path, QStringLiteral("--table"), QStringLiteral("h"),
          QStringLiteral("--format"), QStringLiteral("xml")},
         "unknown format 'xml'"},
        {{QStringLiteral("export"), path, QStringLiteral("--format"), QStringLiteral("csv")},
         "--table is needed"},
        {{QStringLiteral("export"), path, QStringLiteral("--table")}, "--table needs a value"},
        {{QStringLiteral("read"), path, QStringLiteral("--wait"), QStringLiteral("soon")},
         "--wait needs a number of seconds"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message))) << r.err.toStdString();
    }
    // The commands of the elements; FILE stands for the project, words are split at blanks.
    const struct {
        // A whole command line in one string, which keeps the table readable. It is split at
        // single blanks, so no argument in this table may contain one.
        const char *args;
        const char *message;
    } elementCases[] = {
        {"--bogus", "unknown command '--bogus'"},
        {"info FILE --bogus", "unexpected argument '--bogus'"},
        {"element", "element needs a sub-command"},
        {"element frob FILE", "unknown element command 'frob'"},
        {"element add FILE", "element add needs an element name"},
        {"element add FILE Slab extra", "unexpected argument 'extra'"},
        {"element add FILE Slab --kind tower", "unknown kind 'tower'"},
        {"element add FILE Slab --cmin abc", "--cmin needs a number of millimetres"},
        {"element add FILE Slab --fit weibull", "unknown fit 'weibull'"},
        {"element add FILE Slab --name New", "unexpected argument '--name'"},
        {"element set FILE Slab", "element set needs something to change"},
        {"element list FILE --format xml", "unknown format 'xml' (text or json)"},
        {"element assign FILE --table h --numbers 1", "element assign needs an element name or --none"},
        {"element assign FILE Slab --none --table h --numbers 1",
         "an element name and --none exclude each other"},
        {"element assign FILE Slab --table h", "--numbers LIST, or --from and --to, are needed"},
        {"element assign FILE Slab --table h --numbers 1 --from x",
         "--numbers and --from/--to exclude each other"},
        {"element assign FILE Slab --table h --from 01.06.24 --to 02.06.24", "--from needs a date and time"},
        {"element assign FILE Slab --table x --numbers 1", "unknown table 'x' (h, d or scan)"},
        {"element assign FILE Slab --table h --numbers", "--numbers needs a value"},
        {"exclude FILE --table h --numbers 1", "exclude needs --reason TEXT or --include"},
        {"exclude FILE --table h --numbers 1 --reason x --include",
         "--reason and --include exclude each other"},
        {"stats FILE", "--table is needed (h or d)"},
        {"stats FILE --table scan", "unknown table 'scan' (h or d)"},
        {"stats FILE --table h --element A --elements", "--element and --elements exclude each other"},
        {"stats FILE --table h --format csv", "unknown format 'csv' (text or json)"},
    };
    for (const auto &c : elementCases) {
        SCOPED_TRACE(c.args);
        // Split before the project's path is put in, so that a blank in the path of the temporary
        // folder would not break it into two arguments.
        QStringList args = QString::fromLatin1(c.args).split(QLatin1Char(' '));
        // The pattern is anchored at both ends, so that just the word FILE by itself is replaced
        // and not a longer argument that happens to contain it.
        args.replaceInStrings(QRegularExpression(QStringLiteral("^FILE$")), path);
        const CliRun r = RunCli(args);
        // A range of dates without times is among the cases: "01.06.24" alone is refused, because
        // a limit needs the date and the time.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message))) << r.err.toStdString();
    }
    // Given as a list and not in the table above, because a date with its time holds a blank. Each
    // limit is valid by itself; the command line is wrong since the first lies a day after the
    // second.
    const CliRun backwards = RunCli({QStringLiteral("element"), QStringLiteral("assign"), path,
                                     QStringLiteral("--none"), QStringLiteral("--table"), QStringLiteral("h"),
                                     QStringLiteral("--from"), QStringLiteral("02.06.24 00:00:00"),
                                     QStringLiteral("--to"), QStringLiteral("01.06.24 00:00:00")});
    EXPECT_EQ(backwards.exitCode, 2);
    EXPECT_TRUE(backwards.err.contains(QStringLiteral("--from lies after --to")))
        << backwards.err.toStdString();

    // Help is asked for in the long and the short form, alone, behind a command and behind a
    // sub-command. "info --help" gives no project file, so help has to be recognised before the
    // arguments are found to be incomplete.
    const QStringList helps[] = {{QStringLiteral("--help")},
                                 {QStringLiteral("-h")},
                                 {QStringLiteral("info"), QStringLiteral("--help")},
                                 {QStringLiteral("element"), QStringLiteral("add"), QStringLiteral("-h")},
                                 {QStringLiteral("stats"), QStringLiteral("--help")}};
    for (const QStringList &args : helps) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const CliRun r = RunCli(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: zarnex-cli"))) << r.out.toStdString();
        // The line of "element assign" is expected in every case, also after "info --help": each
        // form prints the full list of commands.
        EXPECT_TRUE(r.out.contains(QStringLiteral("  element assign FILE.expl"))) << r.out.toStdString();
    }
    const CliRun version = RunCli({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    // The name must stand at the very beginning, followed by three numbers with points between
    // them; what follows the third number is left open.
    EXPECT_TRUE(version.out.contains(QRegularExpression(QStringLiteral("^zarnex-cli \\d+\\.\\d+\\.\\d+"))))
        << version.out.toStdString();
}

// The CSV the program makes of a table of the project (rows as the table shows them, with their
// comments).
QByteArray ProgramCsv(const QString &path, TableKind kind, std::uint8_t lang)
{
    // Makes the expected CSV with the functions of the program itself, from a store opened on the
    // same file. The tests thus hold the tool to the program's own output instead of to a copy of
    // the text, and both may change together.
    NullProjectUi ui;
    ProjectStore store(ui);
    EXPECT_TRUE(store.OpenProject(path));
    std::vector<TableRow> rows;
    // A scan row sums up many points, so it is read from the points together with the scan index;
    // H and D results are read row by row from their own archives.
    if (kind == TableKind::Scan)
        ReadScanRows(store.ArchScanPath(), store.ArchScanIndPath(), lang, rows);
    else
        ReadArchiveRows(store.ArchivePath(kind == TableKind::H ? RecordKind::H : RecordKind::D), lang, rows);
    TableRows table(kind);
    table.Append(rows);
    const StoredComments comments(store.CommentPath(), kind == TableKind::H   ? CommentBox::H
                                                       : kind == TableKind::D ? CommentBox::D
                                                                              : CommentBox::Scan);
    // The format of the C locale has to match the locale in which RunCli starts the tool. With
    // another locale on one side the separators could differ, and the comparison would fail
    // without a fault in the table.
    const QByteArray csv = TableCsv(table, lang, CsvFormatOf(QLocale::c()), {}, nullptr, &comments);
    store.RemoveWorkFolder();
    return csv;
}

// Exports each table twice, into a file and to standard output, and compares both with ProgramCsv
// byte for byte. The last case writes the table's name as a capital letter, which must be accepted
// too.
TEST_F(Cli, ExportWritesTheTablesCsvToAFileOrStandardOutput)
{
    const QString path = Fixture();
    const struct {
        const char *table;
        TableKind kind;
        int rows;
    } cases[] = {
        {"h", TableKind::H, 3}, {"d", TableKind::D, 2}, {"scan", TableKind::Scan, 2}, {"H", TableKind::H, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        const QByteArray expected = ProgramCsv(path, c.kind, LangEng);
        // One line end per row and one for the header: 3 H results give 4. This guards the
        // comparisons below, which two empty texts would also pass.
        EXPECT_EQ(expected.count("\r\n"), c.rows + 1);
        const QString out = Path(QStringLiteral("table-%1.csv").arg(QLatin1String(c.table)));
        const CliRun toFile =
            RunCli({QStringLiteral("export"), path, QStringLiteral("--table"), QString::fromLatin1(c.table),
                    QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--out"), out});
        ASSERT_EQ(toFile.exitCode, 0) << toFile.err.toStdString();
        // With an output file nothing may go to standard output, where a script could mistake it
        // for data.
        EXPECT_TRUE(toFile.out.isEmpty());
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), expected);

        // Started directly and not through RunCli, because the bytes have to be compared as they
        // come, without decoding. The format is left out here, so this run also shows that CSV is
        // the default.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        p.setProcessEnvironment(env);
        p.start(QString::fromUtf8(ZARNEX_CLI),
                {QStringLiteral("export"), path, QStringLiteral("--table"), QString::fromLatin1(c.table)});
        // The output is read after the process has ended; QProcess collects it meanwhile, so a
        // long table does not block the tool.
        ASSERT_TRUE(p.waitForFinished(Generous));
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(p.readAllStandardOutput(), expected);
    }
}

// Looks into the contents of the exports: the comments of the H table, the line for each scan
// point, and the names of the sheets in a workbook. It needs the unzip program to look into the
// workbooks.
TEST_F(Cli, ExportCarriesCommentsScanPointsAndWritesWorkbooks)
{
    const QString path = Fixture();
    // The comments, the formula guarded.
    const CliRun h = RunCli({QStringLiteral("export"), path, QStringLiteral("--table"), QStringLiteral("h")});
    ASSERT_EQ(h.exitCode, 0) << h.err.toStdString();
    // Every line ends with a carriage return and a line feed, so the split leaves an empty last
    // element. Index 0 is the header and index 1 the first result.
    const QStringList lines = h.out.split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lines.value(0).endsWith(QStringLiteral(",Comment"))) << lines.value(0).toStdString();
    // The stored comment is "=1+2". The apostrophe in front makes a spreadsheet take it as text
    // instead of running it as a formula.
    EXPECT_TRUE(lines.value(1).endsWith(QStringLiteral(",'=1+2"))) << lines.value(1).toStdString();
    // The second result has no comment: its line ends with the separator and an empty last field.
    EXPECT_TRUE(lines.value(2).endsWith(QStringLiteral(","))) << lines.value(2).toStdString();

    // A line per point of every scan, with the scan's comment.
    const CliRun points =
        RunCli({QStringLiteral("export"), path, QStringLiteral("--table"), QStringLiteral("scan-points")});
    ASSERT_EQ(points.exitCode, 0) << points.err.toStdString();
    // The header "H, mm" holds the separator and is therefore quoted. Scan numbers have at least
    // two digits, and the covers are 0.0 because the fixture's records carry none. The comment was
    // stored once, for scan 6, and is repeated on its three points.
    EXPECT_EQ(points.out, QStringLiteral("Scan number,Date,Time,Point,\"H, mm\",Comment\r\n"
                                         "06,18.03.21,12:00:07,1,0.0,Pier 3\r\n"
                                         "06,18.03.21,12:00:07,2,0.0,Pier 3\r\n"
                                         "06,18.03.21,12:00:07,3,0.0,Pier 3\r\n"
                                         "07,20.03.21,17:45:07,1,0.0,\r\n"
                                         "07,20.03.21,17:45:07,2,0.0,\r\n"));

    // Workbooks: one table, the scan points alone, or the whole project.
    const auto sheets = [&](const QString &xlsx) {
        // A workbook is a ZIP archive. unzip writes its part xl/workbook.xml to standard output,
        // and the pattern picks the name of each sheet in the order in which the part lists them.
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/workbook.xml")});
        EXPECT_TRUE(unzip.waitForFinished(Generous));
        QStringList names;
        auto it = QRegularExpression(QStringLiteral("<sheet name=\"([^\"]*)\""))
                      .globalMatch(QString::fromUtf8(unzip.readAllStandardOutput()));
        while (it.hasNext())
            names << it.next().captured(1);
        return names;
    };
    // With a table named, the workbook has one sheet; without one, the project's four tables come
    // in a fixed order. The list is compared as a whole, so an extra sheet fails too.
    const struct {
        QStringList table;
        QStringList sheets;
    } cases[] = {
        {{QStringLiteral("--table"), QStringLiteral("d")}, {QStringLiteral("Diameter")}},
        {{QStringLiteral("--table"), QStringLiteral("scan-points")}, {QStringLiteral("Scan points")}},
        {{},
         {QStringLiteral("Cover"), QStringLiteral("Diameter"), QStringLiteral("Scanning"),
          QStringLiteral("Scan points")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sheets.join(QLatin1Char(' ')).toStdString());
        const QString out = Path(QStringLiteral("book.xlsx"));
        // The cases share one name for the workbook. The earlier file is removed, so that a run
        // that writes nothing cannot pass with the sheets of the case before.
        QFile::remove(out);
        const CliRun r = RunCli(
            QStringList{QStringLiteral("export"), path} + c.table +
            QStringList{QStringLiteral("--format"), QStringLiteral("xlsx"), QStringLiteral("--out"), out});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty() && r.err.isEmpty());
        EXPECT_EQ(sheets(out), c.sheets);
    }
    // A workbook goes to a file; a table is needed for CSV.
    const CliRun noFile =
        RunCli({QStringLiteral("export"), path, QStringLiteral("--format"), QStringLiteral("xlsx")});
    // A workbook is binary, and the tool does not send it to standard output: without a file name
    // the command line counts as wrong.
    EXPECT_EQ(noFile.exitCode, 2);
    EXPECT_TRUE(noFile.err.contains(QStringLiteral("--format xlsx needs --out FILE")))
        << noFile.err.toStdString();
    const CliRun unknown =
        RunCli({QStringLiteral("export"), path, QStringLiteral("--format"), QStringLiteral("ods")});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("unknown format 'ods' (csv or xlsx)")))
        << unknown.err.toStdString();
}

// An export that fails must tell so, must not create folders on the way and must not leave a
// partial file behind.
TEST_F(Cli, ExportToAPlaceThatCannotBeWrittenFailsAndLeavesNothing)
{
    const QString path = Fixture();
    const QString folder = Path(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Three ways to fail: a folder that does not exist, a target that is itself a folder, and an
    // entry of the proc file system that does not accept data.
    const QString targets[] = {Path(QStringLiteral("no-such-folder/table.csv")), folder,
                               QStringLiteral("/proc/version")};
    for (const QString &target : targets) {
        SCOPED_TRACE(target.toStdString());
        const CliRun r =
            RunCli({QStringLiteral("export"), path, QStringLiteral("--table"), QStringLiteral("d"),
                    QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--out"), target});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("cannot write"))) << r.err.toStdString();
    }
    // The tool does not make the folder that was lacking, since a mistyped path would otherwise
    // turn into a new folder.
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("no-such-folder"))));
    // The folder given as the target has to stay empty; a temporary file that was meant to be
    // renamed would show up here.
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST_F(Cli, CheckCountsEachKindOfFaultAndFailsOnWhatTheProgramRefusesOrLeavesOut)
{
    using kit::Record;
    // Applies one change to a sound record and seals it again. The checksum then fits, and check
    // has to find the odd value itself; without the sealing every such record would be reported as
    // a checksum error.
    const auto sealed = [](ArchiveRecord r, auto change) {
        change(r);
        r.Seal();
        return r;
    };
    const ArchiveRecord numbered0 =
        sealed(Record(RecordKind::H, 1), [](ArchiveRecord &r) { r.SetNumber(0); });
    // The largest number a 32-bit field holds. Together with 0 it marks the two values that check
    // counts as numbers an instrument does not give.
    const ArchiveRecord numberedMax =
        sealed(Record(RecordKind::D, 1), [](ArchiveRecord &r) { r.SetNumber(0xFFFFFFFF); });
    // Day, month, hour, minute and second are all out of range, yet this counts as one record with
    // an impossible date or time and not as five faults.
    const ArchiveRecord badTime = sealed(Record(RecordKind::H, 2), [](ArchiveRecord &r) {
        r.SetDate(32, 13, 21);
        r.SetTime(25, 61, 99);
    });
    const ArchiveRecord nan = sealed(Record(RecordKind::H, 3), [](ArchiveRecord &r) { r.SetCover(NAN); });
    const ArchiveRecord inf =
        sealed(Record(RecordKind::D, 4), [](ArchiveRecord &r) { r.SetCover(-INFINITY); });
    // A point numbered 0 belongs to no scan. For H and D results the number 0 is merely worth a
    // warning, but such a point is left out of the scan table, so check fails on it.
    const ArchiveRecord scanPoint0 =
        sealed(Record(RecordKind::Scan, 9), [](ArchiveRecord &r) { r.SetNumber(0); });
    ArchiveRecord badCrc = Record(RecordKind::H, 5);
    // One bit is flipped after the record was made and nothing is sealed again: the one crafted
    // record whose checksum is meant to be wrong.
    badCrc.Bytes[31] ^= 1;
    // One H result and, below, a scan of three points: the four records of the sound case. The
    // other cases replace or add parts and leave the rest as it is, so that what they report comes
    // from the part they change.
    const QByteArray sound = kit::Bytes({Record(RecordKind::H, 6)});
    const QByteArray scan = kit::Bytes(kit::Scan(7, 3));

    // One crafted project file with what check must say about it. A case that ends with 1 has an
    // empty text for standard output, which means that nothing may be printed there.
    struct Case {
        const char *name;
        QByteArray image;
        int exit;
        QStringList lines; // on standard error
        const char *out;   // on standard output
    };
    QByteArray version2 = kit::ProjectImage({}, sound, {}, scan);
    // The image begins with four characters of version text; they are replaced in place, so the
    // rest of the file keeps its position.
    version2.replace(0, 4, "2.00");
    // The warnings are counted by kind, not by record: one H and two D results with odd numbers
    // give "warnings: 1". The record count covers all tables, there 1 H, 2 D and 3 points, which
    // makes 6. Warnings leave the exit code at 0, while a failed checksum or a point in no scan
    // gives 1.
    const Case cases[] = {
        {"sound", kit::ProjectImage({}, sound, {}, scan), 0, {}, "sound (4 records)"},
        {"unknown version",
         version2,
         0,
         {"warning: file format version \"2.00\", not the one this program knows (1.00)"},
         "usable; warnings: 1 (4 records)"},
        {"numbers",
         kit::ProjectImage({}, kit::Bytes({numbered0}), kit::Bytes({numberedMax, numberedMax}), scan),
         0,
         {"warning: records numbered 0 or 0xFFFFFFFF, numbers the instrument never gives: 3 (H 1, D 2, scan "
          "points 0)"},
         "usable; warnings: 1 (6 records)"},
        {"dates and covers",
         kit::ProjectImage({}, kit::Bytes({badTime, nan}), kit::Bytes({inf}), scan),
         0,
         {"warning: records with an impossible date or time: 1 (H 1, D 0, scan points 0)",
          "warning: records whose cover is not a number or is infinite: 2 (H 1, D 1, scan points 0)"},
         "usable; warnings: 2 (6 records)"},
        {"scan points in no scan",
         kit::ProjectImage({}, sound, {}, scan + kit::Bytes({scanPoint0, scanPoint0})),
         1,
         {"scan points numbered 0, in no scan and left out of the scan table: 2"},
         ""},
        {"a checksum and warnings",
         kit::ProjectImage({}, kit::Bytes({badCrc, nan}), {}, scan),
         1,
         {"1 records fail their checksum (H 1, D 0, scan points 0); the tables leave them out",
          "warning: records whose cover is not a number or is infinite: 1 (H 1, D 0, scan points 0)"},
         ""},
    };
    const QString path = Path(QStringLiteral("crafted.expl"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes over the same file, so the cases do not depend on each other and the
        // expected path stays the same.
        kit::WriteAll(path, c.image);
        const CliRun r = RunCli({QStringLiteral("check"), path});
        EXPECT_EQ(r.exitCode, c.exit);
        QStringList expected;
        // On standard error every line carries the tool's name and the project's path in front of
        // the message, so the expected text is built up the same way.
        for (const QString &line : c.lines)
            expected << QStringLiteral("zarnex-cli: %1: %2").arg(path, line);
        // The whole of standard error is compared and not just searched, so that a warning too
        // many or in another order fails as well.
        EXPECT_EQ(r.err.trimmed().toStdString(), expected.join(QLatin1Char('\n')).toStdString());
        // An expected output begins with the path; where none is expected, the text has to be
        // empty and the path must not appear either.
        EXPECT_EQ(r.out.trimmed().toStdString(),
                  *c.out ? (path + QStringLiteral(": ") + QString::fromUtf8(c.out)).toStdString()
                         : std::string());
    }
}

// A FIFO as output must be written into, not replaced by a regular file as an ordinary target may
// be. The test reads the other end in a thread while the tool writes.
TEST_F(Cli, ExportIntoAFifoWritesIntoItAndLeavesItAFifo)
{
    const QString path = Fixture();
    const QString fifo = Path(QStringLiteral("pipe"));
    const QByteArray name = QFile::encodeName(fifo);
    ASSERT_EQ(mkfifo(name.constData(), 0600), 0);
    // The test holds a writing end of its own, so that the reader ends once that goes, whatever
    // the tool did with the FIFO.
    const int readEnd = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
    // The reading end was opened first and without blocking, since opening a FIFO for reading
    // would otherwise wait for a writer, and the only other opener is this same thread.
    ASSERT_GE(readEnd, 0);
    // This open returns at once because a reader already exists.
    const int writeEnd = ::open(name.constData(), O_WRONLY);
    ASSERT_GE(writeEnd, 0);
    // Clears the non-blocking flag again. With it set, a read on the empty pipe would fail at once
    // whenever the tool is slower than the reader, and the loop would end too early.
    ASSERT_EQ(::fcntl(readEnd, F_SETFL, O_RDONLY), 0);
    QByteArray received;
    // Reads while the tool runs: a pipe holds a limited amount, and a tool that filled it with
    // nobody reading would wait for ever. The loop ends when read gives 0, that is when the last
    // writing end is closed, or on an error.
    std::thread reader([&] {
        char buf[4096];
        for (ssize_t n; (n = ::read(readEnd, buf, sizeof buf)) > 0;)
            received.append(buf, n);
    });
    const CliRun r = RunCli({QStringLiteral("export"), path, QStringLiteral("--table"), QStringLiteral("h"),
                             QStringLiteral("--out"), fifo});
    ::close(writeEnd);
    // Waits for the reader after the test's own writing end is closed; the other way round the
    // thread would still wait for data. After the join the received bytes can be read without a
    // lock.
    reader.join();
    ::close(readEnd);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(received, ProgramCsv(path, TableKind::H, LangEng));
    struct stat st = {};
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    // Asks the file system after the run: a tool that had renamed a finished file onto the name
    // would have left a regular file here.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // Nothing is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).join(u' ').toStdString(),
              "pipe site.expl");
}

// Three ways to run out of room: a device that takes no data, the same device as standard output,
// and a tiny file system with an earlier file on it. Every time the system's own reason has to
// reach the user.
TEST_F(Cli, AFailedWriteNamesTheSystemsReason)
{
    // 150 results: a CSV larger than a page, so that a nearly full file system takes a part of it.
    std::vector<ArchiveRecord> records = kit::Records(RecordKind::H, 1, 150);
    const QString path = Path(QStringLiteral("large.expl"));
    kit::WriteAll(path, kit::ProjectImage({}, kit::Bytes(records), {}, {}));
    const QStringList args{QStringLiteral("export"), path, QStringLiteral("--table"), QStringLiteral("h")};

    // A device that takes no data, as /dev/full: the test's own where it may make one, so that a
    // tool that replaced it by a file would touch nothing of the system's. Another user cannot
    // replace the system's.
    QString full = Path(QStringLiteral("full"));
    // Character device 1, 7 is the one known as /dev/full on Linux. Making it needs privileges. If
    // that fails, a user other than root uses the system's device, and root leaves this part out,
    // because root could replace the system's device by a file.
    if (::mknod(QFile::encodeName(full).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        full = ::geteuid() != 0 ? QStringLiteral("/dev/full") : QString();
    if (!full.isEmpty()) {
        const CliRun device = RunCli(args + QStringList{QStringLiteral("--out"), full});
        EXPECT_EQ(device.exitCode, 1);
        // The message names the path, then the failure, then the system's text for it. A tool that
        // overlooks a failed write would end with 0 here.
        EXPECT_TRUE(device.err.contains(full + QStringLiteral(": cannot write: No space left on device")))
            << device.err.toStdString();
        struct stat st = {};
        ASSERT_EQ(::stat(QFile::encodeName(full).constData(), &st), 0);
        // The target has to be a device still, not a regular file that took its place.
        EXPECT_TRUE(S_ISCHR(st.st_mode));

        // The same table without an output file, with the full device as the tool's standard
        // output. The message then has to name standard output, as there is no path to name.
        QProcess toFull;
        toFull.setStandardOutputFile(full);
        toFull.start(QString::fromUtf8(ZARNEX_CLI), args);
        ASSERT_TRUE(toFull.waitForFinished(Generous));
        EXPECT_EQ(toFull.exitCode(), 1);
        const QString err = QString::fromUtf8(toFull.readAllStandardError());
        EXPECT_TRUE(err.contains(QStringLiteral("standard output: cannot write: No space left on device")))
            << err.toStdString();
    }

    // A regular file on a file system with one page left, where the tool may mount one: the
    // earlier file stays, and nothing is left beside it.
    const QString mount = Path(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(mount));
    // The file system has 16 KB, of which the file "fill" takes 12288 bytes, leaving 4096 before
    // the earlier table is written. The script then runs the tool, prints its exit code, lists the
    // folder and shows the table. It ends with 77 if the mount is refused, and the result of the
    // tool is passed on as text.
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=16k tmpfs \"$1\" || exit 77; head -c 12288 /dev/zero > \"$1/fill\"; "
        "echo old > \"$1/h.csv\"; \"$2\" export \"$3\" --table h --out \"$1/h.csv\"; echo \"exit $?\"; "
        "ls -A \"$1\"; cat \"$1/h.csv\"");
    QProcess tmpfs;
    // unshare gives the script a user and a mount namespace of its own, in which it may mount
    // without being root outside; the mount goes away with them. The word "sh" behind the script
    // fills $0, so the folder, the tool and the project arrive as $1, $2 and $3.
    tmpfs.start(QStringLiteral("unshare"),
                {QStringLiteral("-Urm"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                 QStringLiteral("sh"), mount, QString::fromUtf8(ZARNEX_CLI), path});
    // Where namespaces or mounts are not allowed, or unshare is not there, the rest is skipped and
    // not failed. The tool's own failure does not lead here, since the script goes on after it and
    // ends with the result of cat.
    if (!tmpfs.waitForFinished(Generous) || tmpfs.exitStatus() != QProcess::NormalExit ||
        tmpfs.exitCode() != 0)
        GTEST_SKIP() << "no file system of its own could be mounted here";
    const QString out = QString::fromUtf8(tmpfs.readAllStandardOutput());
    // Expected in this order: the tool failed with 1, the folder holds the same two files as
    // before, and the earlier table still has its old contents.
    EXPECT_EQ(out.toStdString(), "exit 1\nfill\nh.csv\nold\n");
    const QString tmpfsErr = QString::fromUtf8(tmpfs.readAllStandardError());
    EXPECT_TRUE(tmpfsErr.contains(QStringLiteral("h.csv: cannot write: No space left on device")))
        << tmpfsErr.toStdString();
}

TEST_F(Cli, TheReadingCommandsNeedNoTemporaryFolder)
{
    // They read the project file where it lies: a fresh temporary folder stays empty, and one that
    // cannot be used changes nothing.
    const QString path = Fixture();
    const QString fresh = Path(QStringLiteral("tmp"));
    // Created empty, and looked at again at the very end after all commands have run with it.
    ASSERT_TRUE(QDir().mkpath(fresh));
    // A regular file. The second setting for the temporary folder is a path below it, which cannot
    // exist and cannot be created either, not even by root.
    const QString unusable = Path(QStringLiteral("plain-file"));
    kit::WriteAll(unusable, "not a folder");
    const QString csv = Path(QStringLiteral("h.csv"));
    // Every command here only reads the project; one of them writes its table into a file of the
    // user's, which must not need the temporary folder either.
    const QStringList commands[] = {
        {QStringLiteral("info"), path},
        {QStringLiteral("check"), path},
        {QStringLiteral("export"), path, QStringLiteral("--table"), QStringLiteral("scan")},
        {QStringLiteral("export"), path, QStringLiteral("--table"), QStringLiteral("h"),
         QStringLiteral("--out"), csv},
        {QStringLiteral("element"), QStringLiteral("list"), path},
        {QStringLiteral("stats"), path, QStringLiteral("--table"), QStringLiteral("h"),
         QStringLiteral("--elements")},
    };
    for (const QString &tmp : {fresh, unusable + QStringLiteral("/tmp")}) {
        QProcessEnvironment env;
        env.insert(QStringLiteral("TMPDIR"), tmp);
        for (const QStringList &args : commands) {
            SCOPED_TRACE((tmp + QLatin1Char(' ') + args.join(QLatin1Char(' '))).toStdString());
            const CliRun r = RunCli(args, env);
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
            // The description lies in the comments inside the project file. Finding it shows that
            // these too were read without being unpacked into a folder.
            if (args[0] == QLatin1String("info")) {
                EXPECT_EQ(Field(r.out, QStringLiteral("description")),
                          QStringLiteral("Bridge deck, north span"));
            }
        }
    }
    // Hidden and special entries are listed as well, so that no kind of leftover goes unnoticed;
    // the names are joined to show in the log what was found.
    EXPECT_EQ(QDir(fresh)
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                  .join(QLatin1Char(' '))
                  .toStdString(),
              "");
}

TEST_F(Cli, AProjectOpenInTheProgramIsNotReadInto)
{
    // The program holds the project's lock: the read would save over its work, so it is refused
    // and the file stays as it was.
    const QString path = Fixture();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes before the refused read, compared with the file afterwards.
    const QByteArray before = f.readAll();
    f.close();
    ProjectLock held;
    // The lock is taken by the test process and the tool is another process, so the tool meets it
    // as it would meet one of the running program.
    ASSERT_EQ(held.Take(path), ProjectLock::Result::Taken);
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    // A wait of one second keeps the run short even if the tool went on to look for an instrument.
    // The expected message speaks of the other copy, not of the instrument.
    const CliRun r =
        RunCli({QStringLiteral("read"), path, QStringLiteral("--wait"), QStringLiteral("1")}, env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("is open in another copy of the program")))
        << r.err.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // The refusal must not take away or release the lock it met: the holder still has it.
    EXPECT_TRUE(held.Holds(path));
}

// ---- Elements, exclusions and statistics

QJsonDocument JsonOf(const CliRun &r)
{
    // The whole of standard output is parsed, so one word before or after the document counts as
    // an error. After a failure the result is an empty document, in which every value looked up is
    // undefined.
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
    return json;
}

// The elements kept in the project file, as the program reads them.
ProjectElements StoredElements(const QString &path)
{
    // Opens the project file through the program's own store and not through the tool's list, so
    // that what the tool has written is checked independently of what it prints.
    NullProjectUi ui;
    ProjectStore store(ui);
    EXPECT_TRUE(store.OpenProject(path));
    // Read while the store is still open with its work folder, and returned as a value, so that
    // the result outlives both.
    ProjectElements elements = ReadElements(store.CommentPath());
    store.RemoveWorkFolder();
    return elements;
}

// Takes the hour before the minute, while kit::Record, called below, takes the minute before the
// hour; the two calls are easily mixed up. The cover is set on the finished record, which
// therefore has to be sealed anew.
ArchiveRecord Reading(RecordKind kind, std::uint32_t number, float cover, std::uint8_t hour,
                      std::uint8_t minute)
{
    ArchiveRecord r = kit::Record(kind, number, minute, hour);
    r.SetCover(cover);
    r.Seal();
    return r;
}

// The hand-computed sample: H 1 to 22 at 10:01 to 10:22 on 1 June 2024 with the covers
// 22, 26, 30 (9 times), 35 (twice), 40 (9 times):
//   n = 22, sum 748, mean 34, squared deviations 144 + 64 + 9·16 + 2·1 + 9·36 = 678,
//   sd = sqrt(678 / 21) = 5.682051943, cv = sd / 34;
//   sorted, the median lies at 0.5·21 = 10.5, between 30 and 35: 32.5; the 5 % quantile at
//   0.05·21 = 1.05, between 26 and 30: 26.2; the 10 % one at 2.1, between 30 and 30: 30;
//   normal fit: 34 − 1.645·sd = 24.653024553, 34 − 1.2816·sd = 26.717882230;
//   log-normal fit: the logarithms' mean 3.512296665 and sd 0.174233075 give
//   exp(3.512296665 − 1.645·0.174233075) = 25.170766396 and exp(… − 1.2816·…) = 26.816022325.
const std::vector<double> DeckCovers = {22, 26, 30, 30, 30, 30, 30, 30, 30, 30, 30,
                                        35, 35, 40, 40, 40, 40, 40, 40, 40, 40, 40};

// Adds a project with hand-computed covers and helpers that put the project's path between the
// words of a command. The tests change this project through the tool, step by step, and compare
// the lists, statistics and exports that follow.
class CliElements : public Cli
{
protected:
    // H 1-22 the sample above; H 23 cover 0 at 10:23; H 24-26 covers 50, 52, 54 at 11:00-11:02;
    // H 27 cover 60 at 12:00. D 1, 2, 2, 3 (two records numbered 2). Scans 7 (3 points) and 8
    // (2 points, at 11 o'clock).
    QString Project(const QString &name = QStringLiteral("elements.expl"))
    {
        std::vector<ArchiveRecord> h;
        // The number and the minute are both i + 1, so H 20 was taken at 10:20. The tests that
        // pick rows by time rely on this.
        for (std::size_t i = 0; i < DeckCovers.size(); ++i)
            h.push_back(
                Reading(RecordKind::H, std::uint32_t(i + 1), float(DeckCovers[i]), 10, std::uint8_t(i + 1)));
        // A cover of 0 has no logarithm. The statistics test leaves this reading out first and
        // takes it back in later to make the log-normal fit impossible.
        h.push_back(Reading(RecordKind::H, 23, 0, 10, 23));
        // Numbers 24, 25 and 26 get the covers 50, 52 and 54 and the minutes 0, 1 and 2.
        for (std::uint32_t n = 24; n <= 26; ++n)
            h.push_back(Reading(RecordKind::H, n, float(50 + 2 * (n - 24)), 11, std::uint8_t(n - 24)));
        h.push_back(Reading(RecordKind::H, 27, 60, 12, 0));
        // Two records share the number 2 and differ in their minute, so that a choice by number
        // has to take both.
        const std::vector<ArchiveRecord> d = {
            kit::Record(RecordKind::D, 1, 1), kit::Record(RecordKind::D, 2, 2),
            kit::Record(RecordKind::D, 2, 3), kit::Record(RecordKind::D, 3, 4)};
        const QString path = Path(name);
        // The parts of the image are the comments, table H, table D and the scan points, in this
        // order. The comments are empty: a fresh project has no elements, no exclusions and no
        // requirement.
        kit::WriteAll(path, kit::ProjectImage({}, kit::Bytes(h), kit::Bytes(d),
                                              kit::Bytes(kit::Concat(kit::Scan(7, 3), kit::Scan(8, 2, 11)))));
        return path;
    }

    // Builds the command line as command words, path, remaining arguments: {"element", "add"} and
    // {"Deck"} give "element add FILE Deck". The texts are taken as UTF-8, since names and
    // locations are not limited to ASCII.
    CliRun Run(const QString &path, std::initializer_list<const char *> before,
               std::initializer_list<const char *> after)
    {
        QStringList args;
        for (const char *a : before)
            args << QString::fromUtf8(a);
        args << path;
        for (const char *a : after)
            args << QString::fromUtf8(a);
        return RunCli(args);
    }

    // Runs the command and expects it to succeed.
    CliRun Ok(const QString &path, std::initializer_list<const char *> before,
              std::initializer_list<const char *> after)
    {
        const CliRun r = Run(path, before, after);
        // A failure is noted and the run is still returned, so the calling test goes on and its
        // own comparisons add to the picture.
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return r;
    }

    // The element list as JSON, by name.
    QMap<QString, QJsonObject> Listed(const QString &path)
    {
        // The map is sorted by name, not in the order of the project file; tests of that order use
        // the stored list instead. Of two elements with the same name the later one would remain.
        QMap<QString, QJsonObject> byName;
        for (const QJsonValue &v : JsonOf(Ok(path, {"element", "list"}, {"--format", "json"})).array())
            byName.insert(v[QStringLiteral("name")].toString(), v.toObject());
        return byName;
    }
};

// Follows elements through their whole life: added with and without a requirement, changed in
// part, given rows and removed. After each stage the outcome is read from the JSON list or from
// the stored file.
TEST_F(CliElements, AddSetRemoveAndListRoundTrip)
{
    const QString path = Project();
    // No temporary folder is left behind by the commands that change the project.
    const QString tmp = Path(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(tmp));
    {
        const EnvGuard guard("TMPDIR");
        // Set in the test's own environment because the helpers that run commands take no
        // environment of their own.
        qputenv("TMPDIR", QFile::encodeName(tmp)); // RunCli passes the environment on
        Ok(path, {"element", "add"},
           {"Плита П1", "--kind", "slab", "--location", "ось А, \"north\" span", "--cmin", "25", "--cnom",
            "35", "--dev-minus", "5", "--dev-plus", "10", "--fit", "lognormal"});
        Ok(path, {"element", "add"}, {"Pier", "--kind", "column"});
        Ok(path, {"element", "add"}, {"Wall"});
    }
    // The commands that change a project unpack it into a work folder; the folder given for this
    // has to be empty again after three of them.
    EXPECT_TRUE(QDir(tmp).isEmpty());

    QMap<QString, QJsonObject> listed = Listed(path);
    // The keys of the map come sorted by character code, Latin letters before Cyrillic ones,
    // whatever the order in which the elements were added.
    ASSERT_EQ(listed.keys(),
              (QStringList{QStringLiteral("Pier"), QStringLiteral("Wall"), QStringLiteral("Плита П1")}));
    const QJsonObject slab = listed[QStringLiteral("Плита П1")];
    EXPECT_EQ(slab[QStringLiteral("kind")].toString(), QStringLiteral("slab"));
    EXPECT_EQ(slab[QStringLiteral("location")].toString(), QStringLiteral("ось А, \"north\" span"));
    EXPECT_EQ(slab[QStringLiteral("c_min")].toDouble(), 25);
    EXPECT_EQ(slab[QStringLiteral("c_nom")].toDouble(), 35);
    EXPECT_EQ(slab[QStringLiteral("dev_minus")].toDouble(), 5);
    EXPECT_EQ(slab[QStringLiteral("dev_plus")].toDouble(), 10);
    EXPECT_EQ(slab[QStringLiteral("fit")].toString(), QStringLiteral("lognormal"));
    // Giving any of the limits makes a requirement of the element's own. Pier below was added with
    // just a kind, so the project's requirement goes on applying to it.
    EXPECT_TRUE(slab[QStringLiteral("own_requirement")].toBool());
    const QJsonObject pier = listed[QStringLiteral("Pier")];
    EXPECT_EQ(pier[QStringLiteral("kind")].toString(), QStringLiteral("column"));
    EXPECT_FALSE(pier[QStringLiteral("own_requirement")].toBool());
    // The project has no required cover, and a value that is not set is printed as null, not as 0;
    // a zero would read as a requirement.
    EXPECT_TRUE(pier[QStringLiteral("c_min")].isNull());
    EXPECT_EQ(pier[QStringLiteral("fit")].toString(), QStringLiteral("normal"));
    // The counts are given for each table even when they are all 0, so that a reader of the JSON
    // need not ask whether a key exists.
    EXPECT_EQ(pier[QStringLiteral("counts")].toObject(),
              (QJsonObject{{QStringLiteral("h"), 0}, {QStringLiteral("d"), 0}, {QStringLiteral("scan"), 0}}));

    // set changes what it is given and nothing else; a requirement given in part starts from the
    // one that applies.
    Ok(path, {"element", "set"}, {"плита п1", "--cmin", "27.5", "--name", "Deck"});
    // Pier had no requirement of its own and the project's is empty. Setting the nominal cover and
    // its deviations therefore leaves the minimum cover unset, which is checked further down. The
    // name is given in capitals and still finds the element.
    Ok(path, {"element", "set"}, {"PIER", "--cnom", "40", "--dev-minus", "4", "--dev-plus", "6"});
    listed = Listed(path);
    ASSERT_TRUE(listed.contains(QStringLiteral("Deck")));
    const QJsonObject deck = listed[QStringLiteral("Deck")];
    // The one limit that was given has changed, while the other limits, the fit, the kind and the
    // location keep what the first command stored, also under the new name.
    EXPECT_EQ(deck[QStringLiteral("c_min")].toDouble(), 27.5);
    EXPECT_EQ(deck[QStringLiteral("c_nom")].toDouble(), 35);
    EXPECT_EQ(deck[QStringLiteral("dev_plus")].toDouble(), 10);
    EXPECT_EQ(deck[QStringLiteral("fit")].toString(), QStringLiteral("lognormal"));
    EXPECT_EQ(deck[QStringLiteral("kind")].toString(), QStringLiteral("slab"));
    EXPECT_EQ(deck[QStringLiteral("location")].toString(), QStringLiteral("ось А, \"north\" span"));
    EXPECT_TRUE(listed[QStringLiteral("Pier")][QStringLiteral("own_requirement")].toBool());
    EXPECT_EQ(listed[QStringLiteral("Pier")][QStringLiteral("c_nom")].toDouble(), 40);
    EXPECT_TRUE(listed[QStringLiteral("Pier")][QStringLiteral("c_min")].isNull());

    // Removing an element leaves its rows without element; the others keep theirs.
    Ok(path, {"element", "assign"}, {"Pier", "--table", "h", "--numbers", "24-26"});
    Ok(path, {"element", "assign"}, {"Wall", "--table", "h", "--numbers", "27"});
    // The name is given in small letters; the message answers with the name as it is stored.
    const CliRun removed = Ok(path, {"element", "remove"}, {"pier"});
    EXPECT_TRUE(removed.out.contains(QStringLiteral("removed element Pier"))) << removed.out.toStdString();
    const ProjectElements stored = StoredElements(path);
    // The stored list keeps the order in which the elements were added, also after one between
    // them is gone.
    ASSERT_EQ(stored.List.size(), 2u);
    EXPECT_EQ(stored.List[0].Name, QStringLiteral("Deck"));
    EXPECT_EQ(stored.List[1].Name, QStringLiteral("Wall"));
    // Index 0 is table H. Of the four rows assigned, 24 to 26 went with their element, and the one
    // of Wall remains.
    EXPECT_EQ(stored.Assigned[0].size(), 1);
    EXPECT_EQ(JsonOf(Ok(path, {"element", "list"}, {"--format", "json"})).array().size(), 2);

    const CliRun text = Ok(path, {"element", "list"}, {});
    // The readable list is compared as a whole. The renamed element shows its own requirement with
    // both deviations. Wall shows the kind "other", which it has by default, and the project's
    // requirement, whose minimum cover is not set.
    EXPECT_EQ(
        text.out.toStdString(),
        "Deck (slab); location: ось А, \"north\" span; own requirement: c_min 27.5 mm, c_nom 35 (−5 / +10) "
        "mm, log-normal distribution; rows: H 0, D 0, Scan 0\n"
        "Wall (other); the project's requirement: c_min not set, normal distribution; rows: H 1, D 0, Scan "
        "0\n");
}

// Each refused change must leave the project file as it was, to the byte. First come faults in
// names, values and row lists, then changes that would be valid but meet a project that another
// copy holds.
TEST_F(CliElements, RefusalsFailAndLeaveTheFileAsItWas)
{
    const QString path = Project();
    Ok(path, {"element", "add"}, {"Deck", "--cmin", "25"});
    Ok(path, {"element", "assign"}, {"Deck", "--table", "h", "--numbers", "1-3"});
    // Taken after the element and its rows are stored, so that a refused command would have
    // something to damage.
    const QByteArray before = kit::ReadAll(path);
    // Names count as equal without regard to case, so "deck" meets "Deck". Of the limits, 40
    // exceeds 35 − 5 = 30. A list of rows that finds nothing is a failure with 1, while a list
    // that cannot be read, such as "3-a" or "5-3", is a wrong command line with 2.
    const struct {
        QStringList args; // after the file
        // The words in front of the project's path, separated by a blank; they are split again
        // when the command line is put together.
        const char *command;
        int exit;
        const char *message;
    } cases[] = {
        {{QStringLiteral("deck")}, "element add", 1, "There is already an element of this name: Deck"},
        {{QStringLiteral("Slab ✓")},
         "element add",
         1,
         "The name holds characters the project file cannot store: ✓"},
        {{QStringLiteral("Slab"), QStringLiteral("--cmin"), QStringLiteral("40"), QStringLiteral("--cnom"),
          QStringLiteral("35"), QStringLiteral("--dev-minus"), QStringLiteral("5"),
          QStringLiteral("--dev-plus"), QStringLiteral("5")},
         "element add",
         1,
         "c_min must not exceed c_nom − Δc_minus: 40 > 35 − 5"},
        {{QStringLiteral("Slab"), QStringLiteral("--cmin"), QStringLiteral("-1")},
         "element add",
         1,
         "The values of the required cover cannot be negative."},
        {{QStringLiteral("Slab"), QStringLiteral("--location"), QStringLiteral("☂")},
         "element add",
         1,
         "cannot store: ☂"},
        {{QStringLiteral("Pier"), QStringLiteral("--cmin"), QStringLiteral("20")},
         "element set",
         1,
         "Pier: There is no such element."},
        {{QStringLiteral("Pier")}, "element remove", 1, "Pier: There is no such element."},
        {{QStringLiteral("Pier"), QStringLiteral("--table"), QStringLiteral("h"), QStringLiteral("--numbers"),
          QStringLiteral("4")},
         "element assign",
         1,
         "Pier: There is no such element."},
        {{QStringLiteral("Deck"), QStringLiteral("--table"), QStringLiteral("h"), QStringLiteral("--numbers"),
          QStringLiteral("28-40,99")},
         "element assign",
         1,
         "table H has no rows numbered 28-40,99"},
        {{QStringLiteral("Deck"), QStringLiteral("--table"), QStringLiteral("scan"), QStringLiteral("--from"),
          QStringLiteral("02.06.24 00:00:00"), QStringLiteral("--to"), QStringLiteral("02.06.24 23:59:59")},
         "element assign",
         1,
         "table Scan has no rows from 02.06.24 00:00:00 to 02.06.24 23:59:59"},
        {{QStringLiteral("--table"), QStringLiteral("d"), QStringLiteral("--numbers"), QStringLiteral("9"),
          QStringLiteral("--reason"), QStringLiteral("twice")},
         "exclude",
         1,
         "table D has no rows numbered 9"},
        {{QStringLiteral("--table"), QStringLiteral("h"), QStringLiteral("--numbers"), QStringLiteral("1"),
          QStringLiteral("--reason"), QStringLiteral("tie wire ☂")},
         "exclude",
         1,
         "cannot store: ☂"},
        {{QStringLiteral("--table"), QStringLiteral("h"), QStringLiteral("--numbers"), QStringLiteral("1"),
          QStringLiteral("--reason"), QString(201, QLatin1Char('x'))},
         "exclude",
         1,
         "The reason is longer than 200 characters."},
        {{QStringLiteral("Deck"), QStringLiteral("--location"), QStringLiteral("☂")},
         "element set",
         1,
         "The location holds characters the project file cannot store: ☂"},
        // A list that is no list is a wrong command line.
        {{QStringLiteral("Deck"), QStringLiteral("--table"), QStringLiteral("h"), QStringLiteral("--numbers"),
          QStringLiteral("3-a")},
         "element assign",
         2,
         "--numbers: Not a number or range of numbers: 3-a"},
        {{QStringLiteral("Deck"), QStringLiteral("--table"), QStringLiteral("h"), QStringLiteral("--numbers"),
          QStringLiteral("5-3")},
         "element assign",
         2,
         "--numbers: The range begins with the greater number: 5-3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((QString::fromLatin1(c.command) + QLatin1Char(' ') + c.args.join(QLatin1Char(' ')))
                         .toStdString());
        const CliRun r =
            RunCli(QString::fromLatin1(c.command).split(QLatin1Char(' ')) + QStringList{path} + c.args);
        EXPECT_EQ(r.exitCode, c.exit);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        // Compared after every case and not once at the end, so that the log names the command
        // that changed the file.
        EXPECT_EQ(kit::ReadAll(path), before);
    }
    // A refusal must also release the lock it may have taken.
    EXPECT_FALSE(QFileInfo::exists(ProjectLock::LockPathOf(path)));

    // A project another copy of the program holds is not changed.
    ProjectLock held;
    ASSERT_EQ(held.Take(path), ProjectLock::Result::Taken);
    // Each of these would succeed on a free project: the names exist or are new, and the rows are
    // there. The lock is thus the one reason left for the refusal.
    const QStringList changes[] = {
        {QStringLiteral("element"), QStringLiteral("add"), path, QStringLiteral("Pier")},
        {QStringLiteral("element"), QStringLiteral("set"), path, QStringLiteral("Deck"),
         QStringLiteral("--kind"), QStringLiteral("wall")},
        {QStringLiteral("element"), QStringLiteral("remove"), path, QStringLiteral("Deck")},
        {QStringLiteral("element"), QStringLiteral("assign"), path, QStringLiteral("--none"),
         QStringLiteral("--table"), QStringLiteral("h"), QStringLiteral("--numbers"), QStringLiteral("1")},
        {QStringLiteral("exclude"), path, QStringLiteral("--table"), QStringLiteral("h"),
         QStringLiteral("--numbers"), QStringLiteral("1"), QStringLiteral("--reason"),
         QStringLiteral("twice")},
    };
    for (const QStringList &args : changes) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const CliRun r = RunCli(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("is open in another copy of the program")))
            << r.err.toStdString();
        EXPECT_EQ(kit::ReadAll(path), before);
    }
    // Five refused commands later the lock still belongs to the test.
    EXPECT_TRUE(held.Holds(path));
    // Reading it is not refused.
    EXPECT_EQ(Run(path, {"element", "list"}, {}).exitCode, 0);
}

// Names, locations and reasons written into a file by hand with control characters in them reach
// a terminal escaped, in lists, statistics and refusals alike, and so do paths; JSON keeps them
// whole, escaped by the JSON encoder.
TEST_F(CliElements, ControlCharactersArePrintedEscapedAndKeptWholeInJson)
{
    const QString path = Path(QStringLiteral("control.expl"));
    // Two sound readings, both assigned to the first element below; the second is also excluded,
    // so that a reason appears in the statistics.
    const std::vector<ArchiveRecord> h = {Reading(RecordKind::H, 1, 30, 10, 1),
                                          Reading(RecordKind::H, 2, 31, 10, 2)};
    // The project's comments as text, in the form of an INI file. The tool would not be the way to
    // get such names in, so they are written by hand: an escape sequence that colours text, a tab,
    // a delete character, a bell, and a sequence that sets a window title. The value 1 of the
    // record keys is the number of the first element.
    const QByteArray comment = "[Elements]\r\n1.Name=Red\x1b[31mX\r\n1.Location=at\ttab\x7f\r\n"
                               "2.Name=Bell\x07\r\n[ElementH]\r\n" +
                               RecordCommentKeyOf(h[0]).toLatin1() + "=1\r\n" +
                               RecordCommentKeyOf(h[1]).toLatin1() + "=1\r\n[ExcludedH]\r\n" +
                               RecordCommentKeyOf(h[1]).toLatin1() + "=wet\x1b]0;title\x07\r\n";
    kit::WriteAll(path, kit::ProjectImage(comment, kit::Bytes(h), {}, {}));
    // Finds what a terminal could act on: characters below 0x20 other than the line end, the
    // delete character, and the range 0x80 to 0x9f. A tab counts too, so it has to come out as two
    // printable characters.
    const auto raw = [](const QString &text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) {
            return (c.unicode() < 0x20 && c != QLatin1Char('\n')) ||
                   (c.unicode() >= 0x7f && c.unicode() <= 0x9f);
        });
    };

    const CliRun list = Ok(path, {"element", "list"}, {});
    EXPECT_FALSE(raw(list.out)) << list.out.toStdString();
    EXPECT_TRUE(list.out.startsWith(QStringLiteral("Red\\x1b[31mX (other); location: at\\ttab\\x7f;")))
        << list.out.toStdString();
    EXPECT_TRUE(list.out.contains(QStringLiteral("\nBell\\x07 (other);"))) << list.out.toStdString();

    // The name is given with its real escape character and finds the element; just the printed
    // form is escaped.
    const CliRun stats = Ok(path, {"stats"}, {"--element", "Red\x1b[31mX"});
    EXPECT_FALSE(raw(stats.out)) << stats.out.toStdString();
    EXPECT_TRUE(stats.out.contains(QStringLiteral("Element: Red\\x1b[31mX\n"))) << stats.out.toStdString();
    EXPECT_TRUE(stats.out.contains(QStringLiteral("wet\\x1b]0;title\\x07\n"))) << stats.out.toStdString();

    // Refusals name what was given, escaped.
    const CliRun none = Run(path, {"element", "remove"}, {"No\x1b[2Jsuch\tone"});
    EXPECT_EQ(none.exitCode, 1);
    // The text the user gave comes back in the message, so it needs the same care as a text from
    // the file.
    EXPECT_FALSE(raw(none.err)) << none.err.toStdString();
    EXPECT_TRUE(none.err.contains(QStringLiteral("No\\x1b[2Jsuch\\tone: There is no such element.")))
        << none.err.toStdString();
    const CliRun missing = RunCli({QStringLiteral("info"), Path(QStringLiteral("gone\x1b[1m\n.expl"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(raw(missing.err)) << missing.err.toStdString();
    // The file name contains a line end, which the search for raw characters lets through. This
    // comparison makes sure that it is printed as a backslash and an n, and the message stays on
    // one line.
    EXPECT_TRUE(missing.err.contains(QStringLiteral("gone\\x1b[1m\\n.expl"))) << missing.err.toStdString();

    // JSON: no raw control character on the way, the names whole once parsed.
    const CliRun json = Ok(path, {"element", "list"}, {"--format", "json"});
    // JSON itself permits the delete character unescaped in a string, but the search counts it as
    // raw, so the tool has to write it as an escape as well.
    EXPECT_FALSE(raw(json.out)) << json.out.toStdString();
    const QJsonArray listed = JsonOf(json).array();
    ASSERT_EQ(listed.size(), 2);
    // After parsing, the name is the one in the file, character by character; the escaping belongs
    // to the printed form alone.
    EXPECT_EQ(listed[0][QStringLiteral("name")].toString(), QStringLiteral("Red\x1b[31mX"));
    EXPECT_EQ(listed[0][QStringLiteral("location")].toString(), QStringLiteral("at\ttab\x7f"));
}

// Values written by hand that the program cannot read are told by check (section, key, value),
// as are names over the length the program allows and names that differ only in case; a change
// of the elements keeps the unreadable lines; a name picks the element of exactly that name, and
// one that fits two only without regard to case is refused.
TEST_F(CliElements, HandWrittenValuesAreToldKeptAndNamesMatchedExactlyFirst)
{
    const QString path = Path(QStringLiteral("hand.expl"));
    const std::vector<ArchiveRecord> h = {Reading(RecordKind::H, 1, 30, 10, 1)};
    // Over a million characters, far beyond the 100 that a name may have. The warnings must not
    // print it at full length.
    const QByteArray longName = QByteArray("Long") + QByteArray(1 << 20, 'n');
    // Element 1 has a grid with six parts, which cannot be read, while element 2 has one with
    // seven, which can. Element 3 has an unknown kind and the long name. The assignment of the H
    // result gives a word where the number of an element belongs.
    const QByteArray comment =
        "[Elements]\r\n1.Name=Dup\r\n1.Grid=2,3,500,500,top-left,rows\r\n2.Name=DUP\r\n"
        "2.Grid=2,3,500,500,top-left,rows,x\r\n3.Name=" +
        longName + "\r\n3.Kind=girder\r\n[ElementH]\r\n" + RecordCommentKeyOf(h[0]).toLatin1() + "=one\r\n";
    kit::WriteAll(path, kit::ProjectImage(comment, kit::Bytes(h), {}, {}));

    const CliRun check = Ok(path, {"check"}, {});
    // The part of the long name that the warning shows: its first 100 characters.
    const QString cut = QString::fromLatin1(longName.left(ElementNameMaxLength));
    // One warning for each fault, five in all: grid, kind, assignment, long name, and two names
    // that differ only in case. A value that cannot be read is shown with its section, key and
    // text, so that it can be found in the file.
    for (const QString &told :
         {QStringLiteral("warning: [Elements] 1.Grid=2,3,500,500,top-left,rows: the value cannot be read"),
          QStringLiteral("warning: [Elements] 3.Kind=girder: the value cannot be read"),
          QStringLiteral("warning: [ElementH] %1=one: the value cannot be read")
              .arg(RecordCommentKeyOf(h[0])),
          QStringLiteral("warning: element \"%1\": the name is longer than 100 characters").arg(cut),
          QStringLiteral("warning: element names differ only in case: \"Dup\" and \"DUP\"")})
        EXPECT_TRUE(check.err.contains(told)) << told.toStdString() << "\n" << check.err.toStdString();
    // The number of warnings equals the number of texts looked for above, so nothing else was
    // found wrong. The project stays usable.
    EXPECT_TRUE(check.out.contains(QStringLiteral("usable; warnings: 5"))) << check.out.toStdString();

    // A new element: the unreadable lines stay as written.
    Ok(path, {"element", "add"}, {"New"});
    ProjectElements stored = StoredElements(path);
    // The three elements written by hand, faulty values or not, and the new one.
    ASSERT_EQ(stored.List.size(), 4u);
    {
        // Reads the comment text that the changed project holds, and not the parsed elements: it
        // has to show that the lines themselves have survived.
        NullProjectUi ui;
        ProjectStore store(ui);
        ASSERT_TRUE(store.OpenProject(path));
        const QByteArray text = kit::ReadAll(store.CommentPath());
        store.RemoveWorkFolder();
        // The lines are compared with their line ends. A program that wrote back just what it
        // understood would have dropped all three.
        for (const QByteArray &line :
             {QByteArray("1.Grid=2,3,500,500,top-left,rows\r\n"), QByteArray("3.Kind=girder\r\n"),
              RecordCommentKeyOf(h[0]).toLatin1() + "=one\r\n"})
            EXPECT_TRUE(text.contains(line)) << line.toStdString();
    }

    // "dup" fits both only without regard to case: refused, nothing changed.
    const QByteArray before = kit::ReadAll(path);
    const CliRun ambiguous = Run(path, {"element", "remove"}, {"dup"});
    EXPECT_EQ(ambiguous.exitCode, 1);
    // The message lists both names as they are stored, so that the user can copy the right one.
    EXPECT_TRUE(
        ambiguous.err.contains(QStringLiteral("dup: The name fits several elements that differ only in "
                                              "the case of letters; give it exactly: Dup, DUP")))
        << ambiguous.err.toStdString();
    EXPECT_EQ(kit::ReadAll(path), before);
    // The exact name picks its element, whichever comes first.
    const CliRun removed = Ok(path, {"element", "remove"}, {"DUP"});
    EXPECT_TRUE(removed.out.contains(QStringLiteral("removed element DUP"))) << removed.out.toStdString();
    stored = StoredElements(path);
    ASSERT_EQ(stored.List.size(), 3u);
    // The other of the two remains and keeps its number 1. Numbers are not given out anew after a
    // removal, as the rows refer to them.
    EXPECT_EQ(stored.List[0].Name, QStringLiteral("Dup"));
    EXPECT_EQ(stored.List[0].Id, 1);
    // With one left, a name in another case picks it.
    const CliRun set = Ok(path, {"element", "set"}, {"dUP", "--kind", "wall"});
    // The same kind of name was refused while two elements fitted it; now one does, and the
    // message shows its stored spelling.
    EXPECT_TRUE(set.out.contains(QStringLiteral("changed element Dup"))) << set.out.toStdString();
}

// Assigns rows by number, by range of time and to no element, and counts the rows of Deck after
// each step. The steps build on one another and have to stay in this order.
TEST_F(CliElements, AssignByNumbersOrTimeAndUnassign)
{
    const QString path = Project();
    Ok(path, {"element", "add"}, {"Deck"});
    Ok(path, {"element", "add"}, {"Pier"});
    // Each step gives the arguments, the line printed, a warning if there is one, and the rows
    // that Deck then has in the three tables.
    const struct {
        std::initializer_list<const char *> args; // after the file
        const char *out;
        const char *warning; // on standard error, or nullptr
        // For table H: 1 to 3, 5 and 22 make 5. The range of time takes 20 to 25, six rows, of
        // which 22 is there already, so 10. Rows 1 and 2 released leave 8, and row 3 moved to Pier
        // leaves 7.
        int h, d, scan;      // rows of Deck afterwards
    } steps[] = {
        {{"Deck", "--table", "h", "--numbers", "1-3,5, 22"},
         "table H: 5 row(s) assigned to Deck",
         nullptr,
         5,
         0,
         0},
        // Every record of a number: D holds two numbered 2.
        {{"Deck", "--table", "d", "--numbers", "2,7"},
         "table D: 2 row(s) assigned to Deck",
         "warning: table D has no rows numbered 7",
         5,
         2,
         0},
        {{"deck", "--table", "scan", "--numbers", "8"},
         "table Scan: 1 row(s) assigned to Deck",
         nullptr,
         5,
         2,
         1},
        // 10:20:00 to 11:01:00, both ends included: H 20-23 and 24-25.
        {{"Deck", "--table", "h", "--from", "01.06.24 10:20:00", "--to", "01.06.24 11:01:00"},
         "table H: 6 row(s) assigned to Deck",
         nullptr,
         10,
         2,
         1},
        {{"--none", "--table", "h", "--numbers", "1-2"},
         "table H: 2 row(s) without element now",
         nullptr,
         8,
         2,
         1},
        // Into another element: out of this one.
        {{"Pier", "--table", "h", "--numbers", "3"}, "table H: 1 row(s) assigned to Pier", nullptr, 7, 2, 1},
    };
    for (const auto &s : steps) {
        // The command has to succeed even where some of the numbers do not exist; it then warns
        // about those and assigns the others.
        const CliRun r = Ok(path, {"element", "assign"}, s.args);
        SCOPED_TRACE(s.out);
        EXPECT_EQ(r.out.trimmed().toStdString(), s.out);
        if (s.warning)
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(s.warning))) << r.err.toStdString();
        else
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        // Deck is looked at after every step, also after the one that names Pier: a row belongs to
        // one element at most, so giving it to another takes it away here.
        const QJsonObject counts = Listed(path)[QStringLiteral("Deck")][QStringLiteral("counts")].toObject();
        EXPECT_EQ(counts[QStringLiteral("h")].toInt(), s.h);
        EXPECT_EQ(counts[QStringLiteral("d")].toInt(), s.d);
        EXPECT_EQ(counts[QStringLiteral("scan")].toInt(), s.scan);
    }
    // The assignments are stored under the records' keys, as the program keeps them.
    const ProjectElements stored = StoredElements(path);
    // Points into the list of the stored elements, which has to live as long as the pointer is
    // used. The comparisons below are by address and so ask for the same element, not for one with
    // an equal name.
    const Element *deck = stored.FindByName(QStringLiteral("Deck"));
    ASSERT_TRUE(deck);
    // A scan is assigned under the key of its first point, so that record is built again here to
    // get the key.
    EXPECT_EQ(stored.ElementOf(CommentBox::Scan, RecordCommentKeyOf(kit::Scan(8, 2, 11)[0])), deck);
    EXPECT_EQ(stored.ElementOf(CommentBox::H, RecordCommentKeyOf(Reading(RecordKind::H, 5, 30, 10, 5))),
              deck);
    // Row 1 was assigned in the first step and released in the fifth, and must not be found under
    // any element.
    EXPECT_EQ(stored.ElementOf(CommentBox::H, RecordCommentKeyOf(Reading(RecordKind::H, 1, 22, 10, 1))),
              nullptr);

    // The export names each row's element: the two rows numbered 2 of table D.
    const QStringList lines = Ok(path, {"export"}, {"--table", "d"}).out.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6); // header, four rows, and the empty text after the last line end
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(",Element,Excluded"))) << lines[0].toStdString();
    // Rows 2 and 3 of the table are the two records numbered 2. The line of an assigned row ends
    // with the name and a comma, because the column behind it, for exclusions, is empty.
    const bool deckRows[] = {false, true, true, false};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lines[i + 1].endsWith(QStringLiteral(",Deck,")), deckRows[i]) << lines[i + 1].toStdString();
}

// Requirements given to 0.1 mm are checked as given: c_min 20.6 at 24.9 − 4.3 is sound, though
// 24.9 − 4.3 is 20.599999999999998 in binary. One kept in a file with c_min above c_nom − Δc_minus
// (edited by hand, or by an older version) is judged as it stands, and check and stats say so.
TEST_F(CliElements, RequirementsAtTheirLimitsAndFaultyOnesFromAFile)
{
    // Two requirements that differ by 0.1 mm on either side of the limit 24.9 − 4.3 = 20.6: the
    // first is accepted, the second refused. A plain comparison of binary numbers would refuse the
    // first as well.
    const QString path = Project();
    Ok(path, {"element", "add"},
       {"Pier", "--cmin", "20.6", "--cnom", "24.9", "--dev-minus", "4.3", "--dev-plus", "2"});
    const CliRun refused =
        Run(path, {"element", "add"},
            {"Pier 2", "--cmin", "20.7", "--cnom", "24.9", "--dev-minus", "4.3", "--dev-plus", "2"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(
        refused.err.contains(QStringLiteral("c_min must not exceed c_nom − Δc_minus: 20.7 > 24.9 − 4.3")))
        << refused.err.toStdString();

    const QString faulty = Path(QStringLiteral("faulty.expl"));
    // The tool refuses such values, so they are written by hand: for the project 31 against 30 − 5
    // = 25, for Deck 26 against 24.9 − 4.3 = 20.6. Three H results give the statistics something
    // to work on.
    kit::WriteAll(faulty, kit::ProjectImage("[Acceptance]\r\nCMin=31\r\nCNom=30\r\nDeviation=5\r\n"
                                            "[Elements]\r\n1.Name=Deck\r\n1.Fit=Normal\r\n1.CMin=26\r\n"
                                            "1.CNom=24.9\r\n1.DevMinus=4.3\r\n1.DevPlus=4.3\r\n",
                                            kit::Bytes(kit::Records(RecordKind::H, 1, 3)), {}, {}));
    const CliRun check = RunCli({QStringLiteral("check"), faulty});
    // Inconsistent limits are warned about and do not make the file faulty.
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    EXPECT_TRUE(check.err.contains(QStringLiteral(
        "warning: the project's required cover: c_min must not exceed c_nom − deviation: 31 > 30 − 5")))
        << check.err.toStdString();
    EXPECT_TRUE(
        check.err.contains(QStringLiteral("warning: the requirement of element \"Deck\": c_min must not "
                                          "exceed c_nom − Δc_minus: 26 > 24.9 − 4.3")))
        << check.err.toStdString();
    // One warning for the project's requirement and one for that of the element.
    EXPECT_TRUE(check.out.contains(QStringLiteral("usable; warnings: 2"))) << check.out.toStdString();
    // The sound project has nothing to say of its requirements.
    const CliRun sound = RunCli({QStringLiteral("check"), path});
    EXPECT_FALSE(sound.err.contains(QStringLiteral("requirement"))) << sound.err.toStdString();

    // The whole table is judged by the project's requirement, so the line names 31 > 30 − 5 and
    // not the values of Deck. The statistics are still worked out.
    const CliRun stats = Ok(faulty, {"stats"}, {"--table", "h"});
    EXPECT_TRUE(stats.out.contains(QStringLiteral("Requirement inconsistent: c_min must not exceed c_nom − "
                                                  "Δc_minus: 31 > 30 − 5\n")))
        << stats.out.toStdString();
}

// Checks the statistics against the values worked out by hand above, in JSON and as text, in both
// languages and for several elements at once. Later the fit and the excluded reading are changed,
// and the verdict has to follow each change.
TEST_F(CliElements, StatsOnAHandComputedSample)
{
    const QString path = Project();
    Ok(path, {"element", "add"},
       {"Deck", "--cmin", "25", "--cnom", "35", "--dev-minus", "5", "--dev-plus", "5"});
    Ok(path, {"element", "add"}, {"Pier", "--kind", "column", "--cmin", "40"});
    Ok(path, {"element", "add"}, {"Wall"});
    // Row 23 is assigned like the others and left out by the next command but one, so that Deck
    // has 23 rows and 22 readings that count.
    Ok(path, {"element", "assign"}, {"Deck", "--table", "h", "--numbers", "1-23"});
    Ok(path, {"element", "assign"}, {"Pier", "--table", "h", "--numbers", "24-26"});
    // H 23, the cover 0, is a reading on a tie wire.
    const CliRun excluded =
        Ok(path, {"exclude"}, {"--table", "h", "--numbers", "23", "--reason", "tie  wire"});
    EXPECT_EQ(excluded.out.trimmed().toStdString(), "table H: 1 row(s) left out of the evaluation");
    // The reason was given with two blanks between its words and is stored with one.
    EXPECT_EQ(StoredElements(path).ExclusionOf(CommentBox::H,
                                               RecordCommentKeyOf(Reading(RecordKind::H, 23, 0, 10, 23))),
              QStringLiteral("tie wire"));

    const CliRun deckRun = Ok(path, {"stats"}, {"--table", "h", "--element", "deck", "--format", "json"});
    const QJsonObject deck = JsonOf(deckRun).object();
    // The full set of keys, in an order that suits the reader. There is no "verdict_reason" here;
    // it comes in addition when a verdict needs one.
    const QStringList keys{
        "n",          "min",           "max",           "mean",          "sd",
        "cv",         "median",        "q05_empirical", "q10_empirical", "q05_normal",
        "q10_normal", "q05_lognormal", "q10_lognormal", "c_min",         "c_nom",
        "dev_minus",  "dev_plus",      "below_c_min",   "outside_band",  "verdict",
        "margin_mm",  "basis",         "tables",        "excluded",      "excluded_readings"};
    QStringList sorted = keys;
    sorted.sort();
    // The keys of a JSON object come sorted, so the list is sorted for the comparison. A key too
    // many fails as much as one that is lacking.
    EXPECT_EQ(deck.keys(), sorted);
    // The sum of the squared deviations is 678 over 22 readings, divided by 21 for a sample.
    const double sd = std::sqrt(678.0 / 21);
    // Counting goes by the limits: 22 alone lies below 25, and 22 and 26 lie outside 35 − 5 to 35
    // + 5. The margin is the fitted 5 % quantile less the minimum cover, 24.653 − 25, and so
    // negative.
    const struct {
        const char *key;
        double value;
    } values[] = {
        {"n", 22},
        {"min", 22},
        {"max", 40},
        {"mean", 34},
        {"sd", sd},
        {"cv", sd / 34},
        {"median", 32.5},
        {"q05_empirical", 26.2},
        {"q10_empirical", 30},
        {"q05_normal", 34 - 1.645 * sd},
        {"q10_normal", 34 - 1.2816 * sd},
        {"q05_lognormal", 25.170766396},
        {"q10_lognormal", 26.816022325},
        {"c_min", 25},
        {"c_nom", 35},
        {"dev_minus", 5},
        {"dev_plus", 5},
        {"below_c_min", 1},  // 22
        {"outside_band", 2}, // 22 and 26 lie outside 30 to 40
        {"margin_mm", 34 - 1.645 * sd - 25},
    };
    for (const auto &v : values) {
        SCOPED_TRACE(v.key);
        // Asks for a number first, since a null or absent value turned into a double gives 0 and
        // could pass near a small expected value.
        ASSERT_TRUE(deck[QLatin1String(v.key)].isDouble());
        // Unrounded: the hand-computed log-normal values are given to 9 decimals.
        EXPECT_NEAR(deck[QLatin1String(v.key)].toDouble(), v.value, 1e-8);
    }
    EXPECT_EQ(deck[QStringLiteral("verdict")].toString(), QStringLiteral("not_met"));
    EXPECT_EQ(deck[QStringLiteral("basis")].toString(), QStringLiteral("quantile"));
    // The margin once more as a plain number, independent of the formula used in the table above.
    EXPECT_NEAR(deck[QStringLiteral("margin_mm")].toDouble(), -0.346975447, 1e-8);

    const CliRun deckText = Ok(path, {"stats"}, {"--table", "h", "--element", "Deck"});
    // Printed with the digits that make it true: 34 − 1.645·5.682 = 24.653 (with 5.68 it would be 24.656).
    EXPECT_TRUE(
        deckText.out.contains(QStringLiteral("Evaluation: 5 % quantile = mean − 1.645·s = 34.000 − "
                                             "1.645·5.682 = 24.65 mm < c_min 25 mm: not met, short by "
                                             "0.35 mm\n")))
        << deckText.out.toStdString();
    EXPECT_TRUE(deckText.out.startsWith(QStringLiteral("Element: Deck\nCount: 22\n")))
        << deckText.out.toStdString();
    // One reading of 22 is 4.5 %.
    EXPECT_TRUE(deckText.out.contains(QStringLiteral("Below c_min: 1 (4.5 %)\n")))
        << deckText.out.toStdString();
    // The language of the messages decides the decimal point, whatever the locale says of numbers:
    // Russian messages with the C locale's numbers write commas, English ones with Russian numbers
    // points. (A date or a version has no place in this text to carry a point.)
    const struct {
        std::uint8_t lang;
        // The locale for the messages, the locale for numbers, the mean and standard deviation as
        // they must be printed, and a pattern for a number with the wrong decimal sign.
        const char *messages, *numbers, *mean, *sd, *wrong;
    } languages[] = {
        {LangRus, "ru_RU.UTF-8", "C.UTF-8", "34,00", "5,68", "\\d\\.\\d"},
        {LangEng, "en_US.UTF-8", "ru_RU.UTF-8", "34.00", "5.68", "\\d,\\d"},
    };
    for (const auto &l : languages) {
        SCOPED_TRACE(l.messages);
        QProcessEnvironment env;
        // Empty, to take back the value RunCli sets; LC_ALL would otherwise override the separate
        // settings for messages and numbers below.
        env.insert(QStringLiteral("LC_ALL"), QString());
        env.insert(QStringLiteral("LC_MESSAGES"), QString::fromLatin1(l.messages));
        env.insert(QStringLiteral("LC_NUMERIC"), QString::fromLatin1(l.numbers));
        // LANG names the language of the numbers, not that of the messages, so that the two
        // settings really pull in different directions.
        env.insert(QStringLiteral("LANG"), QString::fromLatin1(l.numbers));
        const CliRun text = RunCli({QStringLiteral("stats"), path, QStringLiteral("--table"),
                                    QStringLiteral("h"), QStringLiteral("--element"), QStringLiteral("Deck")},
                                   env);
        ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
        EXPECT_EQ(Field(text.out, StatsText::Mean.Text(l.lang)), QString::fromLatin1(l.mean));
        EXPECT_EQ(Field(text.out, StatsText::StdDev.Text(l.lang)), QString::fromLatin1(l.sd));
        // Looks through the whole output for a digit, the wrong sign and a digit, so a single
        // number formatted in another way is enough to fail.
        EXPECT_FALSE(text.out.contains(QRegularExpression(QString::fromLatin1(l.wrong))))
            << text.out.toStdString();
        // JSON has a point in any language.
        const CliRun json = RunCli({QStringLiteral("stats"), path, QStringLiteral("--table"),
                                    QStringLiteral("h"), QStringLiteral("--element"), QStringLiteral("Deck"),
                                    QStringLiteral("--format"), QStringLiteral("json")},
                                   env);
        EXPECT_NEAR(JsonOf(json).object()[QStringLiteral("sd")].toDouble(), std::sqrt(678.0 / 21), 1e-9);
    }

    // Each element in the list's order.
    const QJsonArray all =
        JsonOf(Ok(path, {"stats"}, {"--table", "h", "--elements", "--format", "json"})).array();
    ASSERT_EQ(all.size(), 3);
    QJsonObject deckInList = all[0].toObject();
    // The entry in the list has the element's name in addition. Taking it out checks it and leaves
    // an object that must equal the one printed for Deck alone.
    EXPECT_EQ(deckInList.take(QStringLiteral("element")).toString(), QStringLiteral("Deck"));
    EXPECT_EQ(deckInList, deck);
    const QJsonObject pier = all[1].toObject();
    EXPECT_EQ(pier[QStringLiteral("element")].toString(), QStringLiteral("Pier"));
    // Three readings, 50, 52 and 54, are too few for a verdict by quantile. The basis is then the
    // readings themselves, and no margin is given.
    EXPECT_EQ(pier[QStringLiteral("n")].toInt(), 3);
    EXPECT_EQ(pier[QStringLiteral("mean")].toDouble(), 52);
    EXPECT_EQ(pier[QStringLiteral("verdict")].toString(), QStringLiteral("too_few"));
    EXPECT_EQ(pier[QStringLiteral("basis")].toString(), QStringLiteral("readings"));
    EXPECT_TRUE(pier[QStringLiteral("margin_mm")].isNull());
    // Pier has no nominal cover, so there is no band to lie outside of; null says so, where 0
    // would claim that all readings are inside.
    EXPECT_TRUE(pier[QStringLiteral("outside_band")].isNull());
    const QJsonObject wall = all[2].toObject();
    EXPECT_EQ(wall[QStringLiteral("element")].toString(), QStringLiteral("Wall"));
    // An element without rows still appears in the list with a count of 0. Every figure that would
    // need a reading or a requirement is null.
    EXPECT_EQ(wall[QStringLiteral("n")].toInt(), 0);
    for (const char *key : {"mean", "sd", "min", "q05_normal", "c_min", "below_c_min", "margin_mm"})
        EXPECT_TRUE(wall[QLatin1String(key)].isNull()) << key;
    EXPECT_EQ(wall[QStringLiteral("verdict")].toString(), QStringLiteral("not_set"));
    EXPECT_TRUE(wall[QStringLiteral("basis")].isNull());

    // The whole table: every reading but the excluded one, against the project's requirement.
    const QJsonObject table = JsonOf(Ok(path, {"stats"}, {"--table", "h", "--format", "json"})).object();
    // The table has 27 results and one of them is excluded. Rows count here whether or not they
    // belong to an element, as the maximum of 60 from the unassigned H 27 shows.
    EXPECT_EQ(table[QStringLiteral("n")].toInt(), 26);
    EXPECT_EQ(table[QStringLiteral("max")].toDouble(), 60);
    EXPECT_TRUE(table[QStringLiteral("c_min")].isNull());
    EXPECT_EQ(table[QStringLiteral("verdict")].toString(), QStringLiteral("not_set"));

    // Log-normal: met by the fitted quantile; with the reading of 0 mm back in, no fit is possible.
    Ok(path, {"element", "set"}, {"Deck", "--fit", "lognormal"});
    const QJsonObject met =
        JsonOf(Ok(path, {"stats"}, {"--table", "h", "--element", "Deck", "--format", "json"})).object();
    // The same 22 readings fail with the normal fit and pass with the log-normal one: its 5 %
    // quantile is 25.171, which is 0.171 above the limit of 25.
    EXPECT_EQ(met[QStringLiteral("verdict")].toString(), QStringLiteral("met"));
    EXPECT_NEAR(met[QStringLiteral("margin_mm")].toDouble(), 0.170766396, 1e-8);
    // The reason appears when a verdict could not be based on the chosen fit; here the fit was
    // possible.
    EXPECT_FALSE(met.contains(QStringLiteral("verdict_reason")));
    const CliRun included = Ok(path, {"exclude"}, {"--table", "h", "--numbers", "23", "--include"});
    EXPECT_EQ(included.out.trimmed().toStdString(), "table H: 1 row(s) count in the evaluation again");
    const QJsonObject noFit =
        JsonOf(Ok(path, {"stats"}, {"--table", "h", "--element", "Deck", "--format", "json"})).object();
    // The reading of 0 counts again, so there are 23. No logarithm exists for it, hence no
    // log-normal quantile and no margin, and the verdict is "not met" with the reason given beside
    // it.
    EXPECT_EQ(noFit[QStringLiteral("n")].toInt(), 23);
    EXPECT_TRUE(noFit[QStringLiteral("q05_lognormal")].isNull());
    EXPECT_EQ(noFit[QStringLiteral("verdict")].toString(), QStringLiteral("not_met"));
    EXPECT_EQ(noFit[QStringLiteral("verdict_reason")].toString(), QStringLiteral("lognormal_fit_impossible"));
    EXPECT_TRUE(noFit[QStringLiteral("margin_mm")].isNull());
}

// An element judged as the survey report judges it: on its readings of tables H and D together,
// with what was left out counted, listed in the statistics and carried by the exports.
TEST_F(CliElements, StatsOfAnElementPoolsItsHAndDReadingsAndTellsWhatWasExcluded)
{
    // Pier: H 1-4 (30, 34, 20, 38), D 1-2 (36, 32); H 3 excluded. D 3 (50) belongs to no element.
    const QString path = Path(QStringLiteral("pooled.expl"));
    // The covers are chosen so that both tables and their pool have the mean 34. What tells the
    // cases apart is the count and the standard deviation.
    const std::vector<ArchiveRecord> h = {
        Reading(RecordKind::H, 1, 30, 9, 1), Reading(RecordKind::H, 2, 34, 9, 2),
        Reading(RecordKind::H, 3, 20, 9, 3), Reading(RecordKind::H, 4, 38, 9, 4)};
    const std::vector<ArchiveRecord> d = {Reading(RecordKind::D, 1, 36, 10, 1),
                                          Reading(RecordKind::D, 2, 32, 10, 2),
                                          Reading(RecordKind::D, 3, 50, 10, 3)};
    kit::WriteAll(path, kit::ProjectImage({}, kit::Bytes(h), kit::Bytes(d), QByteArray()));
    Ok(path, {"element", "add"}, {"Pier", "--kind", "column", "--cmin", "25"});
    Ok(path, {"element", "assign"}, {"Pier", "--table", "h", "--numbers", "1-4"});
    Ok(path, {"element", "assign"}, {"Pier", "--table", "d", "--numbers", "1-2"});
    // The excluded cover of 20 is also the one below the minimum of 25. If it slipped back in, the
    // count and the mean would both change.
    Ok(path, {"exclude"}, {"--table", "h", "--numbers", "3", "--reason", "tie wire"});

    // By hand: pooled 30, 34, 38, 36, 32: n 5, mean 34, squared deviations 16 + 0 + 16 + 4 + 4 = 40,
    // sd sqrt(40 / 4); table H alone 30, 34, 38: n 3, mean 34, sd 4; table D alone: n 2, mean 34.
    const QJsonObject excludedH{{QStringLiteral("table"), QStringLiteral("h")},
                                {QStringLiteral("number"), 3},
                                {QStringLiteral("cover"), 20},
                                {QStringLiteral("reason"), QStringLiteral("tie wire")}};
    // Without a table the readings of H and D are pooled. With one, just that table counts: D
    // alone has 36 and 32, squared deviations 4 + 4 and the standard deviation sqrt(8 / 1). The
    // exclusion is listed where table H takes part and not for D.
    const struct {
        std::initializer_list<const char *> args;
        int n;
        double sd;
        QStringList tables;
        QJsonArray excluded;
    } cases[] = {
        {{"--element", "pier", "--format", "json"}, 5, std::sqrt(10.0), {"h", "d"}, {excludedH}},
        {{"--table", "h", "--element", "Pier", "--format", "json"}, 3, 4, {"h"}, {excludedH}},
        {{"--table", "d", "--element", "Pier", "--format", "json"}, 2, std::sqrt(8.0), {"d"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        const QJsonObject o = JsonOf(Ok(path, {"stats"}, c.args)).object();
        EXPECT_EQ(o[QStringLiteral("n")].toInt(), c.n);
        EXPECT_NEAR(o[QStringLiteral("mean")].toDouble(), 34, 1e-9);
        EXPECT_NEAR(o[QStringLiteral("sd")].toDouble(), c.sd, 1e-9);
        EXPECT_EQ(o[QStringLiteral("tables")].toVariant().toStringList(), c.tables);
        EXPECT_EQ(o[QStringLiteral("excluded")].toInt(), c.excluded.size());
        // Compared as a whole array, so the table, number, cover and reason of each excluded
        // reading must agree, and nothing may be listed in addition.
        EXPECT_EQ(o[QStringLiteral("excluded_readings")].toArray(), c.excluded);
    }
    // --elements without a table pools alike; the whole table still needs --table.
    const QJsonArray each = JsonOf(Ok(path, {"stats"}, {"--elements", "--format", "json"})).array();
    // Pier is the only element. D 3, which belongs to none, makes no entry of its own.
    ASSERT_EQ(each.size(), 1);
    EXPECT_EQ(each[0][QStringLiteral("n")].toInt(), 5);
    const QJsonObject tableH = JsonOf(Ok(path, {"stats"}, {"--table", "h", "--format", "json"})).object();
    // Four H results less the excluded one. They all belong to Pier, so the list of exclusions is
    // the same as for the element.
    EXPECT_EQ(tableH[QStringLiteral("n")].toInt(), 3);
    EXPECT_EQ(tableH[QStringLiteral("excluded_readings")].toArray(), QJsonArray{excludedH});
    // Without an element and without a table it is not clear what to evaluate: a wrong command
    // line.
    EXPECT_EQ(Run(path, {"stats"}, {"--format", "json"}).exitCode, 2);
    const CliRun text = Ok(path, {"stats"}, {"--element", "Pier"});
    // The text names the tables behind the figures and lists each excluded reading with its table,
    // its number in at least two digits, its cover and the reason.
    EXPECT_TRUE(
        text.out.contains(QStringLiteral("Readings of tables H and D\nExcluded from the evaluation: 1\n"
                                         "  H 03: 20.0 mm, tie wire\n")))
        << text.out.toStdString();

    // The element list counts the excluded rows and gives the grid.
    QJsonObject pier = Listed(path)[QStringLiteral("Pier")];
    EXPECT_EQ(pier[QStringLiteral("excluded")].toObject(),
              (QJsonObject{{QStringLiteral("h"), 1}, {QStringLiteral("d"), 0}, {QStringLiteral("scan"), 0}}));
    // No grid has been set yet; null stands for that, and the next command sets one.
    EXPECT_TRUE(pier[QStringLiteral("grid")].isNull());
    Ok(path, {"grid"},
       {"Pier", "--rows", "2", "--cols", "2", "--dx", "500", "--dy", "250", "--path", "serpentine"});
    pier = Listed(path)[QStringLiteral("Pier")];
    // The grid is printed in the form in which it is stored: rows, columns, spacing across and
    // down, origin, path and direction. Origin and direction were not given and show their
    // defaults.
    EXPECT_EQ(pier[QStringLiteral("grid")].toString(), QStringLiteral("2,2,500,250,top-left,serpentine,x"));

    // CSV and XLSX carry the reason in the last column.
    const QStringList lines = Ok(path, {"export"}, {"--table", "h"}).out.split(QStringLiteral("\r\n"));
    // A header, four rows and the empty text behind the last line end.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(",Element,Excluded"))) << lines[0].toStdString();
    // Row 3 alone carries the reason; the others end with an empty last field behind the element's
    // name.
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(lines[i].endsWith(i == 3 ? QStringLiteral(",Pier,tie wire") : QStringLiteral(",Pier,")))
            << lines[i].toStdString();
    const QString book = Path(QStringLiteral("pooled.xlsx"));
    Ok(path, {"export"}, {"--table", "h", "--format", "xlsx", "--out", book.toUtf8().constData()});
    QProcess unzip;
    // A workbook keeps the texts of its cells in a part of their own, xl/sharedStrings.xml, so the
    // header and the reason are looked for there and not in the sheet.
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-p"), book, QStringLiteral("xl/sharedStrings.xml")});
    ASSERT_TRUE(unzip.waitForFinished(Generous));
    const QString strings = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(strings.contains(QStringLiteral(">Excluded<"))) << strings.toStdString();
    EXPECT_TRUE(strings.contains(QStringLiteral(">tie wire<"))) << strings.toStdString();
}

// The survey command changes just the details it is given and prints them when it is given none.
// Dates and texts it cannot keep are refused, and the file stays as it was.
TEST_F(CliElements, SurveySetsWhatIsGivenPrintsJsonAndRefusesWhatCannotBeKept)
{
    const QString path = Project();
    // Without options the command only prints, as JSON. In a fresh project every detail is null.
    const QJsonObject fresh = JsonOf(Ok(path, {"survey"}, {})).object();
    for (const char *key : {"client", "object", "from", "to", "operator", "remarks"})
        EXPECT_TRUE(fresh[QLatin1String(key)].isNull()) << key;
    EXPECT_TRUE(fresh[QStringLiteral("instrument")][QStringLiteral("version")].isNull());

    // Sets several details at once, among them a text of two lines and one in Cyrillic letters,
    // which must survive both the command line and the project file.
    Ok(path, {"survey"},
       {"--client", "Город", "--object", "Bridge 4", "--from", "2024-06-01", "--to", "2024-06-03",
        "--remarks", "first\nsecond", "--checked-by", "Ivanova"});
    // Another call changes only what it is given; an empty date goes back to the readings' dates.
    Ok(path, {"survey"}, {"--operator", "Petrov", "--to", "", "--remarks", "line one\nline two"});
    const QJsonObject set = JsonOf(Ok(path, {"survey"}, {})).object();
    EXPECT_EQ(set[QStringLiteral("client")].toString(), QStringLiteral("Город"));
    EXPECT_EQ(set[QStringLiteral("object")].toString(), QStringLiteral("Bridge 4"));
    EXPECT_EQ(set[QStringLiteral("from")].toString(), QStringLiteral("2024-06-01"));
    // The empty date has removed the one set before. The first date and the client were not named
    // in the second call and are unchanged.
    EXPECT_TRUE(set[QStringLiteral("to")].isNull());
    EXPECT_EQ(set[QStringLiteral("operator")].toString(), QStringLiteral("Petrov"));
    EXPECT_EQ(set[QStringLiteral("checked_by")].toString(), QStringLiteral("Ivanova"));
    EXPECT_EQ(set[QStringLiteral("remarks")].toString(), QStringLiteral("line one\nline two"));
    // The project is still sound and keeps its readings.
    EXPECT_EQ(RunCli({QStringLiteral("check"), path}).exitCode, 0);

    const QByteArray before = kit::ReadAll(path);
    // A date in the wrong form or outside the permitted years is a fault of the command line and
    // gives 2. A last date before the stored first date, a text that is too long and a character
    // that cannot be kept give 1.
    const struct {
        QStringList args;
        int exit;
        const char *message;
    } cases[] = {
        {{QStringLiteral("--to"), QStringLiteral("2024-05-31")}, 1, "later than its last date"},
        {{QStringLiteral("--client"), QString(201, QLatin1Char('x'))}, 1, "longer than 200 characters"},
        {{QStringLiteral("--location"), QStringLiteral("Hall ✓")}, 1, "cannot keep: ✓"},
        {{QStringLiteral("--from"), QStringLiteral("1.6.2024")}, 2, "--from needs a date as yyyy-mm-dd"},
        {{QStringLiteral("--from"), QStringLiteral("-0001-01-01")},
         2,
         "--from needs a date from 1900-01-01 to 2100-12-31"},
        {{QStringLiteral("--to"), QStringLiteral("2101-01-01")},
         2,
         "--to needs a date from 1900-01-01 to 2100-12-31"},
        {{QStringLiteral("--from"), QStringLiteral("1899-12-31")},
         2,
         "--from needs a date from 1900-01-01 to 2100-12-31"},
        {{QStringLiteral("--order")}, 2, "--order needs a value"},
    };
    for (const auto &c : cases) {
        const CliRun r = RunCli(QStringList{QStringLiteral("survey"), path} + c.args);
        EXPECT_EQ(r.exitCode, c.exit) << c.message;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        // One refused option must not let a part of the change through, so the bytes are compared
        // after every case.
        EXPECT_EQ(kit::ReadAll(path), before) << c.message;
    }
}

// Keeps the tool usable on a machine without a display: it must not be linked with the widgets,
// and a command such as info must not start the graphical part of Qt.
TEST_F(Cli, LoadsNoWidgetsAndStartsNoGuiButForTheReport)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QString::fromUtf8(ZARNEX_CLI)});
    ASSERT_TRUE(ldd.waitForFinished(Generous));
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    // Makes sure that ldd really listed the libraries. If it failed, its empty output would pass
    // the checks below for absence.
    ASSERT_TRUE(libraries.contains(QStringLiteral("libQt6Core"))) << libraries.toStdString();
    for (const char *gui : {"libQt6Widgets", "libQt6PrintSupport"})
        EXPECT_FALSE(libraries.contains(QString::fromLatin1(gui))) << gui;
    // A platform that cannot start (no display) would end any command that made a Qt Gui
    // application: the commands other than report make none.
    QProcessEnvironment noDisplay;
    // The xcb platform needs an X server, and the display number is one on which none is expected.
    // A command that started a graphical application would end here with an error.
    noDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    noDisplay.insert(QStringLiteral("DISPLAY"), QStringLiteral(":98765"));
    const CliRun info = RunCli({QStringLiteral("info"), Fixture()}, noDisplay);
    EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
}

// The text of a PDF as pdftotext gives it, empty when it cannot be read.
QString PdfText(const QString &pdf)
{
    // Needs the pdftotext program. The option keeps the words of a line together as they stand on
    // the page, which the texts looked for rely on. A failure gives an empty text, and the tests
    // that look for words in it then fail.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(Generous) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Gives the summary of pdfinfo, or with an option such as "-meta" another part of what it can
// tell. The result is empty when the program fails, so that the tests looking for a value in it
// fail too.
QString PdfInfo(const QString &pdf, const QString &option = {})
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), option.isEmpty() ? QStringList{pdf} : QStringList{option, pdf});
    if (!p.waitForFinished(Generous) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Adds a surveyed project with a company block and an environment in which the report finds both.
// Surveyed has to run before Report, since it fills the environment that Report passes on.
class CliReport : public CliElements
{
protected:
    // Deck: H 1-22 (the hand-computed sample; its fitted 5 % quantile 24.65 mm is short of c_min
    // 25 by 0.35 mm) and H 23, left out; Pier: H 24-26, too few; H 27 without element. The
    // survey's details and a company block (with the logo given) in the settings of the data
    // folder the report reads them from.
    QString Surveyed(const QString &logo)
    {
        const QString path = Project();
        // Deck has a requirement its readings just fail, Pier too few readings for a verdict, and
        // H 27 stays without element: together they bring out the different lines of the report's
        // summary.
        Ok(path, {"element", "add"},
           {"Deck", "--cmin", "25", "--cnom", "35", "--dev-minus", "5", "--dev-plus", "5"});
        Ok(path, {"element", "add"}, {"Pier", "--kind", "column", "--cmin", "40"});
        Ok(path, {"element", "assign"}, {"Deck", "--table", "h", "--numbers", "1-23"});
        Ok(path, {"element", "assign"}, {"Pier", "--table", "h", "--numbers", "24-26"});
        Ok(path, {"exclude"}, {"--table", "h", "--numbers", "23", "--reason", "tie wire"});
        {
            NullProjectUi ui;
            ProjectStore store(ui, DiskFileIo(), dir.path());
            EXPECT_TRUE(store.OpenProject(path));
            // The survey's details go into the comment file of an open store and reach the project
            // file with the save below; the block then closes the store before the tool opens the
            // project.
            SurveyDetails d;
            d.Client = QStringLiteral("Acme Roads");
            d.Object = QStringLiteral("Bridge 7");
            d.Location = QStringLiteral("Kazan");
            d.Order = QStringLiteral("C-42/2024");
            d.Operator = QStringLiteral("Ivan Petrov");
            d.CheckedBy = QStringLiteral("Anna Sidorova");
            d.Requirement = QStringLiteral("SP 63, XC3");
            EXPECT_TRUE(WriteSurveyDetails(store.CommentPath(), d));
            EXPECT_TRUE(store.SaveProject(path));
            store.RemoveWorkFolder();
        }
        // Qt Gui wants a runtime folder of the user's own, as a session gives it.
        const QString runtime = Path(QStringLiteral("runtime"));
        // Readable, writable and searchable by the owner alone, as Qt expects of a runtime folder;
        // other permissions can make it print a warning, and several tests ask for an empty
        // standard error.
        EXPECT_TRUE(QDir().mkdir(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        const QString data = Path(QStringLiteral("data"));
        // Points the tool at a data folder of the test's own, so that neither the settings of the
        // user who runs the tests are read nor anything is written into them.
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        EXPECT_TRUE(QDir().mkpath(data + QStringLiteral("/ZARNEX/ZARNEX")));
        ProfileFile settings(data + QStringLiteral("/ZARNEX/ZARNEX/ZARNEX.ini"), CodePage::System);
        // Name, address and path of the logo. An empty path means that the company has none. Tests
        // that need another logo write this block again into the same file.
        EXPECT_TRUE(WriteCompanyBlock(
            settings, {QStringLiteral("Cover Surveys Ltd"), QStringLiteral("1 Main Street\nKazan"), logo}));
        return path;
    }

    // Runs the report in the prepared environment; changes a test makes to that environment apply
    // to the runs that follow.
    CliRun Report(const QString &path, const QStringList &options)
    {
        return RunCli(QStringList{QStringLiteral("report"), path} + options, env);
    }

    // Filled by Surveyed. Tests also pass it to RunCli for other commands, and it goes in over the
    // defaults set there.
    QProcessEnvironment env;
};

// Makes the report in English and in Russian and reads it back with tools for PDF files: the
// texts, the numbering of the pages, and the metadata that mark it as a PDF for archives.
TEST_F(CliReport, WritesAPdfASurveyReportInEitherLanguage)
{
    const QString path = Surveyed({});
    // The report's language decides its decimal point: English made under a Russian locale has
    // points, Russian made under the C locale commas (the tables' CSV would follow the locale).
    const struct {
        // The report's language, a locale of the other language, the texts that must appear, and a
        // number written with the wrong decimal sign. Setting the two against each other shows
        // which of them decides.
        const char *lang;
        const char *locale;
        std::vector<const char *> texts;
        const char *wrong;
    } cases[] = {
        {"en",
         "ru_RU.UTF-8",
         {"Report on the survey of the concrete cover", "Cover Surveys Ltd", "Object", "Bridge 7", "Client",
          "Acme Roads", "Kazan", "C-42/2024", "Ivan Petrov", "Summary of the elements",
          "\u2717 not met (\u22120.3 mm)",
          "\u25CB too few readings (3 of", // the narrow column breaks the line there
          "Without element",
          // 34 − 1.645·5.68 = 24.656 would not give the printed 24.65; 34 − 1.645·5.682 = 24.653 does.
          "5 % quantile = mean \u2212 1.645\u00b7s = 34.000 \u2212 1.645\u00b75.682 = 24.65 mm",
          "[Excluded from the evaluation: tie wire]", "[Below c_min 25 mm]", "Prepared by", "Checked by",
          "Anna Sidorova", "elements \u2014 page 1 of "},
         "34,00"},
        {"ru",
         "C.UTF-8",
         {"Отчет об обследовании", "Заказчик", "Acme Roads", "\u2717 не выполнено", "Без элемента",
          "5 %-квантиль = среднее \u2212 1,645\u00b7s", "34,00", "5,68", "[Ниже c_min 25 мм]", "Составил",
          "elements \u2014 страница 1 из "},
         "34.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lang);
        const QString pdf = Path(QStringLiteral("survey-%1.pdf").arg(QLatin1String(c.lang)));
        // Both variables are set for each case, so the Russian run does not inherit the locale of
        // the English one.
        env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(c.locale));
        env.insert(QStringLiteral("LANG"), QString::fromLatin1(c.locale));
        const CliRun r = Report(path, {QStringLiteral("--out"), pdf, QStringLiteral("--lang"),
                                       QString::fromLatin1(c.lang), QStringLiteral("--readings")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // A report without trouble says nothing on standard error; a warning from Qt about fonts
        // or the runtime folder would show up here.
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        const QString text = PdfText(pdf);
        // Searched one by one and with the whole text in the log, as line breaks in narrow columns
        // are the usual cause of a text that is not found.
        for (const char *t : c.texts)
            EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromLatin1(c.wrong))) << text.toStdString();
        // Every page says which of how many it is.
        const QString info = PdfInfo(pdf);
        const int pages =
            QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
        // One page would make the count below say little, so the report has to run over at least
        // two.
        ASSERT_GT(pages, 1) << info.toStdString();
        const QString of = QString::fromLatin1(c.lang) == QLatin1String("en") ? QStringLiteral(" of %1")
                                                                              : QStringLiteral(" из %1");
        // With five pages, " of 5" has to occur exactly five times: once on each page, and nowhere
        // else in the text.
        EXPECT_EQ(text.count(of.arg(pages)), pages);
        // Archived as PDF/A-1b: told by the XMP metadata, with the title.
        const QString xmp = PdfInfo(pdf, QStringLiteral("-meta"));
        // Part 1 with conformance B is the mark of PDF/A-1b. It is in the XMP metadata and does
        // not appear among the texts of the pages.
        EXPECT_TRUE(xmp.contains(QStringLiteral("pdfaid:part=\"1\""))) << xmp.toStdString();
        EXPECT_TRUE(xmp.contains(QStringLiteral("pdfaid:conformance=\"B\""))) << xmp.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("Title:"))) << info.toStdString();
    }
}

// Limits the report to one element and then tries what the command must refuse: an element that
// does not exist, no output file, and a language it does not know.
TEST_F(CliReport, OneElementWithoutReadingsAndTheFaultsOfTheCommand)
{
    const QString path = Surveyed({});
    const QString pdf = Path(QStringLiteral("deck.pdf"));
    const CliRun r =
        Report(path, {QStringLiteral("--out"), pdf, QStringLiteral("--element"), QStringLiteral("deck")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Deck"))) << text.toStdString();
    // The other element and the rows without one must be left out completely, in the summary as
    // well as in the chapters.
    for (const char *absent : {"Pier", "Without element"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(absent))) << absent;
    // Without --readings the reading left out of Deck's evaluation is still told, with its reason.
    for (const char *told : {"Readings of tables H and D", "Excluded from the evaluation: 1", "tie wire"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(told))) << told << "\n" << text.toStdString();

    const CliRun unknown =
        Report(path, {QStringLiteral("--out"), pdf, QStringLiteral("--element"), QStringLiteral("Roof")});
    // The element is looked up in the project, so an unknown name is a failure with 1, while the
    // two cases below are wrong command lines with 2.
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("There is no such element.")))
        << unknown.err.toStdString();
    EXPECT_EQ(Report(path, {}).exitCode, 2);
    EXPECT_EQ(
        Report(path, {QStringLiteral("--out"), pdf, QStringLiteral("--lang"), QStringLiteral("de")}).exitCode,
        2);
}

// The width and height a PNG file declares in its header; nothing for a file that is no PNG.
std::optional<std::pair<quint32, quint32>> PngSize(const QString &path)
{
    // A PNG file begins with a signature of 8 bytes. The first chunk follows with 4 bytes of
    // length and 4 of type, so the width lies at byte 16 and the height at 20; 24 bytes are needed
    // to read both.
    const QByteArray b = kit::ReadAll(path);
    if (b.size() < 24 || !b.startsWith("\x89PNG\r\n\x1a\n"))
        return std::nullopt;
    // PNG numbers have their highest byte first: 00 00 02 80 is 640. Each byte is made unsigned
    // before shifting, since a char from 0x80 up could otherwise count as negative and fill the
    // higher bits.
    const auto be = [&b](int at) {
        return quint32(quint8(b[at])) << 24 | quint32(quint8(b[at + 1])) << 16 |
               quint32(quint8(b[at + 2])) << 8 | quint32(quint8(b[at + 3]));
    };
    return std::pair{be(16), be(20)};
}

// Deck: H 1-22 taken 10:01-10:22 and H 23 (excluded) at 10:23; Pier: H 24-26 with 50, 52, 54.
TEST_F(CliReport, GridAndMapWriteTheCoversWhereTheyWereTaken)
{
    const QString path = Surveyed({});
    // Puts the project's path behind the command word: {"grid", "Deck"} becomes "grid FILE Deck".
    // Unlike the helper Run, it passes on the prepared environment.
    const auto run = [&](std::initializer_list<const char *> args) {
        QStringList list;
        for (const char *a : args)
            list << QString::fromUtf8(a);
        list.insert(1, path);
        return RunCli(list, env);
    };
    const QString csv = Path(QStringLiteral("deck.csv"));
    // Kept in a variable because the list of arguments holds plain pointers, which need the bytes
    // to stay alive during the call.
    const QByteArray csvArg = csv.toUtf8();

    // 4 × 6 cells, row by row from the top left: the last cell not measured, the one before it
    // excluded.
    CliRun r = run({"grid", "Deck", "--rows", "4", "--cols", "6", "--dx", "500", "--dy", "250,5"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The spacing "250,5" was given with a comma and is stored as 250.5. Origin, path and
    // direction were not given and have their defaults.
    EXPECT_EQ(StoredElements(path).FindByName(QStringLiteral("Deck"))->Grid,
              (ElementGrid{4, 6, 500, 250.5, GridOrigin::TopLeft, GridPath::Rows, GridAlong::X}));
    r = run({"map", "Deck", "--out", csvArg.constData()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    // 24 cells for 23 readings: the 22 that count, then an empty cell for the excluded one and
    // another for the place not measured. The excluded reading keeps its place, so that later
    // readings would not move up.
    EXPECT_EQ(kit::ReadAll(csv), QByteArray("22.0,26.0,30.0,30.0,30.0,30.0\n"
                                            "30.0,30.0,30.0,30.0,30.0,35.0\n"
                                            "35.0,40.0,40.0,40.0,40.0,40.0\n"
                                            "40.0,40.0,40.0,40.0,,\n"));

    // Serpentine up the first column from the bottom left, down the next.
    ASSERT_EQ(run({"grid", "Pier", "--rows", "2", "--cols", "3", "--dx", "1000", "--dy", "1000", "--origin",
                   "bottom-left", "--path", "serpentine", "--along", "y"})
                  .exitCode,
              0);
    ASSERT_EQ(run({"map", "pier", "--out", csvArg.constData()}).exitCode, 0);
    // The first reading, 50, lies at the bottom left and 52 above it. The path then turns down the
    // next column, so 54 lies at its top. The CSV begins with the top row: 52, 54 and an empty
    // cell, then 50 and two empty ones.
    EXPECT_EQ(kit::ReadAll(csv), QByteArray("52.0,54.0,\n50.0,,\n"));

    // More readings than cells: the first fill the map, the others are told.
    ASSERT_EQ(run({"grid", "Deck", "--rows", "3", "--cols", "3", "--dx", "500", "--dy", "500"}).exitCode, 0);
    r = run({"map", "Deck", "--out", csvArg.constData()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Nine cells take the first nine of Deck's 23 readings, which leaves 14. The command still
    // succeeds and gives the number as a warning.
    EXPECT_TRUE(r.err.contains(QStringLiteral("14 left out of the map"))) << r.err.toStdString();
    EXPECT_EQ(kit::ReadAll(csv), QByteArray("22.0,26.0,30.0\n30.0,30.0,30.0\n30.0,30.0,30.0\n"));

    // Drawn as PNG and SVG; the CSV needs no display.
    const QString png = Path(QStringLiteral("deck.png"));
    const QString svg = Path(QStringLiteral("deck.svg"));
    ASSERT_EQ(run({"map", "Deck", "--out", png.toUtf8().constData()}).exitCode, 0);
    const auto size = PngSize(png);
    ASSERT_TRUE(size);
    // Lower limits only: the exact size of the picture may change, but an empty or tiny one must
    // not pass.
    EXPECT_GT(size->first, 300u);
    EXPECT_GT(size->second, 200u);
    ASSERT_EQ(run({"map", "Deck", "--out", svg.toUtf8().constData()}).exitCode, 0);
    const QByteArray svgText = kit::ReadAll(svg);
    EXPECT_TRUE(svgText.contains("<svg")) << svgText.left(200).toStdString();
    // The title is found as text in the file, so the drawing keeps its words as text and does not
    // turn them into outlines.
    EXPECT_TRUE(svgText.contains("Cover map: Deck"));
    QProcessEnvironment noDisplay = env;
    // An X server that is not there, as for the info command further up: a map written as CSV must
    // not need the graphical part of Qt.
    noDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    noDisplay.insert(QStringLiteral("DISPLAY"), QStringLiteral(":98765"));
    r = RunCli({QStringLiteral("map"), path, QStringLiteral("Deck"), QStringLiteral("--out"), csv},
               noDisplay);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}

// Wrong grids and maps, each with its exit code: 2 where the command line itself is incomplete or
// cannot be read, 1 where the value is out of range or the project does not fit the request.
TEST_F(CliReport, GridAndMapRefuseWhatTheyCannotDo)
{
    const QString path = Surveyed({});
    const QByteArray before = kit::ReadAll(path);
    const QString out = Path(QStringLiteral("map.csv"));
    struct Case {
        QStringList Args;
        int Exit;
        const char *Message;
    };
    const QString o = out;
    // The spacing 1e-320 is a valid number greater than 0, yet far below 1 mm, so it has to fail
    // the check of the range and not that of the form. Deck has no grid at this point, so a
    // well-formed map command is refused too.
    const Case cases[] = {
        {{"grid", path, "Deck", "--rows", "0", "--cols", "3", "--dx", "500", "--dy", "500"},
         1,
         "The grid's rows and columns must be 1 to 1000."},
        {{"grid", path, "Deck", "--rows", "2", "--cols", "3", "--dx", "0", "--dy", "500"},
         1,
         "The grid's spacing must be 1 to 100000 mm."},
        {{"grid", path, "Deck", "--rows", "2", "--cols", "3", "--dx", "1e-320", "--dy", "500"},
         1,
         "The grid's spacing must be 1 to 100000 mm."},
        {{"grid", path, "Deck", "--rows", "2", "--cols", "3", "--dx", "500", "--dy", "0.5"},
         1,
         "The grid's spacing must be 1 to 100000 mm."},
        {{"grid", path, "Roof", "--rows", "2", "--cols", "3", "--dx", "500", "--dy", "500"},
         1,
         "There is no such element."},
        {{"grid", path, "Deck", "--rows", "2", "--cols", "3", "--dx", "500"}, 2, "grid needs --dy"},
        {{"grid", path, "Deck", "--rows", "two", "--cols", "3", "--dx", "500", "--dy", "500"},
         2,
         "--rows needs a whole number"},
        {{"grid", path, "Deck", "--rows", "2", "--cols", "3", "--dx", "500", "--dy", "500", "--origin",
          "middle"},
         2,
         "unknown origin 'middle'"},
        {{"grid", path, "Deck", "--rows", "2", "--cols", "3", "--dx", "500", "--dy", "500", "--path",
          "spiral"},
         2,
         "unknown path 'spiral'"},
        {{"grid", path, "Deck", "--rows", "2", "--cols", "3", "--dx", "500", "--dy", "500", "--along", "z"},
         2,
         "unknown direction 'z'"},
        {{"map", path, "Deck", "--out", o}, 1, "Deck: the element has no grid"},
        {{"map", path, "Deck", "--out", Path(QStringLiteral("map.pdf"))}, 2, "map needs --out FILE.png"},
        {{"map", path, "Deck"}, 2, "map needs --out FILE.png"},
        {{"map", path}, 2, "map needs an element name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Args.join(QLatin1Char(' ')).toStdString());
        const CliRun r = RunCli(c.Args, env);
        EXPECT_EQ(r.exitCode, c.Exit);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.Message))) << r.err.toStdString();
    }
    // Checked once after all cases: none of them may have stored a grid or written a map.
    EXPECT_EQ(kit::ReadAll(path), before);
    EXPECT_FALSE(QFile::exists(out));
}

// A logo that cannot be read must not prevent the report: it is made without the logo, and the
// user is told. A readable drawing then has to go through without any message.
TEST_F(CliReport, ALogoThatCannotBeReadIsToldAndLeftOut)
{
    const QString logo = Path(QStringLiteral("logo.png"));
    {
        QFile f(logo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The name promises a PNG, but the contents are plain text.
        f.write("no picture at all");
    }
    const QString path = Surveyed(logo);
    const QString pdf = Path(QStringLiteral("survey.pdf"));
    const CliRun r = Report(path, {QStringLiteral("--out"), pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("The logo \"%1\" could not be read").arg(logo)))
        << r.err.toStdString();
    // The company's name is still printed, so the logo alone is left out and not the whole company
    // block.
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("Cover Surveys Ltd")));

    // A drawing is read and drawn without a word.
    {
        // An SVG with a width and a height of its own; the report leaves out a drawing that gives
        // no size.
        QFile f(logo + QStringLiteral(".svg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="80" height="40"><rect width="80" height="40" fill="#246"/></svg>)");
    }
    // The same settings file that Surveyed wrote; the block is written over with the path of the
    // drawing.
    ProfileFile settings(Path(QStringLiteral("data/ZARNEX/ZARNEX/ZARNEX.ini")), CodePage::System);
    ASSERT_TRUE(WriteCompanyBlock(settings,
                                  {QStringLiteral("Cover Surveys Ltd"), {}, logo + QStringLiteral(".svg")}));
    const CliRun svg = Report(path, {QStringLiteral("--out"), pdf});
    EXPECT_EQ(svg.exitCode, 0);
    // No warning may remain from the first run, since the second one found a good logo.
    EXPECT_TRUE(svg.err.isEmpty()) << svg.err.toStdString();
}

TEST_F(CliReport, ALogoThatIsNoFileOrTooLargeIsToldAndTheReportMadeWithoutIt)
{
    // A FIFO nobody writes into, behind a link: reading it would wait for ever.
    const QString fifo = Path(QStringLiteral("pipe"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = Path(QStringLiteral("logo-link.png"));
    // The link has the ending of a picture and leads to a FIFO, so neither the name nor the link
    // itself shows that there is no regular file behind it.
    ASSERT_TRUE(QFile::link(fifo, link));
    const QString large = Path(QStringLiteral("large.png"));
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x89PNG\r\n\x1A\n");
        // One byte over the limit of 4 MB, 4194305 bytes. The file starts with the signature of a
        // PNG, and the rest is added just by setting the size, so that the size is what it has to
        // be refused for.
        ASSERT_TRUE(f.resize((qint64(MaxLogoMegabytes) << 20) + 1));
    }
    const QString path = Surveyed(link);
    const QString pdf = Path(QStringLiteral("survey.pdf"));
    const struct {
        QString logo;
        QString reason;
    } cases[] = {
        {link, QStringLiteral("\"%1\" is no regular file").arg(link)},
        {large, QStringLiteral("The file \"%1\" is larger than 4 MB").arg(large)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.logo.toStdString());
        ProfileFile settings(Path(QStringLiteral("data/ZARNEX/ZARNEX/ZARNEX.ini")), CodePage::System);
        ASSERT_TRUE(WriteCompanyBlock(settings, {QStringLiteral("Cover Surveys Ltd"), {}, c.logo}));
        // The report of the case before is removed, so that the text read below comes from this
        // run.
        QFile::remove(pdf);
        const CliRun r = Report(path, {QStringLiteral("--out"), pdf});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("The logo \"%1\" could not be read").arg(c.logo)))
            << r.err.toStdString();
        // The warning has two parts: that the logo was left out, and behind it the reason found
        // while reading the file.
        EXPECT_TRUE(r.err.contains(c.reason)) << r.err.toStdString();
        EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("Cover Surveys Ltd")));
    }
}

TEST_F(CliReport, StoredGridsAndDatesOutOfRangeAreToldByCheckAndNotUsed)
{
    const QString path = Surveyed({});
    // The keys of an element in the comment file begin with its number, so the number is needed to
    // write the grid of Deck by hand.
    const int deck = StoredElements(path).FindByName(QStringLiteral("Deck"))->Id;
    // Well formed, but the spacing across is far below the 1 mm that a grid needs. The grid
    // command would refuse it, which is why it goes in through the comment file.
    const QString grid = QStringLiteral("4,6,1e-320,500,top-left,rows,x");
    {
        NullProjectUi ui;
        ProjectStore store(ui, DiskFileIo(), dir.path());
        ASSERT_TRUE(store.OpenProject(path));
        ProfileFile comments(store.CommentPath(), CodePage::Windows1251);
        // The section and key are those in which the tool keeps a grid; "Survey" and "From" below
        // hold the survey's first date.
        ASSERT_NE(comments.Write(QStringLiteral("Elements"), QStringLiteral("%1.Grid").arg(deck), grid),
                  ProfileResult::Failed);
        ASSERT_NE(
            comments.Write(QStringLiteral("Survey"), QStringLiteral("From"), QStringLiteral("-0001-01-01")),
            ProfileResult::Failed);
        // The values went straight into the comment file, past the store, so the project is marked
        // as changed by hand before it is saved.
        store.SetModified();
        ASSERT_TRUE(store.SaveProject(path));
        store.RemoveWorkFolder();
    }
    const CliRun check = RunCli({QStringLiteral("check"), path}, env);
    // Values that are ignored are worth a warning and do not make the project unusable.
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    EXPECT_TRUE(check.err.contains(
        QStringLiteral("warning: [Elements] %1.Grid=%2: the value cannot be read").arg(deck).arg(grid)))
        << check.err.toStdString();
    EXPECT_TRUE(
        check.err.contains(QStringLiteral("warning: the survey date From=\"-0001-01-01\" is not used: "
                                          "The survey's dates must lie from 1900-01-01 to 2100-12-31.")))
        << check.err.toStdString();
    EXPECT_TRUE(check.out.contains(QStringLiteral("usable; warnings: 2"))) << check.out.toStdString();

    // Neither is used: the survey has no first date of its own, the element no grid.
    const CliRun survey = RunCli({QStringLiteral("survey"), path}, env);
    ASSERT_EQ(survey.exitCode, 0) << survey.err.toStdString();
    // The date in the file is treated as if none had been set, and so printed as null.
    EXPECT_TRUE(JsonOf(survey).object()[QStringLiteral("from")].isNull()) << survey.out.toStdString();
    const CliRun map = RunCli({QStringLiteral("map"), path, QStringLiteral("Deck"), QStringLiteral("--out"),
                               Path(QStringLiteral("deck.svg"))},
                              env);
    EXPECT_EQ(map.exitCode, 1);
    EXPECT_TRUE(map.err.contains(QStringLiteral("Deck: the element has no grid"))) << map.err.toStdString();
    const CliRun report = Report(path, {QStringLiteral("--out"), Path(QStringLiteral("survey.pdf"))});
    EXPECT_EQ(report.exitCode, 0) << report.err.toStdString();
    // The report is made all the same and must not show the date that was set aside.
    EXPECT_FALSE(PdfText(Path(QStringLiteral("survey.pdf"))).contains(QStringLiteral("-0001")));
}

// A FIFO the test makes, read by a thread till its end. The test holds a writing end of its own,
// so that the reader ends once the test lets go of it, whatever the tool did with the FIFO; with
// leaveAfter, the reader goes after that many bytes, and further writes find no reader.
class FifoReader
{
public:
    // Opens the FIFO at both ends before the tool sees it. The reading end comes first and without
    // blocking, so that neither open can wait; each step is tried only if the one before
    // succeeded, and Valid tells whether all did.
    explicit FifoReader(const QString &path, qint64 leaveAfter = -1) : name_(QFile::encodeName(path))
    {
        valid_ = mkfifo(name_.constData(), 0600) == 0;
        readEnd_ = valid_ ? ::open(name_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        writeEnd_ = readEnd_ >= 0 ? ::open(name_.constData(), O_WRONLY | O_CLOEXEC) : -1;
        valid_ = writeEnd_ >= 0 && ::fcntl(readEnd_, F_SETFL, 0) == 0;
        // A reader that leaves early does so with the pipe holding one page at most.
        if (leaveAfter >= 0)
            valid_ = valid_ && ::fcntl(readEnd_, F_SETPIPE_SZ, PipeSize) == PipeSize;
        // Without working ends no thread is started, and Received then returns an empty text.
        if (!valid_)
            return;
        reader_ = std::thread([this, leaveAfter] {
            // A reader that is to leave early takes one byte at a time, so that it stops exactly
            // at the number asked for; the others read as much as the buffer holds. When the
            // reader has closed its end and no other is open, a writer finds the pipe broken.
            char buf[4096];
            for (ssize_t n; (leaveAfter < 0 || received_.size() < leaveAfter) &&
                            (n = ::read(readEnd_, buf, leaveAfter < 0 ? sizeof buf : 1)) > 0;)
                received_.append(buf, n);
            ::close(readEnd_);
        });
    }
    // Closes and joins if the test has not done so. A thread that can still be joined when its
    // object is destroyed would end the whole process, for example after a failed assertion.
    ~FifoReader() { Received(); }
    // The thread holds a pointer to this object, and the object owns descriptors, so neither
    // copying nor assigning could work.
    FifoReader(const FifoReader &) = delete;
    FifoReader &operator=(const FifoReader &) = delete;

    // One page. The kernel may round the size of a pipe up, which is why the constructor asks for
    // the size to come out exactly as this.
    static constexpr int PipeSize = 4096;

    bool Valid() const { return valid_; }
    // Lets go of the test's writing end and waits for the reader: what it read.
    QByteArray Received()
    {
        // May be called more than once: the descriptor is marked as closed and a joined thread is
        // not joined again, so the destructor can call it after the test did.
        if (writeEnd_ >= 0)
            ::close(writeEnd_);
        writeEnd_ = -1;
        // The writing end has to be closed before the wait, or the reader would not see the end of
        // the data.
        if (reader_.joinable())
            reader_.join();
        return received_;
    }
    bool StillAFifo() const
    {
        struct stat st = {};
        // Looks at the entry itself and does not follow a link, so that a link put in its place
        // does not pass for the FIFO.
        return ::lstat(name_.constData(), &st) == 0 && S_ISFIFO(st.st_mode);
    }

private:
    QByteArray name_;
    bool valid_ = false;
    int readEnd_ = -1;
    // Set back to −1 once closed. As long as it is open, the reader waits for more even after the
    // tool has ended.
    int writeEnd_ = -1;
    std::thread reader_;
    // Written by the reader thread. It is read only after the join, so it needs no lock.
    QByteArray received_;
};

// Sends each kind of output, PDF, PNG, SVG and workbook, into a FIFO, through a link and at a
// folder, and compares it with what a plain file gets. At the end the temporary folder is searched
// for leftovers.
TEST_F(CliReport, ReportMapsAndWorkbooksGoIntoFifosThroughLinksAndNotIntoFolders)
{
    const QString path = Surveyed({});
    // The map commands below need a grid, and 4 by 6 cells take all of Deck's readings.
    ASSERT_EQ(
        RunCli({QStringLiteral("grid"), path, QStringLiteral("Deck"), QStringLiteral("--rows"),
                QStringLiteral("4"), QStringLiteral("--cols"), QStringLiteral("6"), QStringLiteral("--dx"),
                QStringLiteral("500"), QStringLiteral("--dy"), QStringLiteral("500")},
               env)
            .exitCode,
        0);
    struct Case {
        const char *Name; // the target's name: its extension chooses the format
        QStringList Args; // --out follows
        // The first bytes of the format. They show that the ending of the name has chosen the
        // right kind of output.
        QByteArray Magic; // how the output begins
    };
    const Case cases[] = {
        {"report.pdf", {QStringLiteral("report"), path}, "%PDF-"},
        {"map.png", {QStringLiteral("map"), path, QStringLiteral("Deck")}, "\x89PNG\r\n"},
        {"map.svg", {QStringLiteral("map"), path, QStringLiteral("Deck")}, "<?xml"},
        {"book.xlsx",
         {QStringLiteral("export"), path, QStringLiteral("--format"), QStringLiteral("xlsx")},
         "PK"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString name = QString::fromLatin1(c.Name);
        const auto run = [&](const QString &out) {
            return RunCli(c.Args + QStringList{QStringLiteral("--out"), out}, env);
        };
        // The same into a plain file, to compare with.
        const QString plain = Path(QStringLiteral("plain-") + name);
        CliRun r = run(plain);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QByteArray expected = kit::ReadAll(plain);
        ASSERT_TRUE(expected.startsWith(c.Magic));

        // A FIFO gets the whole output and stays a FIFO; nothing is left beside it.
        const QString fifoPath = Path(QStringLiteral("fifo-") + name);
        {
            // The reader has to stand ready before the tool starts; otherwise opening the FIFO for
            // writing would block.
            FifoReader fifo(fifoPath);
            ASSERT_TRUE(fifo.Valid());
            r = run(fifoPath);
            // Ends the reading before anything is compared; the tool has finished by then, so what
            // was read is the whole output.
            const QByteArray received = fifo.Received();
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            EXPECT_TRUE(received.startsWith(c.Magic));
            // The PDF and the workbook carry the time they were made, of the same length.
            EXPECT_EQ(received.size(), expected.size());
            // A picture and a drawing come out the same in every run and are compared byte by
            // byte; the two formats that carry a time are held to their size and beginning.
            if (!name.endsWith(QLatin1String(".pdf")) && !name.endsWith(QLatin1String(".xlsx"))) {
                EXPECT_EQ(received, expected);
            }
            EXPECT_TRUE(fifo.StillAFifo());
        }

        // A link stays a link, and the file it points to gets the output.
        const QString real = Path(QStringLiteral("real-") + name);
        const QString link = Path(QStringLiteral("link-") + name);
        // The old contents are three bytes long, so the size below shows that they have been
        // replaced.
        kit::WriteAll(real, "old");
        ASSERT_TRUE(QFile::link(real, link));
        r = run(link);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // A tool that renames its finished file onto the given name would replace the link instead
        // of the file behind it.
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(kit::ReadAll(real).size(), expected.size());
        EXPECT_TRUE(kit::ReadAll(real).startsWith(c.Magic));

        // A folder is refused with the system's reason and left empty.
        const QString folder = Path(QStringLiteral("folder-") + name);
        ASSERT_TRUE(QDir().mkdir(folder));
        r = run(folder);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(folder + QStringLiteral(": cannot write: Is a directory")))
            << r.err.toStdString();
        // Nothing may have been written into the folder either, such as a file with a name the
        // tool made up.
        EXPECT_TRUE(QDir(folder).isEmpty());
    }
    // Nothing but what the test made is left in the folder.
    QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    // Every name the test gives to an output has a hyphen in it, and the project ends in .expl.
    // What is left after taking these away was put there by the tool.
    names.removeIf([](const QString &n) { return n.contains(u'-') || n.endsWith(QLatin1String(".expl")); });
    EXPECT_TRUE(names.isEmpty()) << names.join(u' ').toStdString();
}

TEST_F(CliReport, AFifoWhoseReaderLeavesFailsTheReport)
{
    const QString path = Surveyed({});
    // The report is far larger than the pipe holds, so that the reader leaves while it is written.
    const QString plain = Path(QStringLiteral("survey.pdf"));
    ASSERT_EQ(Report(path, {QStringLiteral("--out"), plain}).exitCode, 0);
    // At least four times what the pipe holds: the tool cannot have handed over everything before
    // the reader leaves.
    ASSERT_GT(kit::ReadAll(plain).size(), 4 * FifoReader::PipeSize);
    const QString fifoPath = Path(QStringLiteral("pipe.pdf"));
    FifoReader fifo(fifoPath, 1);
    ASSERT_TRUE(fifo.Valid());
    const CliRun r = Report(path, {QStringLiteral("--out"), fifoPath});
    // The reader took a single byte and then closed its end.
    EXPECT_EQ(fifo.Received().size(), 1);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    // The tool has to live on after the write fails: by default the system ends a process that
    // writes into a pipe without a reader, and such a run would come back as −1 without any
    // message.
    EXPECT_TRUE(r.err.contains(fifoPath + QStringLiteral(": cannot write: Broken pipe")))
        << r.err.toStdString();
    EXPECT_TRUE(fifo.StillAFifo());
}

#ifdef ZARNEX_SIM_LIBRARY

// Runs the read command against a simulated instrument: the tool loads another library in place of
// the USB library, and that library follows a scenario from a text file.
class CliSim : public Cli
{
protected:
    // Writes the scenario and returns the variables that make the tool use it. A later call writes
    // over the same file, so an environment made earlier then leads to the newer scenario.
    QProcessEnvironment Instrument(const QByteArray &scenario)
    {
        const QString file = Path(QStringLiteral("scenario.txt"));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(scenario);
        // Closed before the path is handed on, so that the tool finds the scenario complete.
        f.close();
        QProcessEnvironment env;
        env.insert(QStringLiteral("ZARNEX_LIBUSB"), QString::fromUtf8(ZARNEX_SIM_LIBRARY));
        env.insert(QStringLiteral("ZARNEX_SIM_SCENARIO"), file);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path()); // a session's own folder
        return env;
    }
};

// Reads into a project that does not exist yet, looks at it with the other commands, and then
// reads the same results once more, which must add nothing.
TEST_F(CliSim, ReadsIntoANewProjectThenInfoAndExportSeeTheResults)
{
    const QProcessEnvironment env =
        Instrument("generation = 2\ngenerate = h=7 d=5 scans=2 points=8-8 seed=3 start=15.03.21\n");
    const QString path = Path(QStringLiteral("new.expl"));
    const CliRun read = RunCli({QStringLiteral("read"), path}, env);
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    // That the project was created is told on standard error; standard output has the counts.
    EXPECT_TRUE(read.err.contains(QStringLiteral("created"))) << read.err.toStdString();
    EXPECT_EQ(Field(read.out, QStringLiteral("read")), QStringLiteral("7 H, 5 D, 2 scans"));
    // In a new project everything that was read is also added; the two lines part ways in the
    // second read.
    EXPECT_EQ(Field(read.out, QStringLiteral("added")), QStringLiteral("7 H, 5 D, 2 scans"));
    EXPECT_FALSE(QFileInfo::exists(ProjectLock::LockPathOf(path)));
    // The instrument read from is kept in the project with the time of the read.
    const QJsonObject instrument =
        JsonOf(RunCli({QStringLiteral("survey"), path})).object()[QStringLiteral("instrument")].toObject();
    EXPECT_EQ(instrument[QStringLiteral("version")].toString(), QStringLiteral("ZARNEX-3 v.M2.07 05.2021"));
    const QDateTime readAt =
        QDateTime::fromString(instrument[QStringLiteral("read")].toString(), Qt::ISODate);
    // Ten minutes either way: enough for a slow run, and still a time of this read and not one
    // from the scenario.
    EXPECT_LE(std::abs(readAt.secsTo(QDateTime::currentDateTime())), 600)
        << instrument[QStringLiteral("read")].toString().toStdString();

    const CliRun info = RunCli({QStringLiteral("info"), path});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    EXPECT_EQ(Field(info.out, QStringLiteral("H results")), QStringLiteral("7"));
    EXPECT_EQ(Field(info.out, QStringLiteral("D results")), QStringLiteral("5"));
    EXPECT_EQ(Field(info.out, QStringLiteral("scans")), QStringLiteral("2 (16 points)"));
    // Two scans of 8 points give 16, and with 7 H and 5 D results that makes 28 records.
    EXPECT_EQ(Field(info.out, QStringLiteral("checksums")), QStringLiteral("all 28 records pass"));
    EXPECT_EQ(RunCli({QStringLiteral("check"), path}).exitCode, 0);

    // The same results again: all of them are already there, nothing is added.
    const CliRun again = RunCli({QStringLiteral("read"), path, QStringLiteral("--quiet")}, env);
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(Field(again.out, QStringLiteral("added")), QStringLiteral("0 H, 0 D, 0 scans"));
    // The instrument sends the same results again, and they are recognised as present and counted
    // here, not silently dropped.
    EXPECT_EQ(Field(again.out, QStringLiteral("already in the project")),
              QStringLiteral("7 H, 5 D, 2 scans"));
    EXPECT_TRUE(again.err.isEmpty()) << again.err.toStdString();
    EXPECT_EQ(Field(RunCli({QStringLiteral("info"), path}).out, QStringLiteral("H results")),
              QStringLiteral("7"));

    const QString out = Path(QStringLiteral("scans.csv"));
    const CliRun csv =
        RunCli({QStringLiteral("export"), path, QStringLiteral("--table"), QStringLiteral("scan"),
                QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--out"), out});
    ASSERT_EQ(csv.exitCode, 0) << csv.err.toStdString();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes, ProgramCsv(path, TableKind::Scan, LangEng));
    // The header and one line for each of the two scans.
    EXPECT_EQ(bytes.count("\r\n"), 3);
}

TEST_F(CliSim, OutsideALoginSessionNothingButTheResultIsSaid)
{
    // As from a cron job: no runtime folder, no locale, nothing but PATH and HOME (and the
    // temporary folder, to keep this test's files in its own). A successful command writes
    // nothing to standard error, and the tool's own runtime folder is the user's alone.
    const QProcessEnvironment instrument =
        Instrument("generation = 2\ngenerate = h=3 d=1 scans=0 seed=5 start=15.03.21\n");
    const QString tmp = Path(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(tmp));
    // Built from nothing and run through RunCliIn, since RunCli would add the environment and the
    // locale of the test process.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("TMPDIR"), tmp);
    // Of the simulated instrument's environment just these two are taken over; its runtime folder
    // is left out on purpose.
    for (const char *key : {"ZARNEX_LIBUSB", "ZARNEX_SIM_SCENARIO"})
        env.insert(QLatin1String(key), instrument.value(QLatin1String(key)));
    const QString path = Path(QStringLiteral("cron.expl"));
    // The order counts: the first command creates the project that the others use. The report is
    // among them because it is the one that starts the graphical part of Qt.
    const QStringList commands[] = {
        {QStringLiteral("read"), path, QStringLiteral("--quiet")},
        {QStringLiteral("info"), path},
        {QStringLiteral("set"), path, QStringLiteral("--description"), QStringLiteral("nightly")},
        {QStringLiteral("report"), path, QStringLiteral("--out"), Path(QStringLiteral("cron.pdf"))},
    };
    for (const QStringList &args : commands) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const CliRun r = RunCliIn(env, args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err.toStdString(), "");
    }
    struct stat st = {};
    // Without a runtime folder from the session the tool makes one in the temporary folder, named
    // after the user's number.
    const QByteArray runtime = QFile::encodeName(QStringLiteral("%1/zarnex-%2").arg(tmp).arg(::getuid()));
    // The entry itself is examined, without following a link, so that it has to be a real folder.
    ASSERT_EQ(::lstat(runtime.constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The permission bits alone: everything for the owner, nothing for the group and others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Two reads that bring nothing into the project: one because the instrument has nothing new, which
// is a success, and one because the connection fails, which is not.
TEST_F(CliSim, NothingNewAndABrokenReadAreTold)
{
    const QString path = Fixture();
    const CliRun none = RunCli({QStringLiteral("read"), path, QStringLiteral("--quiet")},
                               Instrument("generation = 2\ngenerate = h=4 d=0 scans=0\nnew = none\n"));
    // Finding nothing new is a normal outcome and ends with 0, so that a scheduled run does not
    // look broken.
    EXPECT_EQ(none.exitCode, 0) << none.err.toStdString();
    EXPECT_TRUE(none.out.contains(QStringLiteral("No new data for reading"))) << none.out.toStdString();
    EXPECT_EQ(Field(RunCli({QStringLiteral("info"), path}).out, QStringLiteral("H results")),
              QStringLiteral("3"));

    // Every transfer from the fifth on times out: the read breaks off, the project keeps what
    // it had and stays sound.
    QByteArray failing = "generation = 2\ngenerate = h=6 d=0 scans=0\n";
    // The transfers are named one by one, from the fifth up to a number so high that repeated
    // attempts fail as well.
    for (int n = 5; n <= 400; ++n)
        failing += "fail_transfer = " + QByteArray::number(n) + "\n";
    const CliRun broken =
        RunCli({QStringLiteral("read"), path, QStringLiteral("--quiet")}, Instrument(failing));
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_TRUE(broken.err.contains(QStringLiteral("the read broke off"))) << broken.err.toStdString();
    const CliRun check = RunCli({QStringLiteral("check"), path});
    // The project from before the read still passes its check, and below, its lock has been
    // released after the failure.
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(ProjectLock::LockPathOf(path)));
}

// The same wrong checksum has different outcomes for different generations of the instrument. One
// drops the record, counts it and goes on, which is a success; the other stops the read and keeps
// what came before.
TEST_F(CliSim, DroppedRecordsAndChecksumErrorsAreTold)
{
    // Five H results; the fourth arrives with a wrong checksum.
    const struct {
        const char *scenario;
        int exitCode;
        const char *read;    // the "read" line; nullptr: none
        const char *dropped; // the "dropped for a wrong checksum" line; nullptr: none
        const char *error;   // what stderr ends with; nullptr: nothing
    } cases[] = {
        {"generation = 0\nbad_crc = record:3\n", 0, "4 H, 0 D, 0 scans", "1", nullptr},
        {"generation = 2\nbad_crc = record:3\n", 1, "3 H, 0 D, 0 scans", nullptr,
         "the read broke off: CRC16 Error"},
        {"generation = 2\nbad_crc = map\n", 1, nullptr, nullptr,
         "the read broke off: CRC Error (Link Error)"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scenario);
        // Each case reads into a new project of its own, so that no results of the case before
        // count as present already.
        const QString path = Path(QStringLiteral("checksum%1.expl").arg(++n));
        const CliRun r = RunCli({QStringLiteral("read"), path},
                                Instrument(QByteArray(c.scenario) + "generate = h=5 d=0 scans=0\n"));
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        const QString dropped = QStringLiteral("dropped for a wrong checksum");
        // Where no line is expected, the marker that Field returns for an absent key is what has
        // to come back.
        EXPECT_EQ(Field(r.out, QStringLiteral("read")),
                  c.read ? QLatin1String(c.read) : QStringLiteral("<missing read>"))
            << r.out.toStdString();
        EXPECT_EQ(Field(r.out, dropped),
                  c.dropped ? QLatin1String(c.dropped) : QStringLiteral("<missing %1>").arg(dropped))
            << r.out.toStdString();
        if (c.error) {
            // The reason must be the last thing said; lines of progress may come before it.
            EXPECT_TRUE(r.err.trimmed().endsWith(QLatin1String(c.error))) << r.err.toStdString();
        }
        // A damaged block is no sign of an old program.
        EXPECT_FALSE(r.err.contains(QStringLiteral("older version"))) << r.err.toStdString();
    }
}

TEST_F(CliSim, AnInstrumentThatMayNotBeUsedIsNamedWithItsFix)
{
    // The instrument is on the bus but refuses this user, at the open (errno) or at the claim
    // (a node opened read-only): the message names the fix, the read gives up after its wait and
    // the project it would have created is not left behind.
    const char *scenarios[] = {"open_fail = 1000000", "open_fail = 1000000:-1", "claim_error = -13"};
    for (const char *scenario : scenarios) {
        SCOPED_TRACE(scenario);
        const QString path = Path(QStringLiteral("refused.expl"));
        // The project must not exist beforehand, as each case checks that the failed read leaves
        // none behind.
        QFile::remove(path);
        const CliRun r =
            RunCli({QStringLiteral("read"), path, QStringLiteral("--wait"), QStringLiteral("1")},
                   Instrument(QByteArray("generation = 2\ngenerate = h=3 d=0 scans=0\n") + scenario + "\n"));
        EXPECT_EQ(r.exitCode, 1);
        // The text is taken from the program and not repeated here; the search for "udev" below
        // makes sure that it still names the remedy.
        EXPECT_TRUE(r.err.contains(UsbNoPermissionText.Text(LangEng))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("udev"))) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path));
        // As the project is not kept, the tool must not claim to have created it either.
        EXPECT_FALSE(r.err.contains(QStringLiteral("created"))) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(ProjectLock::LockPathOf(path)));
    }
    // Without an instrument at all the message says so.
    const CliRun absent = RunCli({QStringLiteral("read"), Path(QStringLiteral("absent.expl")),
                                  QStringLiteral("--wait"), QStringLiteral("1")},
                                 Instrument("generation = 2\nopen_fail = 1000000:-19\n"));
    EXPECT_EQ(absent.exitCode, 1);
    EXPECT_TRUE(absent.err.contains(QStringLiteral("not connected"))) << absent.err.toStdString();
    // The advice about permissions would mislead where there is no instrument at all.
    EXPECT_FALSE(absent.err.contains(QStringLiteral("udev")));

    // A USB library that cannot be loaded ends the wait too, and is named.
    QProcessEnvironment noLibrary;
    // Replaces the library of the simulator by a path at which there is none.
    noLibrary.insert(QStringLiteral("ZARNEX_LIBUSB"), Path(QStringLiteral("no-such-libusb.so")));
    const CliRun unbound = RunCli({QStringLiteral("read"), Path(QStringLiteral("unbound.expl")),
                                   QStringLiteral("--wait"), QStringLiteral("1")},
                                  noLibrary);
    EXPECT_EQ(unbound.exitCode, 1);
    EXPECT_TRUE(unbound.err.contains(QStringLiteral("no-such-libusb.so could not be loaded")))
        << unbound.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("unbound.expl"))));
}

#endif

// The recovery copies a program left, listed, applied and discarded from a terminal.
TEST_F(Cli, RecoverListsAppliesAndDiscards)
{
    const QString path = Fixture();
    // The recovery copies are looked for in the user's data folder, so the tool is given one
    // inside the temporary folder.
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_DATA_HOME"), Path(QStringLiteral("xdg")));
    const QString folder = Path(QStringLiteral("xdg/ZARNEX/ZARNEX/Recovery"));
    ASSERT_TRUE(QDir().mkpath(folder));

    // What a program killed after reading two more H results left.
    QByteArray data;
    {
        NullProjectUi ui;
        // A work folder of its own, away from the project, as the program would have it while
        // running.
        ProjectStore store(ui, DiskFileIo(), Path(QStringLiteral("work")));
        ASSERT_TRUE(store.OpenProject(path));
        store.MergeH(Make(0, 10, 21, 9, 0));
        store.MergeH(Make(0, 11, 21, 9, 1));
        // The state with the two added results, packed as it would be for a project file but not
        // saved: the project on the disk still has its old contents.
        data = store.PackState();
        store.RemoveWorkFolder();
    }
    ASSERT_FALSE(data.isEmpty());
    RecoveryCopy c;
    c.ProjectPath = QFileInfo(path).absoluteFilePath();
    c.Host = ProjectLock::Me().Host;
    // Both copies below carry the same process number, so this number cannot be what tells the
    // ended program from the running one.
    c.Pid = 1;
    c.Written = QDateTime::currentDateTimeUtc().addSecs(-30);
    c.Changes.ResultsRead = 2;
    c.Changes.Since = c.Written.addSecs(-10);
    // Records which state of the project file the copy belongs to. Once the file is saved again it
    // no longer matches, and applying the copy then needs --force.
    c.ProjectFile = FileIdentity::Of(path);
    const QString ended = folder + QLatin1Char('/') + RecoveryKeyOf(path) + QStringLiteral("-a.zrec");
    ASSERT_TRUE(WriteRecoveryFile(ended, c, data));
    // And one that a running program keeps, newer.
    RecoveryCopy r = c;
    // Written 20 seconds after the first copy, and so 10 seconds ago. The list shows the newer
    // copy first.
    r.Written = c.Written.addSecs(20);
    const QString running = folder + QLatin1Char('/') + RecoveryKeyOf(path) + QStringLiteral("-b.zrec");
    ASSERT_TRUE(WriteRecoveryFile(running, r, data));
    RecoveryClaim claim;
    // Holding the claim is what marks the copy as one of a running program. It is released further
    // down, and from then on the same file counts as left behind.
    ASSERT_TRUE(claim.Claim(running));

    const CliRun listed = RunCli({QStringLiteral("recover"), path}, env);
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    const QStringList lines = listed.out.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("its program is still running"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("its program ended without saving; unsaved since ")));
    // The time is stored in UTC and shown in local time.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(": 2 results read; written ") +
                                  c.Written.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))))
        << lines[1].toStdString();

    const CliRun json =
        RunCli({QStringLiteral("recover"), path, QStringLiteral("--format"), QStringLiteral("json")}, env);
    ASSERT_EQ(json.exitCode, 0);
    const QJsonArray list = QJsonDocument::fromJson(json.out.toUtf8()).array();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0][QStringLiteral("state")].toString(), QStringLiteral("running"));
    EXPECT_EQ(list[1][QStringLiteral("state")].toString(), QStringLiteral("ended"));
    EXPECT_EQ(list[1][QStringLiteral("results_read")].toInt(), 2);
    EXPECT_EQ(list[1][QStringLiteral("file")].toString(), ended);
    // The project file has not been touched since the copies were made; this changes with the set
    // command below.
    EXPECT_FALSE(list[1][QStringLiteral("project_changed_since")].toBool());

    // Applying and discarding exclude each other, --force has no meaning without one of them, and
    // the format has to be a known one.
    const struct {
        QStringList args;
        int exit;
    } usage[] = {
        {{QStringLiteral("--apply"), QStringLiteral("--discard")}, 2},
        {{QStringLiteral("--force")}, 2},
        {{QStringLiteral("--format"), QStringLiteral("xml")}, 2},
    };
    for (const auto &u : usage)
        EXPECT_EQ(RunCli(QStringList{QStringLiteral("recover"), path} + u.args, env).exitCode, u.exit)
            << u.args.join(QLatin1Char(' ')).toStdString();

    // The project saved by another program since: not applied without --force.
    ASSERT_EQ(RunCli({QStringLiteral("set"), path, QStringLiteral("--description"), QStringLiteral("theirs")})
                  .exitCode,
              0);
    // The file with the other program's change, which a refused recovery must leave alone.
    const QByteArray theirs = kit::ReadAll(path);
    const CliRun refused = RunCli({QStringLiteral("recover"), path, QStringLiteral("--apply")}, env);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("has changed since the copy was made")))
        << refused.err.toStdString();
    EXPECT_EQ(kit::ReadAll(path), theirs);
    // The refused copy stays where it is, so that it can still be applied with --force or
    // discarded.
    EXPECT_TRUE(QFileInfo::exists(ended));

    const CliRun applied =
        RunCli({QStringLiteral("recover"), path, QStringLiteral("--apply"), QStringLiteral("--force")}, env);
    ASSERT_EQ(applied.exitCode, 0) << applied.err.toStdString();
    QByteArray expected = data;
    // The saved file equals the packed state except for the byte at offset 20, which is 0 in the
    // file.
    expected[20] = 0;
    EXPECT_EQ(kit::ReadAll(path), expected) << "the file holds the recovered state";
    // An applied copy is removed, since its contents are now in the project.
    EXPECT_FALSE(QFileInfo::exists(ended));
    EXPECT_TRUE(QFileInfo::exists(running)) << "a running program's copy is never touched";

    // Nothing ended is left: --apply and --discard say so.
    EXPECT_EQ(RunCli({QStringLiteral("recover"), path, QStringLiteral("--discard")}, env).exitCode, 1);
    // From here on the second copy counts as one whose program has ended, and the discard that
    // found nothing a moment ago now finds it.
    claim.Release();
    const CliRun discarded = RunCli({QStringLiteral("recover"), path, QStringLiteral("--discard")}, env);
    EXPECT_EQ(discarded.exitCode, 0);
    EXPECT_EQ(discarded.out.trimmed(), QStringLiteral("Copies discarded: 1."));
    EXPECT_FALSE(QFileInfo::exists(running));
    // With no copy left, the list is a sentence and not empty, and the command still writes it to
    // standard output.
    EXPECT_EQ(RunCli({QStringLiteral("recover"), path}, env).out.trimmed(),
              QStringLiteral("There is no recovery copy of the project \"%1\".").arg(path));
}

// A command that changes a project removes the working folders that killed runs left, as the
// program's start does; a folder made just now may belong to a run that is starting.
TEST_F(Cli, ChangingCommandsRemoveWorkFoldersOfKilledRuns)
{
    const QString path = Fixture();
    const QString tmp = Path(QStringLiteral("tmp"));
    // Two folders named like the work folders of the program, each with a file in it, so that an
    // old one has to be removed together with its contents.
    for (const char *name : {"Zarnex_3", "Zarnex_4"}) {
        ASSERT_TRUE(QDir().mkpath(tmp + QLatin1Char('/') + QLatin1String(name)));
        kit::WriteAll(tmp + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("/ArchH.tmp"),
                      QByteArray(4096, 'x'));
    }
    // Zarnex_3 was left ten minutes ago.
    const QByteArray old = QFile::encodeName(tmp + QStringLiteral("/Zarnex_3"));
    struct utimbuf times = {};
    // Ten minutes back, for the time of access and the time of change alike.
    times.actime = times.modtime = ::time(nullptr) - 600;
    // Comes after the file was written into the folder: creating a file sets the folder's time of
    // change to now and would undo this.
    ASSERT_EQ(::utime(old.constData(), &times), 0);

    QProcessEnvironment env;
    env.insert(QStringLiteral("TMPDIR"), tmp);
    const CliRun r =
        RunCli({QStringLiteral("set"), path, QStringLiteral("--description"), QStringLiteral("x")}, env);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Age decides: the old folder goes, and the one made just now stays although no process uses
    // it.
    EXPECT_FALSE(QFileInfo::exists(tmp + QStringLiteral("/Zarnex_3")));
    EXPECT_TRUE(QFileInfo::exists(tmp + QStringLiteral("/Zarnex_4")));
    EXPECT_EQ(QDir(tmp).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Zarnex_4")})
        << "the command's own folder goes too";
}

} // namespace
