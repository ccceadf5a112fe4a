// File > Survey details... and Parameters > Company... in the main window: the details are offered
// with the last operator and checker used and the readings' dates, refused while the project cannot
// keep them, stored as one undo step; the company's logo is checked when chosen, copied into the
// data folder under its fixed name and removed again.

#include "CommandsFixture.h"
#include "app/AppPaths.h"
#include "app/Profile.h"
#include "survey/CompanyDialog.h"
#include "survey/SurveyDetailsDialog.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <sys/stat.h>

using namespace commandstest;
using tablestest::MakeRecord;
using tablestest::RecordFields;

namespace
{

ArchiveRecord Reading(std::uint32_t number, std::uint8_t day)
{
    RecordFields s;
    s.Number = number;
    s.Day = day;
    s.Month = 6;
    s.Year = 24;
    return MakeRecord(s);
}

QByteArray PngBytes(QColor colour)
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

const QByteArray Svg = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" "
                       "height=\"10\"><rect width=\"20\" height=\"10\" fill=\"red\"/></svg>\n";

QAction *Action(TForm1 &f, const char *name)
{
    return f.findChild<QAction *>(QLatin1String(name));
}

} // namespace

class TestSurveyDialogs : public QObject
{
    Q_OBJECT
private slots:
    void detailsOfferDefaultsRefuseAndAreOneUndoStep();
    void logoIsCheckedCopiedReplacedAndRemoved();
    void logosThatAreNoFileOrTooLargeAreToldAndNotRead();
};

