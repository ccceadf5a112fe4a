/*
 * Exercises ProfileFile, which reads and writes INI files, against real files in a temporary
 * folder. The fixture puts raw bytes on disk and reads them back without ProfileFile, so a test
 * can tell what the reader reports from what the file holds. Later tests look at what a reader
 * keeps between reads: it must never hide a change to the file, must stay small and must be shared
 * by readers of one file. The batch tests run the same changes singly on a second file and compare
 * the bytes.
 */
#include "app/Profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <functional>
#include <random>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature, GCC through __SANITIZE_ADDRESS__. The two
// conditions are nested because a compiler without __has_feature could not parse the call even
// behind a false "defined".
#define ZARNEX_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ZARNEX_TEST_ASAN)
// The sanitizer's allocator keeps the count (its header does not come with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace
{

// Bytes of the heap in use now.
size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__) || defined(ZARNEX_TEST_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    // Large blocks are mapped on their own and counted in hblkhd, not in uordblks. The tests
    // measure buffers of megabytes, so without the second term much of the growth would go unseen.
    return m.uordblks + m.hblkhd;
#endif
}

// The test framework makes a new object for each test, so each starts with its own empty folder,
// which is removed with the object.
class ProfileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Must stay below dir: members are initialised in the order of declaration, and this one asks
    // dir for its path.
    QString path = dir.filePath(QStringLiteral("ZARNEX.ini"));

    // Truncates and rewrites the existing file in place, unlike a replacement by a new file; the
    // tests on outside changes rely on that difference. The file is closed on return, so the bytes
    // are on hand for the next read. A failed assertion here leaves this helper but not the
    // calling test.
    void Put(const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Gives an empty array for a missing file as well as for an empty one, so tests that care
    // about the difference ask QFile::exists too.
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
    // The size counts a terminating NUL, as for a C buffer, so at most size - 1 characters come
    // back: size 7 turns "padded value" into "padded", and size 1 leaves nothing. The default is
    // cut in the same way. Blanks around a value go before the quotes are looked at, which is why
    // 'single' with blanks outside loses both.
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
    // Cases with a NUL inside give their length explicitly, as a plain literal would end at the
    // first one. In "K=v\0w" the value stops at the NUL and reads "v". A header without its
    // closing bracket still opens the section.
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
    // The long value is cut to 511 - 1 = 510 characters, and the key on the line after it must
    // still be found.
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
    // Deleting what is not there counts as success, as the wanted state already holds.
    EXPECT_EQ(ini.Delete(QStringLiteral("Config"), QStringLiteral("Uses")), ProfileResult::Ok);
    EXPECT_FALSE(QFile::exists(path)) << "deleting from a missing file creates nothing";

    EXPECT_EQ(ini.Write(QStringLiteral("Config"), QStringLiteral("Uses"), QStringLiteral("1")),
              ProfileResult::Ok);
    // A new file in the default code page gets LF line ends; the Windows-1251 test below expects
    // CR LF for a new file.
    EXPECT_EQ(Bytes(), QByteArray("[Config]\nUses=1\n"));

    ini.Write(QStringLiteral("FormMain"), QStringLiteral("Width"), QStringLiteral("500"));
    // The section is found without regard to case, so LangId joins the existing [Config] ahead of
    // [FormMain] and no second section appears. The next write replaces the value of Uses but
    // leaves the spelling of the key as it was first written.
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
    // A file with a byte order mark, a comment, a line that is no valid text and a last line
    // without an end. The rewrite must carry these over as bytes; decoding and encoding the whole
    // file would change the FF FE.
    Put("\xEF\xBB\xBF; kept\r\n[A]\r\nK=old\r\nOther = \"q\" \r\n\r\n[B]\r\nJunk\xFF\xFE\r\nX=1");
    ProfileFile ini(path);
    ini.Write(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("new"));
    // The new key goes after the last line with content, ahead of the blank line that parts the
    // sections. In [B] the last line, X=1, first gets the CR LF it lacks, or Y=3 would become part
    // of its value.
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
        // In the first case the reader takes the final CR as part of the line end, so V is "y".
        // Adding LF completes that CR LF and keeps the value. W=3 still ends in LF, the style of
        // the file as it was read; the next write finds a CR LF in the file and uses it for [B]
        // and X=4.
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
    // The literal is split before the 5 because a hex escape takes in all hex digits that follow,
    // and \xB95 would be one number too large for a char.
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
        // The default "-" tells an empty value from a missing key: a text that begins with NUL is
        // stored as a present, empty value, so the read must not give "-".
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
    // A missing folder is a failure and is not created on the way. A ProfileFile made without a
    // path fails in the same manner.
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
    // Text that is no number gives the default, and blanks around a number do not matter.
    // 99999999999 does not fit a 32-bit int and also gives the default, not a clamped or wrapped
    // value.
    Put("[FormMain]\nWidth=3000\nLeft=-8\nTop=abc\nHeight= 12 \nBig=99999999999\n");
    ProfileFile ini(path);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("FormMain"), QStringLiteral("Width"), 500), 3000);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("FormMain"), QStringLiteral("Left"), 0), -8);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("FormMain"), QStringLiteral("Top"), 7), 7);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("FormMain"), QStringLiteral("Height"), 400), 12);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("FormMain"), QStringLiteral("Big"), 1, 20), 1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("FormMain"), QStringLiteral("Absent"), 50), 50);
}

