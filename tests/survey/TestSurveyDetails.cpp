// Survey details and the instrument's identity live in sections of their own of the comment file:
// they come back as written (Cyrillic, quotes, line breaks), leave the older sections as they were,
// are refused when the file cannot keep them, and change as one undoable step.

#include "ProjectTestKit.h"

#include "app/CodePage.h"
#include "app/Profile.h"
#include "survey/CompanyLogo.h"
#include "survey/SurveyDetails.h"

#include <QTemporaryDir>

#include <utility>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace kit;

namespace
{
// Values that strain the file format while staying acceptable: Cyrillic with guillemets, a name
// with spaces at both ends and quotes inside, a line break in Requirement, and CRLF with an empty
// line in Remarks. FaultsAreToldByField expects no fault for this sample, so a changed value must
// stay within the field limits, the code page and the date range.
SurveyDetails Sample()
{
    SurveyDetails d;
    d.Client = QStringLiteral("ООО «Мостострой»");
    d.Object = QStringLiteral(" \"Bridge\" over the river ");
    d.Location = QStringLiteral("Тверь, ул. Речная, 1");
    d.Order = QStringLiteral("2026/114-Б");
    d.From = QDate(2026, 3, 15);
    d.To = QDate(2026, 3, 21);
    d.Operator = QStringLiteral("Иванов И. И.");
    d.CheckedBy = QStringLiteral("Petrov P.");
    d.Requirement = QStringLiteral("СП 63.13330, XC3:\nc_min 25 mm");
    d.Remarks = QStringLiteral("Line one\r\n\r\nline three");
    return d;
}
} // namespace

class SurveyStore : public StoreFixture
{
protected:
    // Two sections with CRLF line ends. The tests compare these bytes exactly, as a prefix after a
    // write and as the whole file after an undo.
    const QByteArray OldComment = "[Note]\r\nComment=Bridge\r\n[CommentH]\r\nN240601100000000001=first\r\n";
    QString path;

    // Each test starts with a project open whose comment file holds OldComment, so there is no
    // survey or instrument section until the test writes one.
    void SetUp() override
    {
        StoreFixture::SetUp();
        path = Project(QStringLiteral("bridge.expl"));
        OpenWith(path, OldComment, Bytes(Records(RecordKind::H, 1, 3)), {}, {});
    }
};

TEST_F(SurveyStore, DetailsAndInstrumentRoundTripBesideTheOlderSections)
{
    const QString comments = store->CommentPath();
    // The comment file already exists with other sections; a section that is absent reads as empty
    // details rather than as an error.
    EXPECT_TRUE(ReadSurveyDetails(comments).IsEmpty());
    EXPECT_TRUE(ReadInstrumentIdentity(comments).IsEmpty());

    const SurveyDetails wanted = Sample();
    ASSERT_TRUE(WriteSurveyDetails(comments, wanted));
    // Only Remarks differs from what was written: its CRLF pairs come back as single LFs. The
    // leading and trailing spaces and the quotes of Object must survive unchanged.
    SurveyDetails expected = wanted;
    expected.Remarks = QStringLiteral("Line one\n\nline three"); // line breaks come back as LF
    EXPECT_EQ(ReadSurveyDetails(comments), expected);
    const InstrumentIdentity instrument{QStringLiteral("ZARNEX v2.14 \u2116 0042"),
                                        QDateTime(QDate(2026, 3, 21), QTime(17, 5, 9))};
    ASSERT_TRUE(WriteInstrumentIdentity(comments, instrument));
    InstrumentIdentity kept = instrument;
    kept.Version = QStringLiteral("ZARNEX v2.14 \u2116 0042"); // № is in Windows-1251
    EXPECT_EQ(ReadInstrumentIdentity(comments), kept);

    const QByteArray written = ReadAll(comments);
    // The new sections go after the old text, which stays byte for byte the same.
    EXPECT_TRUE(written.startsWith(OldComment)) << written.toStdString();
    // The file holds Windows-1251 bytes, so the Cyrillic line has to be encoded before it can be
    // searched for.
    EXPECT_TRUE(written.contains(EncodeWindows1251(QStringLiteral("Client=ООО «Мостострой»\r\n"))));
    // Writing the same again changes nothing; a cleared field goes from the file.
    ASSERT_TRUE(WriteSurveyDetails(comments, expected));
    // The first write had CRLF in Remarks and this one has LF, yet the bytes are equal: both kinds
    // of line break are stored in one form.
    EXPECT_EQ(ReadAll(comments), written);
    expected.Order.clear();
    ASSERT_TRUE(WriteSurveyDetails(comments, expected));
    EXPECT_FALSE(ReadAll(comments).contains("Order="));
    EXPECT_EQ(ReadSurveyDetails(comments), expected);

    // An instrument's text the file cannot hold loses those characters only.
    ASSERT_TRUE(WriteInstrumentIdentity(comments, {QStringLiteral("v3 \u4E2D\u0001ok"), {}}));
    // U+4E2D has no place in Windows-1251 and U+0001 is a control character; both are dropped and
    // the spaces and letters around them stay. Survey details with such a character are refused by
    // CheckSurveyDetails instead.
    EXPECT_EQ(ReadInstrumentIdentity(comments).Version, QStringLiteral("v3 ok"));
}

