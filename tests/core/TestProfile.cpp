#include "app/Profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <functional>

namespace
{

class ProfileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("ZARNEX.ini"));

    void Put(const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray Bytes() const
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        return f.readAll();
    }
};

} // namespace

TEST_F(ProfileTest, ReadingRules)
{
    Put("; a comment line\r\n"
        "[Config]\r\n"
        "LangId=Rus\r\n"
        "Spaced =   padded value  \r\n"
        "Quoted=\"in quotes\"\r\n"
        "Single=  'single'  \r\n"
        "Unpaired=\"open\r\n"
        "Inner=a\"b\"\r\n"
        "TwoPairs=\"\"x\"\"\r\n"
        "Empty=\r\n"
        "no equals sign here\r\n"
        "LangId=Eng\r\n"
        "Eq=a=b\r\n"
        "[config]\r\n"
        "Late=from the duplicate section\r\n"
        "[Проекты]\r\n"
        "Ключ=значение\r\n");
    ProfileFile ini(path);
    struct Case {
        const char *section, *key, *def;
        int size;
        const char *expect;
    };
    const Case cases[] = {
        {"Config", "LangId", "", 10, "Rus"}, // first duplicate key wins
        {"CONFIG", "langid", "", 10, "Rus"}, // case-insensitive
        {"Config", "Spaced", "", 100, "padded value"},
        {"Config", "Quoted", "", 100, "in quotes"},
        {"Config", "Single", "", 100, "single"},
        {"Config", "Unpaired", "", 100, "\"open"},
        {"Config", "Inner", "", 100, "a\"b\""},
        {"Config", "TwoPairs", "", 100, "\"x\""}, // only one pair is removed
        {"Config", "Empty", "dflt", 100, ""},     // present but empty is not absent
        {"Config", "Missing", "dflt", 100, "dflt"},
        {"Config", "Eq", "", 100, "a=b"},
        {"Config", "Late", "none", 100, "none"}, // the first section wins
        {"Nowhere", "LangId", "0", 10, "0"},
        {"Config", "Spaced", "", 7, "padded"}, // cut to size - 1
        {"Config", "LangId", "", 1, ""},
        {"Config", "Missing", "0123456789abc", 10, "012345678"},
        {"проекты", "КЛЮЧ", "", 100, "значение"}, // Cyrillic compares without case too
    };
    for (const auto &c : cases)
        EXPECT_EQ(ini.Read(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString::fromUtf8(c.def),
                           c.size),
                  QString::fromUtf8(c.expect))
            << c.section << "/" << c.key;
}

TEST_F(ProfileTest, DamagedFilesGiveDefinedResults)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *expect;
    };
    const QByteArray longLine = "[A]\nK=" + QByteArray(200000, 'x') + "\nZ=end\n";
    const Case cases[] = {
        {"empty file", "", "d"},
        {"BOM", "\xEF\xBB\xBF[A]\nK=v\n", "v"},
        {"LF only", "[A]\nK=v\n", "v"},
        {"no final line end", "[A]\r\nK=v", "v"},
        {"NUL bytes", QByteArray("[A]\nX=\0\0\nK=v\0w\n", 15), "v"},
        {"binary garbage", QByteArray("\xFF\xFE\x00[\x80\x81]\n==\n[A\nK=v", 17), "v"},
        {"section without bracket", "[A\nK=v\n", "v"},
    };
    for (const auto &c : cases) {
        Put(c.bytes);
        const QString v =
            ProfileFile(path).Read(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("d"), 100);
        if (c.expect) {
            EXPECT_EQ(v, QString::fromUtf8(c.expect)) << c.name;
        }
    }
    Put(longLine);
    ProfileFile ini(path);
    EXPECT_EQ(ini.Read(QStringLiteral("A"), QStringLiteral("K"), {}, 511).size(), 510);
    EXPECT_EQ(ini.Read(QStringLiteral("A"), QStringLiteral("Z"), {}, 10), QStringLiteral("end"));

    EXPECT_EQ(ProfileFile(dir.filePath(QStringLiteral("absent.ini")))
                  .Read(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("d")),
              QStringLiteral("d"));
}