// All keys of a section in file order, each under its first spelling with its first value, as
// single reads give them.
TEST_F(ProfileTest, ReadSection)
{
    using Keys = QList<QPair<QString, QString>>;
    auto kv = [](const char *key, const char *value) {
        return qMakePair(QString::fromUtf8(key), QString::fromUtf8(value));
    };
    // Lines before the first header belong to no section, so "k=0" is not seen in [A]. An empty
    // key is a key like others: of "=x" and " =y" the first value, x, is kept. A section that is
    // absent gives an empty list.
    struct Case {
        const char *name;
        QByteArray file;
        const char *section;
        Keys expect;
    };
    const Case cases[] = {
        {"duplicate keys",
         "[CommentH]\nN1=a\nn1=dup\nN2= 'b' \nN1=again\n[Other]\nN3=c\n",
         "commenth",
         {kv("N1", "a"), kv("N2", "b")}},
        {"spelling of the first", " Key  =v\nx\n[A]\n Key  =v\nKEY=w\n", "A", {kv("Key", "v")}},
        {"Cyrillic without case", "[Ж]\nключ=1\nКЛЮЧ=2\nКлюч2=3\n", "ж", {kv("ключ", "1"), kv("Ключ2", "3")}},
        {"a later section of the name is not read",
         "[A]\nk=1\n[B]\nx=2\n[a]\nk=3\nm=4\n",
         "A",
         {kv("k", "1")}},
        {"keys before every section", "k=0\n[A]\nk=1\n", "A", {kv("k", "1")}},
        {"empty key", "[A]\n=x\n =y\nz=\n", "A", {kv("", "x"), kv("z", "")}},
        {"absent section", "[A]\nk=1\n", "B", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Put(c.file);
        const ProfileFile ini(path);
        const QString section = QString::fromUtf8(c.section);
        const Keys keys = ini.ReadSection(section);
        EXPECT_EQ(keys, c.expect);
        // The list and the single read must agree on duplicates, quotes and blanks. The default
        // "-" would show up if a listed key could not be read by its name.
        for (const auto &[key, value] : keys)
            EXPECT_EQ(ini.Read(section, key, QStringLiteral("-"), 511), value) << key.toStdString();
    }

    // Many keys, each written again in another case further on.
    QByteArray file = "[CommentH]\r\n";
    Keys expect;
    const int count = 60000;
    for (int i = 0; i < count; ++i) {
        file += "N" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
        // Each odd i repeats an earlier key in lower case: after N5 comes n2, when N2 is already
        // in the file. So the 30000 repeats must leave both the order and the first values alone.
        if (i % 2)
            file += "n" + QByteArray::number(i / 2) + "=later\r\n";
        expect.append({QStringLiteral("N%1").arg(i), QString::number(i)});
    }
    Put(file);
    EXPECT_EQ(ProfileFile(path).ReadSection(QStringLiteral("CommentH")), expect);
}

// The parsed file is kept between reads, yet every read gives what the file holds at that moment.
TEST_F(ProfileTest, EveryChangeIsSeenByTheNextRead)
{
    const QString a = QStringLiteral("A"), k = QStringLiteral("K");
    // Sets access and modification time to a whole second in the past. Two calls within the same
    // second therefore give equal times, which lets a case rewrite a file with no trace in its
    // size or modification time. The inode change time still moves on, as utimensat cannot set it.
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
    // The values one, two, six and new have three letters each, so the rewritten files keep their
    // size and a reader that compares sizes alone would miss the change. Each case starts from
    // K=one and names what the same reader must find afterwards.
    const std::vector<Case> cases = {
        {"written through the same object", [&](ProfileFile &ini) { ini.Write(a, k, "two"); }, "two"},
        {"written through a copy",
         [&](ProfileFile &ini) {
             // The copy writes and the original is read afterwards, so a copy must not leave its
             // source with an outdated parse.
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
        // The reads after a write of our own trust what was written, but not a change after it.
        {"written, then rewritten in place, same size, at once",
         [&](ProfileFile &ini) {
             ini.Write(a, k, "two");
             Put("[A]\nK=six\n");
         },
         "six"},
        {"written, then rewritten in place, same size and times",
         [&](ProfileFile &ini) {
             ini.Write(a, k, "two");
             Put("[A]\nK=six\n");
             setTimes(3600);
         },
         "six"},
        {"written, then written through another object",
         [&](ProfileFile &ini) {
             ini.Write(a, k, "two");
             // The writer uses another code page than the reader. The change must reach the reader
             // all the same, even though their parses of the file cannot simply be exchanged.
             ProfileFile(path, CodePage::Windows1251).Write(a, k, "six");
         },
         "six"},
        {"written, then removed",
         [&](ProfileFile &ini) {
             ini.Write(a, k, "two");
             QFile::remove(path);
         },
         "def"},
    };
    // Each case runs on a file written just now and on one dated an hour back. A fresh file can
    // change again within one tick of the file system's clock, so an equal time proves little
    // there; an old one may tempt a reader to rely on its time.
    for (const bool seenLongAgo : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (seenLongAgo ? ", file old" : ", file new"));
            Put("[A]\nK=one\n");
            if (seenLongAgo)
                setTimes(3600);
            ProfileFile ini(path);
            ASSERT_EQ(ini.Read(a, k, "def"), QStringLiteral("one"));
            // The second read is answered after the first has parsed the file, so the change that
            // follows meets a reader that already holds a parse.
            ASSERT_EQ(ini.Read(a, k, "def"), QStringLiteral("one"));
            c.change(ini);
            EXPECT_EQ(ini.Read(a, k, "def"), QString::fromLatin1(c.expect));
            // The list is empty once the key or the file is gone, and value(0) then gives a pair
            // of empty strings, hence "" in place of "def". Comparing with a QByteArray compares
            // the text and not the two pointers.
            EXPECT_EQ(ini.ReadSection(a).value(0).second,
                      QString::fromLatin1(c.expect == QByteArray("def") ? "" : c.expect));
        }
    }
}

// What a reader keeps of a file grows with the file by a few bytes per byte, whatever its lines
// are: a crafted file of line ends once took 160 bytes per byte.
TEST_F(ProfileTest, KeptMemoryStaysProportionalToTheFile)
{
    // As many names of four letters as fit, distinct without regard to case.
    auto names = [](const QByteArray &before, const QByteArray &after, qsizetype size) {
        QByteArray out;
        for (int i = 0; out.size() < size; ++i) {
            out += before;
            // Writes i as four base-26 digits, lowest first: 0 gives "aaaa", 1 gives "baaa", 27
            // gives "bbaa". The names repeat only after 26^4 = 456976, and 2 MB needs fewer, about
            // 350000 lines of "xxxx=" or 300000 of "[xxxx]".
            for (int d = i, letters = 0; letters < 4; ++letters, d /= 26)
                out += char('a' + d % 26);
            out += after;
        }
        return out;
    };
    struct Case {
        const char *name;
        QByteArray bytes;
        double bytesPerByte; // what is kept, the file's own bytes counted
    };
    // Each file begins with the one key that is read, so finding it proves the file was parsed.
    // The bulk that follows lands in [Note] or in sections after it.
    const QByteArray head = "[A]\nK=v\n[Note]\n";
    const int mb = 1 << 20;
    // A limit of 1.05 leaves 5 percent beyond the file's own bytes, so even one extra byte per
    // short line would break it. A limit of 5 allows four more bytes for each byte of the file.
    const Case cases[] = {
        // Nothing there for a reader to find: the file alone is kept.
        {"line feeds", head + QByteArray(20 * mb, '\n'), 1.05},
        {"CR LF", head + QByteArray("\r\n").repeated(mb), 1.05},
        {"blank lines", head + QByteArray(" \t\r\n").repeated(mb / 2), 1.05},
        {"one key again and again", head + QByteArray("k=\n").repeated(mb), 1.05},
        {"one section again and again", head + QByteArray("[note]\n").repeated(mb / 4), 1.05},
        {"empty sections", head + QByteArray("[\n").repeated(mb), 1.05},
        // Where each short line is a name of its own.
        {"distinct keys", head + names("", "=\n", 2 * mb), 5},
        {"distinct sections", head + names("[", "]\n", 2 * mb), 5},
    };
    ProfileFile ini(path);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reading an empty file first makes the reader let go of the previous case's parse.
        // Without this the old parse would be part of the starting figure and hide growth.
        Put("");
        ASSERT_EQ(ini.Read(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("none")),
                  QStringLiteral("none"));
        const size_t before = HeapInUse();
        Put(c.bytes);
        ASSERT_EQ(ini.Read(QStringLiteral("A"), QStringLiteral("K"), {}), QStringLiteral("v"));
        // The sizes are made signed before the subtraction, since the heap may also have shrunk
        // and an unsigned difference would wrap to a huge number.
        EXPECT_LE(double(qint64(HeapInUse()) - qint64(before)), c.bytesPerByte * double(c.bytes.size()));
    }

    // Such a file is still written as any other.
    ASSERT_EQ(ini.Write(QStringLiteral("note"), QStringLiteral("Added"), QStringLiteral("1")),
              ProfileResult::Ok);
    // The file left by the last case is the one with distinct sections. The generated names
    // include "note" as well, at i = 83525, but the first section of that name gets the key, so
    // the new line stands right after the head.
    EXPECT_EQ(Bytes(), head + "Added=1\n" + names("[", "]\n", 2 * mb));
}