TEST_F(SurveyStore, ChangeIsOneUndoableStep)
{
    const SurveyDetails wanted = Sample();
    // The change goes through the store rather than straight to the file, which is what makes it
    // undoable.
    ASSERT_EQ(ChangeSurveyDetails(*store, wanted), CommentPartChange::Changed);
    EXPECT_EQ(ReadSurveyDetails(store->CommentPath()).Client, wanted.Client);
    // Giving back what was just read is no change. It must not add an undo step either, since the
    // single UndoStep below has to reach the original file.
    EXPECT_EQ(ChangeSurveyDetails(*store, ReadSurveyDetails(store->CommentPath())),
              CommentPartChange::Unchanged);
    EXPECT_TRUE(store->Modified());
    EXPECT_EQ(ui.UndoHint, UndoTextsSurveyDetails.UndoHint.Text());
    store->UndoStep();
    EXPECT_TRUE(ReadSurveyDetails(store->CommentPath()).IsEmpty());
    // Undo brings back the exact bytes, so not even an empty section header may be left behind.
    EXPECT_EQ(ReadAll(store->CommentPath()), OldComment);
}

TEST(SurveyDetails, FaultsAreToldByField)
{
    struct Case {
        const char *what;
        SurveyDetails details;
        const char *fault; // part of the English message; nullptr: accepted
    };
    SurveyDetails tooLong, unstorable, controls, reversed, remarks;
    // One character past the limit, 201 where the message names 200.
    tooLong.Client = QString(ShortFieldLength + 1, QLatin1Char('x'));
    unstorable.Object = QStringLiteral("Bridge \u4E2D");
    // A line break is refused in a short field, although Requirement in the sample and Remarks
    // below may hold one.
    controls.Operator = QStringLiteral("Ivanov\nIvan");
    // Both days lie within the accepted years and differ by one, so only their order can cause the
    // fault.
    reversed.From = QDate(2026, 3, 2);
    reversed.To = QDate(2026, 3, 1);
    remarks.Remarks = QStringLiteral("two\r\nlines");
    const Case cases[] = {
        {"sample", Sample(), nullptr},
        {"too long", tooLong, "The field \"Client\" is longer than 200"},
        {"not in the code page", unstorable, "The field \"Object\" holds characters"},
        {"line break in a short field", controls, "The field \"Operator\" holds characters"},
        {"dates reversed", reversed, "first date is later"},
        {"line breaks in remarks", remarks, nullptr},
    };
    for (const Case &c : cases) {
        const QString fault = CheckSurveyDetails(c.details, LangEng);
        // A null pointer demands an empty message. Otherwise a part of the message is enough, so
        // its remaining words may change without touching the table.
        if (!c.fault)
            EXPECT_TRUE(fault.isEmpty()) << c.what << ": " << fault.toStdString();
        else
            EXPECT_TRUE(fault.contains(QString::fromUtf8(c.fault))) << c.what << ": " << fault.toStdString();
    }
    // The field's name is translated along with the sentence around it.
    EXPECT_TRUE(CheckSurveyDetails(tooLong, LangRus).startsWith(QStringLiteral("Поле \"Заказчик\"")));
}