TEST_F(ProfileTest, WritingCreatesReplacesAndDeletes)
{
    ProfileFile ini(path);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(ini.Delete(QStringLiteral("Config"), QStringLiteral("Uses")), ProfileResult::Ok);
    EXPECT_FALSE(QFile::exists(path)) << "deleting from a missing file creates nothing";

    EXPECT_EQ(ini.Write(QStringLiteral("Config"), QStringLiteral("Uses"), QStringLiteral("1")),
              ProfileResult::Ok);
    EXPECT_EQ(Bytes(), QByteArray("[Config]\nUses=1\n"));

    ini.Write(QStringLiteral("FormMain"), QStringLiteral("Width"), QStringLiteral("500"));
    ini.Write(QStringLiteral("config"), QStringLiteral("LangId"), QStringLiteral("Eng"));
    ini.Write(QStringLiteral("CONFIG"), QStringLiteral("USES"), QStringLiteral("2"));
    EXPECT_EQ(Bytes(), QByteArray("[Config]\nUses=2\nLangId=Eng\n[FormMain]\nWidth=500\n"));

    // No quotes or escapes are added; the reader then drops the pair of quotes.
    ini.Write(QStringLiteral("A"), QStringLiteral("Q"), QStringLiteral("\"x\""));
    EXPECT_TRUE(Bytes().contains("Q=\"x\"\n"));
    EXPECT_EQ(ini.Read(QStringLiteral("A"), QStringLiteral("Q"), {}, 100), QStringLiteral("x"));

    EXPECT_EQ(ini.Delete(QStringLiteral("config"), QStringLiteral("uses")), ProfileResult::Ok);
    EXPECT_EQ(ini.Read(QStringLiteral("Config"), QStringLiteral("Uses"), QStringLiteral("0")),
              QStringLiteral("0"));
    EXPECT_EQ(ini.Read(QStringLiteral("Config"), QStringLiteral("LangId"), {}), QStringLiteral("Eng"));
}

TEST_F(ProfileTest, WritingKeepsTheRestByteForByte)
{
    Put("\xEF\xBB\xBF; kept\r\n[A]\r\nK=old\r\nOther = \"q\" \r\n\r\n[B]\r\nJunk\xFF\xFE\r\nX=1");
    ProfileFile ini(path);
    ini.Write(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("new"));
    ini.Write(QStringLiteral("A"), QStringLiteral("Added"), QStringLiteral("2"));
    ini.Write(QStringLiteral("B"), QStringLiteral("Y"), QStringLiteral("3"));
    EXPECT_EQ(Bytes(), QByteArray("\xEF\xBB\xBF; kept\r\n[A]\r\nK=new\r\nOther = \"q\" \r\nAdded=2\r\n\r\n"
                                  "[B]\r\nJunk\xFF\xFE\r\nX=1\r\nY=3\r\n"));
}

TEST_F(ProfileTest, WritingKeepsACarriageReturnThatEndsTheFile)
{
    // The reader drops one CR from the last line; the rewrite must not drop a second one.
    Put("[A]\r\nK=1\r\nV=y\r\r");
    ProfileFile ini(path);
    ASSERT_EQ(ini.Read(QStringLiteral("A"), QStringLiteral("V"), {}, 100), QStringLiteral("y\r"));
    ini.Write(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("2"));
    EXPECT_EQ(Bytes(), QByteArray("[A]\r\nK=2\r\nV=y\r\r"));
    EXPECT_EQ(ini.Read(QStringLiteral("A"), QStringLiteral("V"), {}, 100), QStringLiteral("y\r"));

    // A line added after it gets a whole line end first, the value staying as it read (the file
    // then has a CR LF, which later lines follow).
    struct Case {
        QByteArray file, value, after;
    } cases[] = {{"[A]\nV=y\r", "y", "[A]\nV=y\r\nW=3\n[B]\r\nX=4\r\n"},
                 {"[A]\nV=0\r0\r\r", "0\r0\r", "[A]\nV=0\r0\r\r\nW=3\n[B]\r\nX=4\r\n"},
                 {"[A]\r\nV=y\r\r", "y\r", "[A]\r\nV=y\r\r\nW=3\r\n[B]\r\nX=4\r\n"}};
    for (const Case &c : cases) {
        Put(c.file);
        ProfileFile other(path);
        other.Write(QStringLiteral("A"), QStringLiteral("W"), QStringLiteral("3"));
        other.Write(QStringLiteral("B"), QStringLiteral("X"), QStringLiteral("4"));
        EXPECT_EQ(Bytes(), c.after) << c.file.toHex(' ').constData();
        EXPECT_EQ(other.Read(QStringLiteral("A"), QStringLiteral("V"), {}, 100),
                  QString::fromLatin1(c.value));
    }
}