// Readers of one file made one after another share one parse of it: a comment read for each
// table row parses the comment file once, and no reader sees it out of date.
TEST_F(ProfileTest, ReadersOfOneFileShareItsParse)
{
    const QString a = QStringLiteral("A"), k = QStringLiteral("K");
    QByteArray file = "[A]\nK=one\n";
    // The shift binds tighter than the comparison, so the file grows to 8 MB. The current size
    // serves as the key number; it rises with each line, so no key repeats.
    while (file.size() < 8 << 20)
        file += "N" + QByteArray::number(file.size()) + "=a comment\n";
    Put(file);
    auto heapSince = [](size_t then) { return qint64(HeapInUse()) - qint64(then); };
    (void)ProfileFile(path); // the file is known from here on, and nothing parsed yet
    const size_t before = HeapInUse();
    ASSERT_EQ(ProfileFile(path).Read(a, k, {}), QStringLiteral("one"));
    // The temporary reader is already destroyed here. Growth of at least the file's size means
    // that the parse outlives it, ready for the next reader.
    EXPECT_GE(heapSince(before), file.size()) << "the parse is kept once its reader is gone";
    const size_t kept = HeapInUse();
    {
        ProfileFile second(path);
        ASSERT_EQ(second.Read(a, k, {}), QStringLiteral("one"));
        // A second parse would add at least another file size, as the first did, so growth below a
        // quarter of it means the kept parse was used.
        EXPECT_LT(heapSince(kept), file.size() / 4) << "a second reader parses the file again";
    }

    // A write through one reader is what every other reads next, and so is a change from outside.
    ProfileFile reader(path);
    ProfileFile(path).Write(a, k, QStringLiteral("two"));
    EXPECT_EQ(reader.Read(a, k, {}), QStringLiteral("two"));
    Put("[A]\nK=three\n");
    EXPECT_EQ(reader.Read(a, k, {}), QStringLiteral("three"));
    EXPECT_EQ(ProfileFile(path).Read(a, k, {}), QStringLiteral("three"));
}