TEST_F(SurveyStore, DatesOutsideTheYears1900To2100AreRefusedAndNotReadBack)
{
    // Both ends of the range are inclusive, so each is paired with its neighbour just outside:
    // 1899-12-31 is refused and 1900-01-01 kept, 2100-12-31 kept and 2101-01-01 refused.
    // 2026-02-30 is no calendar day, hence its null date.
    const struct {
        QString stored; // as written into the file
        QDate date;     // as given to the check; its validity decides the case
        bool kept;
    } cases[] = {
        {QStringLiteral("-0001-01-01"), QDate(-1, 1, 1), false},
        {QStringLiteral("1899-12-31"), QDate(1899, 12, 31), false},
        {QStringLiteral("1900-01-01"), QDate(1900, 1, 1), true},
        {QStringLiteral("2100-12-31"), QDate(2100, 12, 31), true},
        {QStringLiteral("2101-01-01"), QDate(2101, 1, 1), false},
        {QStringLiteral("9999-12-31"), QDate(9999, 12, 31), false},
        {QStringLiteral("2026-02-30"), QDate(), false},
    };
    const QString comments = store->CommentPath();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        // Guards the table itself: text and date of a row must name the same day. For the row with
        // a null date the text is compared with itself and passes.
        ASSERT_EQ(c.stored, c.date.isValid() ? c.date.toString(QStringLiteral("yyyy-MM-dd")) : c.stored);
        // The check, for the dialog and the command line alike.
        SurveyDetails given;
        given.From = c.date;
        // A null date means an unset field to the check, so the impossible day can be tried only
        // through the file below.
        if (c.date.isValid()) {
            EXPECT_EQ(CheckSurveyDetails(given, LangEng),
                      c.kept ? QString()
                             : QStringLiteral("The survey's dates must lie from 1900-01-01 to 2100-12-31."));
        }
        // Stored as it was written by hand: a date out of range is not used, and is told.
        ProfileFile file(comments, CodePage::Windows1251);
        // Writing the key directly goes round WriteSurveyDetails. Only Failed is ruled out,
        // because later passes write the same To value again and the result need not be that of a
        // first write.
        ASSERT_NE(file.Write(QStringLiteral("Survey"), QStringLiteral("From"), c.stored),
                  ProfileResult::Failed);
        ASSERT_NE(file.Write(QStringLiteral("Survey"), QStringLiteral("To"), QStringLiteral("2100-12-31")),
                  ProfileResult::Failed);
        const SurveyDetails read = ReadSurveyDetails(comments);
        EXPECT_EQ(read.From, c.kept ? c.date : QDate());
        // Each date is judged alone: a refused From leaves To in use.
        EXPECT_EQ(read.To, QDate(2100, 12, 31));
        using Unused = std::vector<std::pair<QString, QString>>;
        // The unused date is reported as its key with the text found in the file, so even a day
        // that does not exist can be shown to the user.
        const Unused none, from{{QStringLiteral("From"), c.stored}};
        EXPECT_EQ(UnusedSurveyDates(comments), c.kept ? none : from);
    }
    // The check covers To as well as From, and the Russian message writes the limits as
    // day.month.year.
    SurveyDetails late;
    late.To = QDate(2101, 1, 1);
    EXPECT_EQ(CheckSurveyDetails(late, LangRus),
              QStringLiteral("Даты обследования - с 01.01.1900 по 31.12.2100."));
}

// A hand-edited file may hold fields far longer than the dialog takes: they are read cut to the
// dialog's limits (a name of 1 MB would otherwise be laid out in every report), and told.
TEST_F(SurveyStore, OverlongStoredFieldsAreReadCutAndTold)
{
    const QString comments = store->CommentPath();
    ProfileFile file(comments, CodePage::Windows1251);
    const QString client(1 << 20, QLatin1Char('c'));
    // U+0001 is the stored form of a line break in a value; reading turns it back into LF.
    const QString remarks = QStringLiteral("line\x01").repeated(2000); // 2,000 lines, 10,000 characters
    ASSERT_NE(file.Write(QStringLiteral("Survey"), QStringLiteral("Client"), client), ProfileResult::Failed);
    ASSERT_NE(file.Write(QStringLiteral("Survey"), QStringLiteral("Remarks"), remarks),
              ProfileResult::Failed);
    ASSERT_NE(file.Write(QStringLiteral("Survey"), QStringLiteral("Object"), QString(200, QLatin1Char('o'))),
              ProfileResult::Failed);

    const SurveyDetails read = ReadSurveyDetails(comments);
    EXPECT_EQ(read.Client, client.left(200));
    EXPECT_EQ(read.Remarks.size(), 4000);
    // The cut keeps the beginning: 4000 characters are the first 800 lines of "line" and its LF, 5
    // characters each.
    EXPECT_TRUE(QStringLiteral("line\n").repeated(2000).startsWith(read.Remarks));
    EXPECT_EQ(read.Object.size(), 200) << "a field at its limit is whole";
    const std::vector<std::pair<QString, qsizetype>> told = OverlongSurveyFields(comments);
    // The lengths told are the full stored ones, 1,048,576 and 10,000, not the excess. Object has
    // exactly 200 characters and is not listed.
    const std::vector<std::pair<QString, qsizetype>> expected = {{QStringLiteral("Client"), 1 << 20},
                                                                 {QStringLiteral("Remarks"), 10000}};
    EXPECT_EQ(told, expected);
}