TEST_F(ProfileTest, CodePages)
{
    const QString cyr = QStringLiteral("Проект №5 «Ёж»");
    ProfileFile cp1251(path, CodePage::Windows1251);
    EXPECT_EQ(cp1251.Write(QStringLiteral("Note"), QStringLiteral("Comment"), cyr), ProfileResult::Ok);
    EXPECT_EQ(Bytes(), QByteArray("[Note]\r\nComment=\xCF\xF0\xEE\xE5\xEA\xF2 \xB9"
                                  "5 \xAB\xA8\xE6\xBB\r\n"));
    EXPECT_EQ(cp1251.Read(QStringLiteral("NOTE"), QStringLiteral("comment"), {}, 511), cyr);

    // Characters Windows-1251 lacks become "?" and the writer says so.
    EXPECT_EQ(cp1251.Write(QStringLiteral("Note"), QStringLiteral("Comment"), QStringLiteral("a€ü中😀b")),
              ProfileResult::Substituted);
    EXPECT_EQ(cp1251.Read(QStringLiteral("Note"), QStringLiteral("Comment"), {}, 511),
              QStringLiteral("a€???b"));

    // Line breaks would split the key; they are stored as blanks and reported.
    EXPECT_EQ(cp1251.Write(QStringLiteral("Note"), QStringLiteral("Comment"), QStringLiteral("a\r\nb")),
              ProfileResult::Substituted);
    EXPECT_EQ(cp1251.Read(QStringLiteral("Note"), QStringLiteral("Comment"), {}, 511),
              QStringLiteral("a  b"));

    // A value is a C string to its readers: a NUL ends it, on writing as on reading, and the
    // writer says that the rest was left out.
    struct NulCase {
        QString value, read;
    } nulCases[] = {{QStringLiteral("ми") + QChar(0) + QStringLiteral("\x03a"), QStringLiteral("ми")},
                    {QChar(0) + QStringLiteral("x"), QString()},
                    {QStringLiteral("a\r\nb") + QChar(0), QStringLiteral("a  b")}};
    for (const NulCase &c : nulCases) {
        EXPECT_EQ(cp1251.Write(QStringLiteral("Note"), QStringLiteral("Comment"), c.value),
                  ProfileResult::Substituted);
        EXPECT_EQ(cp1251.Read(QStringLiteral("Note"), QStringLiteral("Comment"), QStringLiteral("-"), 511),
                  c.read);
        EXPECT_FALSE(Bytes().contains('\0'));
    }

    // The settings file keeps any path in the system code page (UTF-8 here).
    const QString pathValue = QStringLiteral("/home/пользователь/Ωmega/中文/");
    ProfileFile sys(dir.filePath(QStringLiteral("sys.ini")));
    EXPECT_EQ(sys.Write(QStringLiteral("Projects"), QStringLiteral("LastProjectDir"), pathValue),
              ProfileResult::Ok);
    EXPECT_EQ(
        sys.Read(QStringLiteral("Projects"), QStringLiteral("LastProjectDir"), QStringLiteral("0"), 511),
        pathValue);

    // Texts that begin with U+FEFF (a byte order mark inside the file) keep it; a broken sequence
    // at the end still reads as a replacement character.
    const QString marked = QChar(0xFEFF) + QStringLiteral("ebug]");
    EXPECT_EQ(sys.Write(QStringLiteral("Примечание"), marked, marked), ProfileResult::Ok);
    EXPECT_EQ(sys.Read(QStringLiteral("Примечание"), marked, {}, 511), marked);
    Put("[A]\nK=ok\xD0\n");
    EXPECT_EQ(ProfileFile(path).Read(QStringLiteral("A"), QStringLiteral("K"), {}, 511),
              QStringLiteral("ok") + QChar(0xFFFD));
}