// ---- Batches

namespace
{

ProfileChange Set(const char *section, const char *key, const char *value)
{
    return {QString::fromUtf8(section), QString::fromUtf8(key), QString::fromUtf8(value)};
}

// No value means delete, which is not the same as an empty value: Set with "" writes a key that is
// present and empty.
ProfileChange Remove(const char *section, const char *key)
{
    return {QString::fromUtf8(section), QString::fromUtf8(key), std::nullopt};
}

class ProfileBatch : public ProfileTest
{
protected:
    QString onePath = dir.filePath(QStringLiteral("one.ini"));

    // The file (absent for a null array) changed by the batch and by the same changes one by one:
    // both give the same bytes and the same result.
    void ExpectSameAsOneByOne(const QByteArray &file, CodePage cp, const QList<ProfileChange> &changes,
                              const std::string &trace)
    {
        SCOPED_TRACE(trace);
        // One test calls this many times with the same two paths, so what the previous call left
        // is removed before the new file is laid down.
        for (const QString &p : {path, onePath}) {
            QFile::remove(p);
            // A null array means no file at all, while an empty but non-null one means a file of
            // zero bytes. isEmpty would treat both alike.
            if (!file.isNull()) {
                QFile f(p);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(file);
            }
        }
        ProfileFile one(onePath, cp);
        ProfileResult expected = ProfileResult::Ok;
        // The last result other than Ok is kept, so a substitution early in the list is not lost
        // when later writes go well. The batch must report that same result.
        for (const ProfileChange &c : changes) {
            const ProfileResult r =
                c.Value ? one.Write(c.Section, c.Key, *c.Value) : one.Delete(c.Section, c.Key);
            if (r != ProfileResult::Ok)
                expected = r;
        }
        EXPECT_EQ(ProfileFile(path, cp).WriteMany(changes), expected);
        // Checked apart from the bytes because Bytes() is empty both for a missing and for an
        // empty file. A batch of removals on a missing file must not create one.
        EXPECT_EQ(QFile::exists(path), QFile::exists(onePath));
        QFile f(onePath);
        const QByteArray wanted = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        EXPECT_EQ(Bytes(), wanted) << "batch:\n"
                                   << Bytes().toStdString() << "\none by one:\n"
                                   << wanted.toStdString();
        // What the batch wrote is what the next read finds.
        for (const ProfileChange &c : changes)
            EXPECT_EQ(ProfileFile(path, cp).Read(c.Section, c.Key, QStringLiteral("-"), 100),
                      one.Read(c.Section, c.Key, QStringLiteral("-"), 100));
    }
};

} // namespace