void TestSurveyDialogs::detailsOfferDefaultsRefuseAndAreOneUndoStep()
{
    Program p;
    TForm1 &f = p.Start("[Survey]\nLastOperator=Sidorov\nLastCheckedBy=Orlova\n");
    QAction *details = Action(f, "ActionSurveyDetails");
    QVERIFY(details);
    QVERIFY(!details->isEnabled()); // no project yet
    const QString path = p.ProjectPath(QStringLiteral("survey.expl"));
    QVERIFY(p.WriteFile(path, ProjectBytes("", {Reading(1, 3), Reading(2, 1)}, {Reading(3, 7)}, {})));
    p.Open(path);
    QVERIFY(details->isEnabled());

    // First: what is offered; a character the file cannot keep is refused and the dialog stays;
    // then the details are entered with the "to" date of its own.
    QString offeredOperator, offeredChecker;
    QDate offeredFrom, offeredTo;
    bool fromAutomatic = false, stayedOpen = false, datesFrom1900To2100 = true;
    p.dialogs.answers.push_back(DialogButton::Ok);
    p.dialogs.dialogScript.push_back([&](QDialog &d) {
        auto *dialog = qobject_cast<SurveyDetailsDialog *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        offeredOperator = dialog->OperatorEdit()->text();
        offeredChecker = dialog->CheckedByEdit()->text();
        offeredFrom = dialog->DateEdit(0)->date();
        offeredTo = dialog->DateEdit(1)->date();
        // The survey's dates lie from 1900 to 2100: the editors offer no others.
        for (int i = 0; i < 2; ++i) {
            datesFrom1900To2100 = datesFrom1900To2100 &&
                                  dialog->DateEdit(i)->minimumDate() == QDate(1900, 1, 1) &&
                                  dialog->DateEdit(i)->maximumDate() == QDate(2100, 12, 31);
        }
        fromAutomatic = dialog->FromReadings(0)->isChecked() && !dialog->DateEdit(0)->isEnabled();
        dialog->ClientEdit()->setText(QStringLiteral("Client ✓"));
        dialog->accept();
        stayedOpen = dialog->result() != QDialog::Accepted;
        dialog->ClientEdit()->setText(QStringLiteral("Городская управа"));
        dialog->ObjectEdit()->setText(QStringLiteral("Bridge 4"));
        dialog->CheckedByEdit()->setText(QStringLiteral("Kuznetsova"));
        dialog->RequirementEdit()->setPlainText(QStringLiteral("EN 1992-1-1\nXC4"));
        dialog->FromReadings(1)->setChecked(false);
        dialog->DateEdit(1)->setDate(QDate(2024, 6, 9));
        dialog->accept();
        return dialog->result();
    });
    details->trigger();
    QCOMPARE(offeredOperator, QStringLiteral("Sidorov"));
    QCOMPARE(offeredChecker, QStringLiteral("Orlova"));
    QCOMPARE(offeredFrom, QDate(2024, 6, 1));
    QCOMPARE(offeredTo, QDate(2024, 6, 7));
    QVERIFY(fromAutomatic);
    QVERIFY(datesFrom1900To2100);
    QVERIFY(stayedOpen);
    QCOMPARE(p.dialogs.messages.size(), 1);
    QVERIFY(p.dialogs.messages[0].text.contains(QStringLiteral("cannot keep: ✓")));

    SurveyDetails expected;
    expected.Client = QStringLiteral("Городская управа");
    expected.Object = QStringLiteral("Bridge 4");
    expected.Operator = QStringLiteral("Sidorov");
    expected.CheckedBy = QStringLiteral("Kuznetsova");
    expected.Requirement = QStringLiteral("EN 1992-1-1\nXC4");
    expected.To = QDate(2024, 6, 9);
    QCOMPARE(ReadSurveyDetails(f.Store().CommentPath()), expected);
    QVERIFY(f.Store().Modified());
    QCOMPARE(f.ActionUndo->toolTip(), QStringLiteral("Undo change of the survey details"));
    // The names used are offered next time, in this project or another.
    const ProfileFile ini(Paths().settingsFile);
    QCOMPARE(ini.Read(QStringLiteral("Survey"), QStringLiteral("LastCheckedBy"), {}, 100),
             QStringLiteral("Kuznetsova"));

    // The project's own names come before the last ones used; a cancelled dialog changes nothing.
    QString shownChecker;
    p.dialogs.dialogScript.push_back([&](QDialog &d) {
        shownChecker = static_cast<SurveyDetailsDialog &>(d).CheckedByEdit()->text();
        return int(QDialog::Rejected);
    });
    details->trigger();
    QCOMPARE(shownChecker, QStringLiteral("Kuznetsova"));
    QCOMPARE(ReadSurveyDetails(f.Store().CommentPath()), expected);

    f.ActionUndo->trigger();
    QVERIFY(ReadSurveyDetails(f.Store().CommentPath()).IsEmpty());
    f.ActionRedo->trigger();
    QCOMPARE(ReadSurveyDetails(f.Store().CommentPath()), expected);

    p.dialogs.answers.push_back(DialogButton::No); // not saved
    f.ActionClose->trigger();
    QVERIFY(!f.Store().IsOpen());
    QVERIFY(!details->isEnabled());
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestSurveyDialogs::logoIsCheckedCopiedReplacedAndRemoved()
{
    Program p;
    TForm1 &f = p.Start();
    QAction *company = Action(f, "ActionCompany");
    QVERIFY(company);
    const QString dataFolder = Paths().programFolder;
    const QString sources = p.folder.filePath(QStringLiteral("sources"));
    QVERIFY(QDir().mkpath(sources));
    const QString png = sources + QStringLiteral("/mark.png");
    const QString fake = sources + QStringLiteral("/fake.png");     // a text under an image's name
    const QString broken = sources + QStringLiteral("/broken.png"); // a PNG's signature, then nothing
    const QString svg = sources + QStringLiteral("/mark.svg");
    QVERIFY(p.WriteFile(png, PngBytes(Qt::blue)));
    QVERIFY(p.WriteFile(fake, "not an image"));
    QVERIFY(p.WriteFile(broken, PngBytes(Qt::red).left(40)));
    QVERIFY(p.WriteFile(svg, Svg));

    // Faulty files are told and leave the preview empty; a good one is shown.
    QStringList previews;
    p.dialogs.files = {fake, broken, png};
    p.dialogs.answers = {DialogButton::Ok, DialogButton::Ok};
    p.dialogs.dialogScript.push_back([&](QDialog &d) {
        auto &dialog = static_cast<CompanyDialog &>(d);
        dialog.NameEdit()->setText(QStringLiteral("Testing Lab Ltd"));
        dialog.AddressEdit()->setPlainText(QStringLiteral("1 Main St\nSpringfield"));
        for (int i = 0; i < 3; ++i) {
            dialog.ChooseButton()->click();
            previews << (dialog.Preview()->pixmap().isNull() ? QStringLiteral("none")
                                                             : QStringLiteral("logo"));
        }
        return int(QDialog::Accepted);
    });
    company->trigger();
    QCOMPARE(previews, (QStringList{QStringLiteral("none"), QStringLiteral("none"), QStringLiteral("logo")}));
    QCOMPARE(p.dialogs.messages.size(), 2);
    QVERIFY(p.dialogs.messages[0].text.contains(QStringLiteral("is no PNG, JPEG or SVG image")));
    QVERIFY(p.dialogs.messages[1].text.contains(QStringLiteral("damaged or not supported")));
    const ProfileFile ini(Paths().settingsFile);
    CompanyBlock stored = ReadCompanyBlock(ini);
    QCOMPARE(stored.Name, QStringLiteral("Testing Lab Ltd"));
    QCOMPARE(stored.Address, QStringLiteral("1 Main St\nSpringfield"));
    QCOMPARE(stored.Logo, dataFolder + QStringLiteral("/company-logo.png"));
    // The report uses the program's copy, not the file chosen.
    QVERIFY(QFile::remove(png));
    QCOMPARE(ReadAll(stored.Logo), PngBytes(Qt::blue));

    // Another logo replaces the copy, whatever its format; the dialog shows the one kept.
    bool shownKept = false;
    p.dialogs.files = {svg};
    p.dialogs.dialogScript.push_back([&](QDialog &d) {
        auto &dialog = static_cast<CompanyDialog &>(d);
        shownKept = !dialog.Preview()->pixmap().isNull() && dialog.RemoveButton()->isEnabled();
        dialog.ChooseButton()->click();
        return int(QDialog::Accepted);
    });
    company->trigger();
    QVERIFY(shownKept);
    stored = ReadCompanyBlock(ini);
    QCOMPARE(stored.Logo, dataFolder + QStringLiteral("/company-logo.svg"));
    QCOMPARE(ReadAll(stored.Logo), Svg);
    QVERIFY(!QFile::exists(dataFolder + QStringLiteral("/company-logo.png")));

    // A removal that is cancelled keeps the logo; one that is accepted removes the copy.
    for (const bool accepted : {false, true}) {
        p.dialogs.dialogScript.push_back([accepted](QDialog &d) {
            static_cast<CompanyDialog &>(d).RemoveButton()->click();
            return int(accepted ? QDialog::Accepted : QDialog::Rejected);
        });
        company->trigger();
        QCOMPARE(QFile::exists(dataFolder + QStringLiteral("/company-logo.svg")), !accepted);
    }
    stored = ReadCompanyBlock(ini);
    QVERIFY(stored.Logo.isEmpty());
    QCOMPARE(stored.Name, QStringLiteral("Testing Lab Ltd"));
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestSurveyDialogs::logosThatAreNoFileOrTooLargeAreToldAndNotRead()
{
    Program p;
    TForm1 &f = p.Start();
    QAction *company = Action(f, "ActionCompany");
    QVERIFY(company);
    // A FIFO nobody writes into, behind a link (a read would wait for ever), and a PNG beyond the
    // size limit.
    const QString fifo = p.folder.filePath(QStringLiteral("pipe"));
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = p.folder.filePath(QStringLiteral("logo.png"));
    QVERIFY(QFile::link(fifo, link));
    const QString large = p.folder.filePath(QStringLiteral("large.png"));
    {
        QFile file(large);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\x89PNG\r\n\x1A\n");
        QVERIFY(file.resize((qint64(MaxLogoMegabytes) << 20) + 1));
    }
    const QString noFile = QStringLiteral("\"%1\" is no regular file; a logo is read from a file only.");
    const QString tooLarge = QStringLiteral("The file \"%1\" is larger than 4 MB, the most a logo may have.");

    // Chosen: told, and the logo stays as it was.
    p.dialogs.files = {link, large};
    p.dialogs.answers = {DialogButton::Ok, DialogButton::Ok};
    p.dialogs.dialogScript.push_back([](QDialog &d) {
        auto &dialog = static_cast<CompanyDialog &>(d);
        dialog.ChooseButton()->click();
        dialog.ChooseButton()->click();
        return int(dialog.NewLogo() ? QDialog::Rejected : QDialog::Accepted);
    });
    company->trigger();
    QCOMPARE(p.dialogs.messages.size(), 2);
    QCOMPARE(p.dialogs.messages[0].text, noFile.arg(link));
    QCOMPARE(p.dialogs.messages[1].text, tooLarge.arg(large));

    // Kept in the settings: the preview says why there is none.
    for (const QString &kept : {link, large}) {
        ProfileFile ini(Paths().settingsFile);
        QVERIFY(WriteCompanyBlock(ini, {QStringLiteral("Lab"), {}, kept}));
        QString shown;
        p.dialogs.dialogScript.push_back([&](QDialog &d) {
            auto &dialog = static_cast<CompanyDialog &>(d);
            shown =
                dialog.Preview()->pixmap().isNull() ? dialog.Preview()->text() : QStringLiteral("a picture");
            return int(QDialog::Rejected);
        });
        company->trigger();
        QCOMPARE(shown, (kept == link ? noFile : tooLarge).arg(kept));
    }
    QCOMPARE(p.dialogs.unexpected, 0);
}

QTEST_MAIN(TestSurveyDialogs)
#include "TestSurveyDialogs.moc"