TEST_F(ProfileTest, FailedWritesChangeNothing)
{
    // The target is a folder: nothing can be written there.
    ProfileFile onDir(dir.path());
    EXPECT_EQ(onDir.Write(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("v")),
              ProfileResult::Failed);
    ProfileFile noFolder(dir.filePath(QStringLiteral("missing/ZARNEX.ini")));
    EXPECT_EQ(noFolder.Write(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("v")),
              ProfileResult::Failed);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing"))));
    EXPECT_EQ(ProfileFile().Write(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("v")),
              ProfileResult::Failed);

    // A write replaces the file in one step: no temporary file is left beside it.
    Put("[A]\nK=1\n");
    ProfileFile ini(path);
    ini.Write(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("2"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("ZARNEX.ini")});
}

TEST_F(ProfileTest, Integers)
{
    Put("[FormMain]\nWidth=3000\nLeft=-8\nTop=abc\nHeight= 12 \nBig=99999999999\n");
    ProfileFile ini(path);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("FormMain"), QStringLiteral("Width"), 500), 3000);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("FormMain"), QStringLiteral("Left"), 0), -8);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("FormMain"), QStringLiteral("Top"), 7), 7);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("FormMain"), QStringLiteral("Height"), 400), 12);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("FormMain"), QStringLiteral("Big"), 1, 20), 1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("FormMain"), QStringLiteral("Absent"), 50), 50);
}

TEST_F(ProfileTest, ReadSection)
{
    Put("[CommentH]\nN1=a\nn1=dup\nN2= 'b' \n[Other]\nN3=c\n");
    const auto kv = ProfileFile(path).ReadSection(QStringLiteral("commenth"));
    ASSERT_EQ(kv.size(), 2);
    EXPECT_EQ(kv[0], qMakePair(QStringLiteral("N1"), QStringLiteral("a")));
    EXPECT_EQ(kv[1], qMakePair(QStringLiteral("N2"), QStringLiteral("b")));
}

// The parsed file is kept between reads, yet every read gives what the file holds at that moment.
TEST_F(ProfileTest, EveryChangeIsSeenByTheNextRead)
{
    const QString a = QStringLiteral("A"), k = QStringLiteral("K");
    auto setTimes = [this](qint64 secsAgo) {
        struct timespec t[2];
        ::clock_gettime(CLOCK_REALTIME, &t[0]);
        t[0].tv_sec -= secsAgo;
        t[0].tv_nsec = 0;
        t[1] = t[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), t, 0), 0);
    };
    struct Case {
        const char *name;
        std::function<void(ProfileFile &)> change;
        const char *expect;
    };
    const std::vector<Case> cases = {
        {"written through the same object", [&](ProfileFile &ini) { ini.Write(a, k, "two"); }, "two"},
        {"written through a copy",
         [&](ProfileFile &ini) {
             ProfileFile copy = ini;
             copy.Write(a, k, "two");
         },
         "two"},
        {"written through another object", [&](ProfileFile &) { ProfileFile(path).Write(a, k, "two"); },
         "two"},
        {"deleted through another object", [&](ProfileFile &) { ProfileFile(path).Delete(a, k); }, "def"},
        {"rewritten in place, same size, at once", [&](ProfileFile &) { Put("[A]\nK=two\n"); }, "two"},
        {"rewritten in place, same size and times",
         [&](ProfileFile &) {
             Put("[A]\nK=two\n");
             setTimes(3600);
         },
         "two"},
        {"replaced by another file",
         [&](ProfileFile &) {
             QFile::remove(path);
             Put("[A]\nK=new\n");
         },
         "new"},
        {"removed", [&](ProfileFile &) { QFile::remove(path); }, "def"},
    };
    for (const bool seenLongAgo : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (seenLongAgo ? ", file old" : ", file new"));
            Put("[A]\nK=one\n");
            if (seenLongAgo)
                setTimes(3600);
            ProfileFile ini(path);
            ASSERT_EQ(ini.Read(a, k, "def"), QStringLiteral("one"));
            ASSERT_EQ(ini.Read(a, k, "def"), QStringLiteral("one"));
            c.change(ini);
            EXPECT_EQ(ini.Read(a, k, "def"), QString::fromLatin1(c.expect));
            EXPECT_EQ(ini.ReadSection(a).value(0).second,
                      QString::fromLatin1(c.expect == QByteArray("def") ? "" : c.expect));
        }
    }
}