TEST_F(ProfileBatch, GivesTheBytesOfTheChangesOneByOne)
{
    // The changes of a batch build on each other in order. In "the same key again", K is set to 2
    // and 3, removed, then set to 4, so K must end as 4, and N, added and then removed, must be
    // gone. No expected bytes are listed here, as the single writes supply them.
    const struct Case {
        const char *Name;
        QByteArray File;
        CodePage Cp;
        QList<ProfileChange> Changes;
    } cases[] = {
        {"adds, replaces and removes across sections",
         "[A]\r\nK=1\r\nL=2\r\n\r\n[B]\r\nX=1\r\n",
         CodePage::Windows1251,
         {Remove("A", "L"), Set("A", "M", "3"), Set("a", "k", "5"), Set("B", "Y", "Ж"), Set("C", "Z", "1"),
          Set("D", "Q", "2"), Set("c", "W", "2"), Set("b", "x", "9")}},
        {"the same key again",
         "[A]\nK=1\n",
         CodePage::System,
         {Set("A", "K", "2"), Set("a", "k", "3"), Remove("A", "K"), Set("A", "K", "4"), Set("A", "N", "1"),
          Remove("A", "N")}},
        {"a key removed after one was added to its section",
         "[A]\nK=1\nL=2\n\n[B]\nX=1\n",
         CodePage::System,
         {Set("A", "N", "1"), Remove("A", "L"), Set("A", "O", "1")}},
        {"lines at the end of a section removed before and after an addition",
         "[A]\r\nx=1\r\n\r\ny=2\r\n  \r\n[B]\r\nz=1\r\n\r\n",
         CodePage::Windows1251,
         {Remove("A", "y"), Set("A", "n", "1"), Set("B", "m", "1"), Set("B", "o", "1"), Remove("B", "z")}},
        {"every key of a section removed, then one added",
         "[A]\nx=1\ny=2\n\n[B]\n",
         CodePage::System,
         {Remove("A", "x"), Remove("A", "y"), Set("A", "z", "1")}},
        {"a last line without its line end",
         "[A]\nV=y\r",
         CodePage::System,
         {Set("A", "W", "3"), Set("B", "X", "4"), Set("A", "V", "5")}},
        {"the last CR LF of a file of LF removed",
         "[A]\nK=1\r\nL=2\n",
         CodePage::System,
         {Remove("A", "K"), Set("A", "M", "3"), Set("B", "N", "4")}},
        {"names that are not plain",
         "[A]\r\nk=1\r\n",
         CodePage::Windows1251,
         {Set("A", " k", "2"), Set("A", "a=b", "3"), Set("A", "[x", "4"), Set("S]", "k", "5"),
          Set("A", "😀", "6"), Set("A", "a", "7"), Set("A", "", "8"), Set("A", "n", "line\nbreak")}},
        {"duplicate keys and sections",
         "[A]\nK=1\nK=2\n[a]\nK=3\nL=4\n",
         CodePage::System,
         {Remove("A", "K"), Set("A", "L", "5"), Set("A", "M", "6")}},
        {"a missing file, only removals",
         QByteArray(),
         CodePage::System,
         {Remove("A", "K"), Remove("B", "K")}},
        {"a missing file",
         QByteArray(),
         CodePage::Windows1251,
         {Set("A", "K", "1"), Remove("A", "L"), Set("B", "K", "2"), Set("a", "L", "3")}},
        {"a byte order mark alone",
         "\xEF\xBB\xBF",
         CodePage::System,
         {Set("A", "K", "1"), Set("A", "L", "2")}},
        {"nothing", "[A]\nK=1", CodePage::System, {}},
    };
    for (const Case &c : cases)
        ExpectSameAsOneByOne(c.File, c.Cp, c.Changes, c.Name);
}