TEST(SurveyDetails, DatesDefaultToTheRangeOfTheReadings)
{
    SurveyDetails d;
    // Unsorted, with a null date among them. QDate orders a null date before valid ones, so unless
    // it is skipped it would become the first day of the range.
    const std::vector<QDate> readings{QDate(2026, 3, 18), QDate(), QDate(2026, 3, 15), QDate(2026, 3, 21)};
    EXPECT_EQ(SurveyDates(d, readings), std::pair(QDate(2026, 3, 15), QDate(2026, 3, 21)));
    // A date that is set replaces only its own end of the range: the first day still comes from
    // the readings, the 15th.
    d.To = QDate(2026, 3, 30);
    EXPECT_EQ(SurveyDates(d, readings), std::pair(QDate(2026, 3, 15), QDate(2026, 3, 30)));
    // With neither dates nor readings both ends are null.
    EXPECT_EQ(SurveyDates(SurveyDetails{}, {}), std::pair(QDate(), QDate()));
}

TEST(SurveyDetails, CompanyBlockInTheSettings)
{
    QTemporaryDir dir;
    ProfileFile settings(dir.filePath(QStringLiteral("ZARNEX.ini")));
    // The quotes and the line break must survive the settings file. No logo.png is created, so the
    // path is kept as plain text whether or not the file exists.
    const CompanyBlock company{QStringLiteral("Lab \"Beton\""), QStringLiteral("1 Main St\nTver"),
                               dir.filePath(QStringLiteral("logo.png"))};
    ASSERT_TRUE(WriteCompanyBlock(settings, company));
    // A second ProfileFile on the same path does the reading, so the values come from the disk and
    // not from the object that wrote them.
    EXPECT_EQ(ReadCompanyBlock(ProfileFile(dir.filePath(QStringLiteral("ZARNEX.ini")))), company);
}

TEST(CompanyLogo, FormatByTheFirstBytes)
{
    // The first two rows give their length because they contain NUL bytes, at which a QByteArray
    // made from a plain literal would end. For SVG, a byte order mark, XML declaration, comment
    // and DOCTYPE may come first, but the root element must be exactly svg: svgx, an svg inside
    // html and leading text are all refused.
    const struct {
        QByteArray bytes;
        LogoFormat format;
    } cases[] = {
        {QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), LogoFormat::Png},
        {QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), LogoFormat::Jpeg},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>", LogoFormat::Svg},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- drawn -->\n<!DOCTYPE svg>\n<svg width=\"1\"/>",
         LogoFormat::Svg},
        {"<?xml version=\"1.0\"?><svgx/>", LogoFormat::None},
        {"<html><svg/></html>", LogoFormat::None},
        {"text <svg/>", LogoFormat::None},
        {"GIF89a", LogoFormat::None},
        {"", LogoFormat::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LogoFormatOf(c.bytes), c.format) << c.bytes.toStdString();
}

TEST(CompanyLogo, OnlyRegularFilesWithinTheSizeLimitAreRead)
{
    QTemporaryDir dir;
    const auto at = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    const QByteArray png("\x89PNG\r\n\x1A\n", 8);
    // The shift turns megabytes into bytes: 4 gives 4,194,304. The bound is inclusive, so a file
    // of this size is read and one a byte longer is refused.
    const qint64 limit = qint64(MaxLogoMegabytes) << 20;
    // A FIFO nobody writes into: a read would wait for ever.
    ASSERT_EQ(mkfifo(QFile::encodeName(at("pipe.png")).constData(), 0600), 0);
    // The link is judged by what it points to, so it must be refused like the pipe itself.
    ASSERT_TRUE(QFile::link(at("pipe.png"), at("link-to-pipe.png")));
    // A device that never ends, read only.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), at("zero.png")));
    ASSERT_TRUE(QDir().mkdir(at("folder.png")));
    // Just within the limit, and a byte beyond it.
    for (const auto &[name, size] :
         {std::pair{"largest.png", limit}, std::pair{"too-large.png", limit + 1}}) {
        // Only the 8 signature bytes are written and resize extends the file with zeros. That
        // suffices for largest.png to be accepted as PNG, since reading looks at the first bytes
        // and does not decode the picture.
        QFile f(at(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(png), png.size());
        ASSERT_TRUE(f.resize(size));
    }
    const QString notAFile = QStringLiteral("\"%1\" is no regular file; a logo is read from a file only.");
    const QString tooLarge = QStringLiteral("The file \"%1\" is larger than 4 MB, the most a logo may have.");
    const struct {
        const char *name;
        QString fault; // %1: the file
    } cases[] = {
        {"pipe.png", notAFile},   {"link-to-pipe.png", notAFile}, {"zero.png", notAFile},
        {"folder.png", notAFile}, {"too-large.png", tooLarge},    {"largest.png", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh logo for each case, so bytes read in one cannot hide a result missing in the
        // next.
        CompanyLogo logo;
        const QString fault = ReadCompanyLogo(at(c.name), LangEng, &logo);
        EXPECT_EQ(fault, c.fault.isEmpty() ? QString() : c.fault.arg(at(c.name)));
        // An empty message means success with the whole file read; with a fault the logo stays
        // empty and its format None.
        EXPECT_EQ(logo.Bytes.size(), c.fault.isEmpty() ? limit : 0);
        EXPECT_EQ(logo.Format, c.fault.isEmpty() ? LogoFormat::Png : LogoFormat::None);
    }
    CompanyLogo logo;
    EXPECT_EQ(
        ReadCompanyLogo(at("too-large.png"), LangRus, &logo),
        QStringLiteral("Файл \"%1\" больше 4 МБ, наибольшего размера логотипа.").arg(at("too-large.png")));
}

TEST(CompanyLogo, CopyUnderTheFixedNameReplacesTheEarlierOne)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("chosen.jpeg"));
    // The 15 bytes include the literal's closing NUL, so a copy that stopped at a NUL would differ
    // from the source.
    const QByteArray jpeg("\xFF\xD8\xFF\xE0 jpeg body", 15);
    WriteAll(source, jpeg);
    // The folder is made first because storing does not create it, as the missing folder below
    // shows.
    const QString data = dir.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(data));
    WriteAll(CompanyLogoPath(data, LogoFormat::Png), "earlier logo");

    CompanyLogo logo;
    ASSERT_EQ(ReadCompanyLogo(source, LangEng, &logo), QString());
    QString copy;
    ASSERT_EQ(StoreCompanyLogo(logo, data, LangEng, &copy), QString());
    // The name comes from the format, not from the source: chosen.jpeg becomes company-logo.jpg.
    EXPECT_EQ(copy, data + QStringLiteral("/company-logo.jpg"));
    EXPECT_EQ(ReadAll(copy), jpeg);
    // The earlier logo has another extension, so the new file does not overwrite it. It has to be
    // removed, or two logos would lie side by side.
    EXPECT_FALSE(QFile::exists(CompanyLogoPath(data, LogoFormat::Png)));

    // A folder that cannot take the copy is told; nothing is claimed to be stored.
    const QString missing = dir.filePath(QStringLiteral("missing/folder"));
    // copy still holds the path of the successful store; the failure must clear it.
    const QString fault = StoreCompanyLogo(logo, missing, LangEng, &copy);
    EXPECT_TRUE(fault.startsWith(QStringLiteral("The logo could not be stored"))) << fault.toStdString();
    EXPECT_TRUE(copy.isEmpty());

    // Files that are no logo, or none at all, are told by name.
    WriteAll(dir.filePath(QStringLiteral("notes.png")), "plain text");
    EXPECT_EQ(ReadCompanyLogo(dir.filePath(QStringLiteral("notes.png")), LangEng, &logo),
              QStringLiteral("The file \"%1\" is no PNG, JPEG or SVG image.")
                  .arg(dir.filePath(QStringLiteral("notes.png"))));
    // logo held the JPEG read earlier, so a refused file must also reset what the caller passed
    // in.
    EXPECT_EQ(logo.Format, LogoFormat::None);
    // Only the beginning is compared; the reason after the colon is left open.
    EXPECT_TRUE(ReadCompanyLogo(dir.filePath(QStringLiteral("absent.png")), LangEng, &logo)
                    .startsWith(QStringLiteral("The file \"%1\" could not be read: ")
                                    .arg(dir.filePath(QStringLiteral("absent.png")))));

    // Removal touches the fixed names only.
    WriteAll(data + QStringLiteral("/other.png"), "kept");
    RemoveCompanyLogo(data);
    // The list must match exactly, which also shows that company-logo.jpg is gone.
    EXPECT_EQ(QDir(data).entryList(QDir::Files), QStringList{QStringLiteral("other.png")});
}