TEST_F(ProfileBatch, RandomFilesAndBatchesGiveTheBytesOfOneByOne)
{
    // Small files of headers, keys, blank and other lines with mixed line ends, changed by
    // batches of names that often meet one another.
    std::mt19937 random(26);
    // Takes the list by reference so that an array keeps its length for std::size instead of
    // decaying to a pointer.
    const auto pick = [&](const auto &list) { return list[random() % std::size(list)]; };
    const char *const lines[] = {"[A]", "[a]", "[B]",   "K=1",  " k = 2 ", "L=\"3\"",
                                 "",    "  ",  "\tM=4", "junk", "[C",      "N=5=6"};
    const char *const ends[] = {"\r\n", "\n", "\n", "\r\n"};
    const char *const sections[] = {"A", "b", "C", "a", "D"};
    const char *const keys[] = {"K", "l", "M", "n", "O", "k"};
    for (int round = 0; round < 300; ++round) {
        QByteArray file;
        // From 0 to 8 lines. With none, and no cut below, the array stays null, so such a round
        // starts from a missing file.
        const int count = int(random() % 9);
        for (int i = 0; i < count; ++i)
            file += QByteArray(pick(lines)) + pick(ends);
        // Cutting the last byte leaves a lone CR where the line ended in CR LF, or no line end
        // where it ended in LF. These are the endings that need care when a line is added after
        // them.
        if (random() % 5 == 0)
            file.chop(1);
        QList<ProfileChange> changes;
        const int n = 1 + int(random() % 8);
        // From 1 to 8 changes, about a third of them removals. The value written is the index of
        // the change, so a wrong result shows which of several writes to a key won.
        for (int i = 0; i < n; ++i) {
            if (random() % 3 == 0)
                changes.append(Remove(pick(sections), pick(keys)));
            else
                changes.append(Set(pick(sections), pick(keys), std::to_string(i).c_str()));
        }
        ExpectSameAsOneByOne(file, random() % 2 ? CodePage::System : CodePage::Windows1251, changes,
                             "round " + std::to_string(round) + ": " + file.toStdString());
        // Stops at the first failing round, so its trace, which holds the whole starting file, is
        // not buried under later ones.
        if (HasFailure())
            break;
    }
}
