/*
 * Runs the report commands of the whole program against small projects and checks what the user
 * ends up with: the preview, the PDF and CSV files, the messages and the status line. A test
 * queues its answers in the program's scripted dialogs first and then triggers the action, which
 * runs the preview and the script inside it before it returns. File names and message answers are
 * used up in order, so they must be queued as the program will ask for them. PDF files are read
 * back as text through an outside tool. Two tests work without the program and compare the
 * measuring and painting of cells with a full text layout.
 */
#include "CommandsFixture.h"
#include "FullDisk.h"

#include "app/CodePage.h"
#include "reports/ReportComments.h"
#include "reports/ReportPainter.h"
#include "reports/ReportPreview.h"
#include "reports/ReportPreviewWindow.h"
#include "survey/SurveyReportWindow.h"
#include "tables/CommentBoxes.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QTabWidget>
#include <QTextLayout>

#include <cmath>

using namespace commandstest;
using tablestest::MakeRecord;
using tablestest::MakeScan;
using tablestest::RecordFields;

namespace
{
// The time follows from the number, so neighbouring records differ in it: record 61 gets minute 1
// and second 1, record 120 minute 0 and second 2. The rebar flag is set for odd numbers.
ArchiveRecord Rec(std::uint32_t number, std::uint8_t kind)
{
    RecordFields s;
    s.Number = number;
    s.Kind = kind;
    s.Minute = std::uint8_t(number % 60);
    s.Second = std::uint8_t(number / 60 % 60);
    s.Rebar = std::uint8_t(number % 2);
    return MakeRecord(s);
}

std::vector<ArchiveRecord> Concat(std::vector<ArchiveRecord> a, const std::vector<ArchiveRecord> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<ArchiveRecord> Records(std::uint8_t kind, std::uint32_t count)
{
    std::vector<ArchiveRecord> out;
    // Numbers start at 1, so record n stands in row n of its table; a count of 0 gives an empty
    // table.
    for (std::uint32_t n = 1; n <= count; ++n)
        out.push_back(Rec(n, kind));
    return out;
}

// The comment file of the test project: the description and a comment in each table.
QByteArray CommentFile()
{
    // The keys end in the number of the record they belong to: 1 in H, 2 in D and scan 5. The
    // character \x01 stands for a line break inside a comment, because a line break in the file
    // would end the entry.
    return EncodeWindows1251(
        QStringLiteral("[Note]\r\nComment=Мост через реку, пролет 3\r\n"
                       "[CommentH]\r\nN240101100100000001=Трещина у опоры\x01второй ряд\r\n"
                       "[CommentD]\r\nN240101100200000002=D comment two\r\n"
                       "[CommentScan]\r\nN240101100000000005=Scan along the beam\r\n"));
}

// Gives the text of a PDF with a form feed between pages. When the tool is absent, hangs or fails,
// the error is returned as the text, so it shows up in the message of the check that then fails.
QString PdfText(const QString &file)
{
    QProcess p;
    // The last argument, a dash, sends the text to standard output instead of a file beside the
    // PDF.
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What the scripted preview saw.
struct PreviewSeen {
    // The starting values differ from what the tests expect, so a preview that never opened is
    // noticed.
    QString name;
    int pages = 0;
    double zoom = 0;
    bool maximized = false;
};

// Answers the preview: notes what it shows and exports it as a PDF (and a CSV when asked).
void ExportFromPreview(Program &p, const QString &pdf, PreviewSeen &seen, const QString &csv = {})
{
    // The PDF name goes in first because the script triggers that export first; swapping one
    // without the other would mix up the files.
    p.dialogs.files.push_back(pdf);
    if (!csv.isEmpty())
        p.dialogs.files.push_back(csv);
    // The script runs later, while the preview is open. It holds seen by reference, so the
    // caller's variable must live until the action returns; csv is copied.
    p.dialogs.dialogScript.push_back([&seen, csv](QDialog &d) {
        seen.name = d.objectName();
        seen.maximized = d.windowState().testFlag(Qt::WindowMaximized);
        if (auto *preview = qobject_cast<ReportPreviewWindow *>(&d)) {
            // The pages after the first are laid out while the window waits.
            if (!QTest::qWaitFor([preview] { return preview->PagesComplete(); }, 60000))
                return int(QDialog::Rejected);
            seen.pages = preview->PageCount();
            seen.zoom = preview->Zoom();
        }
        // Actions are found by object name, so this works in either language. If one is missing no
        // file is written, and reading it back fails in the test.
        if (auto *a = d.findChild<QAction *>(QString::fromLatin1(ExportPdfActionName)))
            a->trigger();
        if (!csv.isEmpty())
            if (auto *a = d.findChild<QAction *>(QString::fromLatin1(ExportCsvActionName)))
                a->trigger();
        // Rejected closes the preview as if the user had left without printing.
        return int(QDialog::Rejected);
    });
}

QString Today()
{
    // The title carries the date in the system's short format whatever language the program is set
    // to, so the expected text is made the same way.
    return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
}
} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the test
// of the same name. The tests that need the program start one of their own, so scripted answers
// and open projects do not carry over.
class TestReportCommand : public QObject
{
    Q_OBJECT
private slots:
    void noProjectDoesNothing();
    void reportOfEachTab_data();
    void reportOfEachTab();
    void pagesAreNumberedFromTwo();
    void streamedPdfHasTheLayoutsPagesAndText();
    void measuredHeightsAreThoseOfTheLaidOutText();
    void cellsPaintAsTheirLaidOutText();
    void commentTypedJustBeforeIsPrinted();
    void emptyTableAndCsvExport();
    void commentsReadOnceAreTheStoredComments();
    void exportOntoAFullDiskKeepsTheEarlierFile_data();
    void exportOntoAFullDiskKeepsTheEarlierFile();
    void exportAsksBeforeReplacing();
    void printThatCannotStartIsTold_data();
    void printThatCannotStartIsTold();
    void surveyReportInTheChosenLanguageWithReadings();
};

void TestReportCommand::noProjectDoesNothing()
{
    Program p;
    TForm1 &f = p.Start();
    f.ActionReport->trigger();
    QVERIFY(p.dialogs.dialogNames.isEmpty());
    QVERIFY(!p.Status().contains(QStringLiteral("report")));
    // Counts the dialogs that came up with no answer queued for them.
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestReportCommand::reportOfEachTab_data()
{
    // Each row is one run of the test: the language, the tab in front, texts that must appear in
    // the PDF and the exact status line.
    QTest::addColumn<bool>("russian");
    QTest::addColumn<int>("tab"); // 0 description, 1 H, 2 D, 3 Scan
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("status");
    const QString desc = QStringLiteral("Мост через реку, пролет 3");
    // The first tab has no table of its own, so the report falls back to H and the status line
    // names the H tab.
    QTest::newRow("description tab gives H")
        << false << 0
        << QStringList{QStringLiteral("thickness of the protective layer"),
                       desc,
                       QStringLiteral("Number"),
                       QStringLiteral("H, mm"),
                       QStringLiteral("Comment"),
                       QStringLiteral("Трещина у опоры"),
                       QStringLiteral("второй ряд")}
        << QStringLiteral(
               "Generated a report on the project \"Bridge 7\". Tab \"The thickness of the protective "
               "layer\"");
    QTest::newRow("H in Russian")
        << true << 1
        << QStringList{QStringLiteral("толщины защитного слоя"),
                       desc,
                       QStringLiteral("Номер"),
                       QStringLiteral("Комментарий"),
                       QStringLiteral("Арматура"),
                       QStringLiteral("Трещина у опоры")}
        << QStringLiteral("Сформирован отчет по проекту \"Bridge 7\". Вкладка \"Толщина защитного слоя\"");
    QTest::newRow("D") << false << 2
                       << QStringList{QStringLiteral("diameter of the reinforcement"),
                                      QStringLiteral("D comment two"), QStringLiteral("D, mm")}
                       << QStringLiteral("Generated a report on the project \"Bridge 7\". Tab \"Diameter\"");
    QTest::newRow("Scan") << false << 3
                          << QStringList{QStringLiteral("scan mode"), QStringLiteral("Rebar"),
                                         QStringLiteral("Comment"),   QStringLiteral("Scan along the beam"),
                                         QStringLiteral("Point"),     QStringLiteral("12.0")}
                          << QStringLiteral(
                                 "Generated a report on the project \"Bridge 7\". Tab \"Scanning\"");
    // Headings follow the language, while the comment stays as it was typed.
    QTest::newRow("Scan in Russian")
        << true << 3
        << QStringList{QStringLiteral("режиме сканирования"), QStringLiteral("Арматура"),
                       QStringLiteral("Комментарий"), QStringLiteral("Scan along the beam"),
                       QStringLiteral("Точка")}
        << QStringLiteral("Сформирован отчет по проекту \"Bridge 7\". Вкладка \"Сканирование\"");
}

void TestReportCommand::reportOfEachTab()
{
    QFETCH(bool, russian);
    QFETCH(int, tab);
    QFETCH(QStringList, texts);
    QFETCH(QString, status);
    Program p;
    TForm1 &f = p.Start();
    // The language is switched before the project is opened, so the tables are filled in it from
    // the start.
    if (russian)
        f.ActionLangRusExecute();
    const QString project = p.ProjectPath(QStringLiteral("Bridge 7.expl"));
    // Two scans, number 5 with three points and number 6 with two; the comment file has a comment
    // for scan 5.
    QVERIFY(p.WriteFile(project, ProjectBytes(CommentFile(), Records(0, 3), Records(1, 2),
                                              Concat(MakeScan(5, 3), MakeScan(6, 2, 11)))));
    p.Open(project);
    f.PageControl1->setCurrentIndex(tab);

    PreviewSeen seen;
    const QString pdf = p.folder.filePath(QStringLiteral("out.pdf"));
    // The script has to be queued before the trigger, because the trigger does not return until
    // the preview has closed.
    ExportFromPreview(p, pdf, seen);
    f.ActionReport->trigger();
    QCOMPARE(seen.name, QString::fromLatin1(ReportPreviewName));
    QCOMPARE(seen.pages, 1);
    QCOMPARE(seen.zoom, 1.0);
    QVERIFY(seen.maximized);
    QCOMPARE(p.Status(), status);
    QCOMPARE(p.dialogs.unexpected, 0);
    // The export dialog opens beside the project, under the project's name.
    const FileRequest &asked = p.dialogs.fileRequests.back();
    // The suggested name is the project's with the extension exchanged: "Bridge 7.expl" gives
    // "Bridge 7.pdf".
    QCOMPARE(asked.fileName, QStringLiteral("Bridge 7.pdf"));
    QCOMPARE(Dialogs::StartPath(asked), p.ProjectPath(QStringLiteral("Bridge 7.pdf")));

    const QString text = PdfText(pdf);
    // The title may wrap inside the date.
    QVERIFY2(text.simplified().contains(Today()), qPrintable(text));
    for (const QString &t : texts)
        QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral(" not in:\n") + text));
    // The first page carries no number. Blanks are taken out first, because the number may be read
    // back as "- 1 -".
    QVERIFY2(!QString(text).remove(QLatin1Char(' ')).contains(QStringLiteral("-1-")), qPrintable(text));
}

void TestReportCommand::pagesAreNumberedFromTwo()
{
    Program p;
    TForm1 &f = p.Start();
    const QString project = p.ProjectPath(QStringLiteral("long.expl"));
    // 120 records fill three pages, which gives a first, a middle and a last page to check.
    QVERIFY(p.WriteFile(project, ProjectBytes(CommentFile(), Records(0, 120), {}, {})));
    p.Open(project);
    f.PageControl1->setCurrentWidget(f.TabSheetH);
    PreviewSeen seen;
    const QString pdf = p.folder.filePath(QStringLiteral("long.pdf"));
    ExportFromPreview(p, pdf, seen);
    f.ActionReport->trigger();
    QCOMPARE(seen.pages, 3);
    const QString text = PdfText(pdf);
    // The text tool does not always see the blanks around the number; the layout tests do.
    QStringList pages = text.split(QChar(0x0C), Qt::SkipEmptyParts);
    // Only blanks are removed, so the one-word headings looked for below stay whole.
    for (QString &page : pages)
        page.remove(QLatin1Char(' '));
    QCOMPARE(pages.size(), 3);
    QVERIFY(!pages[0].contains(QStringLiteral("-1-")));
    QVERIFY2(pages[1].contains(QStringLiteral("-2-")), qPrintable(pages[1]));
    QVERIFY2(pages[2].contains(QStringLiteral("-3-")), qPrintable(pages[2]));
    // The header on every page; every record once.
    for (const QString &page : pages)
        QVERIFY(page.contains(QStringLiteral("Date")) && page.contains(QStringLiteral("Comment")));
    // Rows keep their order, so the last number belongs on the last page and not on the first.
    QVERIFY(pages[2].contains(QStringLiteral("120")));
    QVERIFY(!pages[0].contains(QStringLiteral("120")));
}

// Writes one report in two ways, from the complete layout and page by page from a pager, and
// expects the same pages and text from both. It runs without and with the statistics, which add a
// fourth page.
void TestReportCommand::streamedPdfHasTheLayoutsPagesAndText()
{
    Program p;
    TForm1 &f = p.Start();
    const QString project = p.ProjectPath(QStringLiteral("long.expl"));
    QVERIFY(p.WriteFile(project, ProjectBytes(CommentFile(), Records(0, 120), {}, {})));
    p.Open(project);
    const ReportCommentReader comments(f.Comments().Editor(), f.Store().CommentPath(), CommentBox::H);
    ReportRequest request;
    // The request only points to the grid's model, so the program has to stay alive while the
    // request is in use.
    request.table = &f.StringGridH->Model();
    request.description = QStringLiteral("Bridge over the river");
    request.projectFileName = project;
    // The reader is captured by reference. It is declared before the request and so outlives it.
    request.comment = [&comments](std::uint32_t position) { return comments(position); };
    request.statistics = [] {
        return ReportStatistics{{{QStringLiteral("Readings"), QStringLiteral("120")},
                                 {QStringLiteral("Evaluation"), QStringLiteral("accepted")}},
                                {}};
    };
    for (const bool withStatistics : {false, true}) {
        const ReportLayout layout = BuildReport(request, withStatistics);
        QCOMPARE(layout.pages.size(), withStatistics ? 4u : 3u);
        const QString whole = p.folder.filePath(QStringLiteral("whole.pdf"));
        const QString streamed = p.folder.filePath(QStringLiteral("streamed.pdf"));
        QVERIFY(WriteReportPdf(layout, whole, QStringLiteral("Report")));
        // A new pager is needed on each pass, since writing uses it up, as the AtEnd check after
        // the write shows.
        PagedReport report(request, withStatistics);
        QVERIFY(WriteReportPdf(report.Pager(), streamed, QStringLiteral("Report")));
        QVERIFY(report.Pager().AtEnd());
        const QString text = PdfText(streamed);
        QCOMPARE(text.split(QChar(0x0C), Qt::SkipEmptyParts).size(), qsizetype(layout.pages.size()));
        QCOMPARE(text, PdfText(whole));
        QVERIFY2(text.contains(QStringLiteral("Трещина у опоры")), qPrintable(text));
        // The statistics text must appear when it is asked for and be absent when it is not.
        QCOMPARE(text.contains(QStringLiteral("accepted")), withStatistics);
    }
}

// The measure takes short texts from the advances of their characters; the heights must be those of
// the text laid out in lines, also at widths where the text only just fits or just does not.
void TestReportCommand::measuredHeightsAreThoseOfTheLaidOutText()
{
    // One pixel is enough: nothing is drawn, the image only gives the fonts a resolution.
    QImage device(1, 1, QImage::Format_Mono);
    // Qt wants dots per metre: 1200 / 25.4 * 1000 is 47244.09, set as 47244, which Qt reads back
    // as 1200 dpi.
    device.setDotsPerMeterX(int(std::lround(1200 / 25.4 * 1000)));
    device.setDotsPerMeterY(device.dotsPerMeterX());
    const double pxPerMm = device.logicalDpiX() / 25.4;
    // The reference value: lets Qt break the text into lines at the given width, adds up their
    // heights and turns the sum into millimetres.
    const auto laidOut = [&](const ReportFont &font, const QString &text, double width, bool wrap) {
        // QTextLayout lays out a single paragraph and does not break at a newline, so newlines
        // become line separators.
        QTextLayout tl(QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator), ReportQFont(font),
                       &device);
        QTextOption option;
        option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        tl.setTextOption(option);
        double y = 0;
        tl.beginLayout();
        for (QTextLine line = tl.createLine(); line.isValid(); line = tl.createLine()) {
            // Widths come in millimetres, while the layout works in device pixels.
            line.setLineWidth(width * pxPerMm);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        tl.endLayout();
        return y / pxPerMm;
    };
    // The texts cover what makes simple adding of widths go wrong: ligatures, tabs, line breaks,
    // combining marks, no-break spaces, right-to-left script and characters that may come from
    // another font.
    const QStringList texts{QStringLiteral("12345"),
                            QStringLiteral("01.02.24"),
                            QStringLiteral("12.5 \u25BC"),
                            QStringLiteral("15.12.2026").replace(QLatin1Char('.'), QChar(0x00A0)),
                            QStringLiteral("Crack near the support, photo 12345"),
                            QStringLiteral("Трещина у опоры, второй ряд, фото 17"),
                            QStringLiteral("fi fl ffi -- \"quoted\" (x) [y] {z} 100% $5 a_b"),
                            QStringLiteral("two\nlines"),
                            QStringLiteral("tab\there"),
                            QStringLiteral("e\u0301 combined"),
                            QStringLiteral("\u05E9\u05DC\u05D5\u05DD and \u4E2D\u6587")};
    FontMeasure measure;
    for (const ReportFont &font : {ReportFont{10, false}, ReportFont{9, false}, ReportFont{14, true}})
        for (const QString &text : texts) {
            const double natural = measure.TextWidth(font, text);
            // The widths around the natural one test the edge of wrapping: for a text 20 mm wide
            // they are 19.8, 20, 20.2, 20.42 and 20.6, and 20.2 again from the fixed margin.
            for (const double width : {3.0, 18.0, 65.0, natural * 0.99, natural, natural * 1.01,
                                       natural * 1.021, natural * 1.03, natural + 0.2})
                for (const bool wrap : {false, true}) {
                    const double expected = laidOut(font, text, width, wrap);
                    QVERIFY2(
                        measure.TextHeight(font, text, width, wrap) == expected,
                        qPrintable(
                            QStringLiteral("%1 at %2 mm, %3 pt").arg(text).arg(width).arg(font.pointSize)));
                }
        }
}

// A cell's text is painted where and as the full text layout puts it, whichever way the painter
// takes to it, on the PDF's resolution and the preview's.
void TestReportCommand::cellsPaintAsTheirLaidOutText()
{
    ReportPage page;
    ReportBand &band = page.bands.emplace_back();
    const QStringList texts{
        QStringLiteral("12.03.24"),          QStringLiteral("Трещина у опоры, фото 17"),
        QStringLiteral("fi fl -- (x) 100%"), QStringLiteral("e\u0301 combined"),
        QStringLiteral("two\nlines"),        QStringLiteral("Too long for its narrow cell")};
    // Each cell starts 1 mm below the one before, in a left and a centred column. The last ends at
    // 100 mm down and the right column at 130 mm across, within the image of 140 by 110 mm.
    double y = 5;
    for (const QString &text : texts)
        for (const CellAlign align : {CellAlign::Left, CellAlign::Centre}) {
            ReportCell cell;
            // The narrow cell makes its text wrap to more lines than fit, which brings in the
            // clipping. The text with a line break gets double height.
            cell.rect =
                QRectF(align == CellAlign::Left ? 5 : 70, y, text.startsWith(QLatin1String("Too")) ? 20 : 60,
                       text.contains(QLatin1Char('\n')) ? 12 : 6);
            cell.text = text;
            cell.align = align;
            // The text with possible ligatures is set larger and bold, so a second font is painted
            // too.
            cell.font = ReportFont{text.startsWith(QLatin1Char('f')) ? 14.0 : 10.0,
                                   text.startsWith(QLatin1Char('f'))};
            band.cells.push_back(cell);
            y += cell.rect.height() + 1;
        }
    for (const int dpi : {96, 300}) {
        const auto blank = [dpi] {
            // The size in pixels follows the resolution: 529 by 415 at 96 dpi and 1653 by 1299 at
            // 300 dpi.
            QImage image(int(140 / 25.4 * dpi), int(110 / 25.4 * dpi), QImage::Format_Grayscale8);
            image.setDotsPerMeterX(int(std::lround(dpi / 25.4 * 1000)));
            image.setDotsPerMeterY(image.dotsPerMeterX());
            // A new QImage holds undefined pixels, so it must be filled before anything is painted
            // or compared.
            image.fill(Qt::white);
            return image;
        };
        QImage painted = blank();
        {
            // The inner block ends the painter before the image is read.
            QPainter painter(&painted);
            PaintReportPage(painter, page);
        }
        QImage expected = blank();
        {
            QPainter painter(&expected);
            painter.setPen(Qt::black);
            const double px = expected.logicalDpiX() / 25.4;
            for (const ReportCell &cell : band.cells) {
                // The text area is the cell less a gap on each side, in pixels.
                const QRectF inner(
                    cell.rect.left() * px + CellGapX * px, cell.rect.top() * px + CellGapY * px,
                    (cell.rect.width() - 2 * CellGapX) * px, (cell.rect.height() - 2 * CellGapY) * px);
                // Tying the font to the image makes its point size follow the image's resolution
                // rather than the screen's.
                QTextLayout tl(QString(cell.text).replace(QLatin1Char('\n'), QChar::LineSeparator),
                               QFont(ReportQFont(cell.font), &expected), &expected);
                QTextOption option(cell.align == CellAlign::Left ? Qt::AlignLeft : Qt::AlignHCenter);
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                tl.setTextOption(option);
                double height = 0;
                tl.beginLayout();
                for (QTextLine line = tl.createLine(); line.isValid(); line = tl.createLine()) {
                    line.setLineWidth(inner.width());
                    line.setPosition(QPointF(0, height));
                    height += line.height();
                }
                tl.endLayout();
                // Each call replaces the clip of the previous cell, so text too tall for its cell
                // is cut at that cell's edge.
                painter.setClipRect(QRectF(cell.rect.left() * px, cell.rect.top() * px,
                                           cell.rect.width() * px, cell.rect.height() * px));
                // Text lower than its cell is centred. For taller text the offset would be
                // negative, and max keeps its first line at the top.
                tl.draw(&painter,
                        QPointF(inner.left(), inner.top() + std::max(0.0, (inner.height() - height) / 2)));
            }
        }
        // Glyphs placed a pixel apart would differ in most of their ink.
        int ink = 0, differing = 0;
        for (int r = 0; r < painted.height(); ++r) {
            const uchar *a = painted.constScanLine(r), *b = expected.constScanLine(r);
            for (int c = 0; c < painted.width(); ++c) {
                // Ink counts the dark pixels of the expected image. A pixel differs only when the
                // grey values are more than 96 steps apart, so slight differences in smoothing are
                // let through.
                ink += b[c] < 128;
                differing += std::abs(int(a[c]) - int(b[c])) > 96;
            }
        }
        // Two blank images would agree perfectly, so there must be enough ink for the comparison
        // to mean something.
        QVERIFY2(ink > 1000, qPrintable(QString::number(ink)));
        // Less than one differing pixel for each 50 of ink is allowed: with 5000 dark pixels, at
        // most 99.
        QVERIFY2(differing * 50 < ink,
                 qPrintable(QStringLiteral("%1 dpi: %2 of %3").arg(dpi).arg(differing).arg(ink)));
    }
}

void TestReportCommand::commentTypedJustBeforeIsPrinted()
{
    Program p;
    TForm1 &f = p.Start();
    const QString project = p.ProjectPath(QStringLiteral("typed.expl"));
    QVERIFY(p.WriteFile(project, ProjectBytes(CommentFile(), Records(0, 1), Records(1, 3), {})));
    p.Open(project);
    f.PageControl1->setCurrentWidget(f.TabSheetD);
    // The third D row has no comment in the file, so its text in the report can only come from the
    // memo.
    f.StringGridD->SelectRow(3);
    f.MemoCommentD->setPlainText(QStringLiteral("Typed a second ago"));
    // Lets the event loop run for a second; the test itself never asks for the comment to be
    // saved.
    QTest::qWait(1000);
    PreviewSeen seen;
    const QString pdf = p.folder.filePath(QStringLiteral("typed.pdf"));
    ExportFromPreview(p, pdf, seen);
    f.ActionReport->trigger();
    const QString text = PdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("Typed a second ago")), qPrintable(text));
    // The stored comment of another row must still be there beside the new one.
    QVERIFY2(text.contains(QStringLiteral("D comment two")), qPrintable(text));
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestReportCommand::emptyTableAndCsvExport()
{
    Program p;
    TForm1 &f = p.Start();
    const QString project = p.ProjectPath(QStringLiteral("Bridge 7.expl"));
    QVERIFY(p.WriteFile(project, ProjectBytes(CommentFile(), Records(0, 2), {}, {})));
    p.Open(project);

    // The empty D table: the header and one empty row.
    f.PageControl1->setCurrentWidget(f.TabSheetD);
    PreviewSeen seen;
    const QString pdf = p.folder.filePath(QStringLiteral("empty.pdf"));
    const QString csv = p.folder.filePath(QStringLiteral("rows")); // the extension is added
    ExportFromPreview(p, pdf, seen, csv);
    f.ActionReport->trigger();
    QCOMPARE(seen.pages, 1);
    QVERIFY(PdfText(pdf).contains(QStringLiteral("D, mm")));
    const QByteArray empty = ReadAll(csv + QStringLiteral(".csv"));
    // The file starts with the UTF-8 byte order mark, even when the table is empty.
    QVERIFY2(empty.startsWith("\xEF\xBB\xBF"), empty.constData());

    // The H rows as CSV: the header line, one line per row, the comment with its line break. The
    // PDF of the same name is replaced after the question.
    f.PageControl1->setCurrentWidget(f.TabSheetH);
    const QString csvH = p.folder.filePath(QStringLiteral("h.csv"));
    // The answer is for the PDF, which the first half of the test has already written; h.csv is
    // new and raises no question.
    p.dialogs.answers.push_back(DialogButton::Yes);
    ExportFromPreview(p, pdf, seen, csvH);
    f.ActionReport->trigger();
    // Skips the three bytes of the byte order mark, so that the first line starts with its
    // heading.
    const QStringList lines = QString::fromUtf8(ReadAll(csvH).mid(3)).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 4); // header, two rows, the empty text after the last line end
    // Where the decimal point is a comma, fields are separated by semicolons, or a number would
    // fall apart into two fields.
    const QChar sep = f.StringGridH->Model().DecimalPoint() == QStringLiteral(",") ? ';' : ',';
    QVERIFY2(lines[0].startsWith(QStringLiteral("Date") + sep + QStringLiteral("Time")),
             qPrintable(lines[0]));
    // Inside a comment the line break is a bare \n between quotes, while rows end in \r\n, so
    // splitting at \r\n keeps the row in one piece.
    QVERIFY2(lines[1].endsWith(QStringLiteral("\"Трещина у опоры\nвторой ряд\"")), qPrintable(lines[1]));
    QVERIFY(lines[2].contains(sep + QStringLiteral("02") + sep));
    QCOMPARE(p.dialogs.unexpected, 0);
}

// The reader for reports loads a table's comments once; the editor reads them one at a time. Both
// must give the same text for the same position.
void TestReportCommand::commentsReadOnceAreTheStoredComments()
{
    Program p;
    TForm1 &f = p.Start();
    const QString project = p.ProjectPath(QStringLiteral("c.expl"));
    // Comments of every length, one beyond what a read takes, a duplicate key, a lower-case key.
    QString file = QStringLiteral("[Note]\r\nComment=x\r\n");
    for (const char *section : {"CommentH", "CommentD", "CommentScan"}) {
        file += QStringLiteral("[%1]\r\n").arg(QLatin1String(section));
        for (std::uint32_t n = 1; n <= 6; ++n) {
            // The key is made from an H record and used in all three sections, so the test relies
            // on the key being the same for the other kinds.
            const ArchiveRecord r = Rec(n, 0);
            QString key = RecordCommentKeyOf(r);
            // Record 4 gets a key starting with a small letter, and its comment must still be
            // found.
            if (n == 4)
                key[0] = QLatin1Char('n');
            file +=
                key + QLatin1Char('=') + QString(int(n) * 120, QChar(0x0416)) + QStringLiteral("\x01end\r\n");
            // The same key a second time in the section; the reader must settle on the same entry
            // as the editor.
            if (n == 2)
                file += key + QStringLiteral("=second of a duplicate\r\n");
        }
    }
    std::vector<ArchiveRecord> scans;
    for (std::uint32_t n = 1; n <= 6; ++n) {
        ArchiveRecord r = Rec(n, 2);
        // Each record is the first point of a scan of its own, so the Scan table has six positions
        // to read, as the other two have.
        r.SetPoint(1);
        r.Seal();
        scans.push_back(r);
    }
    QVERIFY(p.WriteFile(project, ProjectBytes(EncodeWindows1251(file), Records(0, 6), Records(1, 6), scans)));
    p.Open(project);
    CommentEditor &editor = f.Comments().Editor();
    for (CommentBox box : {CommentBox::H, CommentBox::D, CommentBox::Scan}) {
        const ReportCommentReader reader(editor, f.Store().CommentPath(), box);
        // Position 6 is one past the last row; there too the two must agree.
        for (std::uint32_t position = 0; position < 7; ++position) {
            QCOMPARE(reader(position), editor.ReadComment(box, position));
            // Without this the test would also pass if both found nothing.
            if (position < 6)
                QVERIFY(!reader(position).isEmpty());
        }
    }
}

void TestReportCommand::exportOntoAFullDiskKeepsTheEarlierFile_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("name");
    QTest::newRow("PDF") << QString::fromLatin1(ExportPdfActionName) << QStringLiteral("report.pdf");
    QTest::newRow("CSV") << QString::fromLatin1(ExportCsvActionName) << QStringLiteral("report.csv");
}

void TestReportCommand::exportOntoAFullDiskKeepsTheEarlierFile()
{
    QFETCH(QString, action);
    QFETCH(QString, name);
    FullDisk disk;
    // Without the small disk there is nothing to test, so the test stops here.
    QVERIFY(disk.Valid());
    Program p;
    TForm1 &f = p.Start();
    const QString target = disk.Path(name);
    const QByteArray earlier("the earlier export\n");
    QVERIFY(p.WriteFile(target, earlier));
    const QString project = p.ProjectPath(QStringLiteral("full.expl"));
    // Enough rows for either file to outgrow the room left.
    QVERIFY(p.WriteFile(project, ProjectBytes(CommentFile(), Records(0, 150), {}, {})));
    p.Open(project);
    f.PageControl1->setCurrentWidget(f.TabSheetH);

    // Onto the full disk, and once more when there is room again; the earlier file is replaced
    // after the question both times.
    p.dialogs.files = {target, target};
    // In the order they come up: replace the file, close the warning about the failed write,
    // replace the file again.
    p.dialogs.answers = {DialogButton::Yes, DialogButton::Ok, DialogButton::Yes};
    bool filled = false;
    QString statusWhenFull;
    QByteArray contentsWhenFull;
    QStringList filesWhenFull;
    p.dialogs.dialogScript.push_back([&](QDialog &d) {
        QAction *a = d.findChild<QAction *>(action);
        // If the disk cannot be filled the script leaves at once, and the check of filled after
        // the trigger reports it.
        filled = a && disk.Fill(4096);
        if (!filled)
            return int(QDialog::Rejected);
        a->trigger();
        // The space is given back before the second export, which must then succeed from the same
        // preview.
        disk.Lift();
        // Noted here, inside the script, because the second export changes the status, the file
        // and the folder.
        statusWhenFull = p.Status();
        contentsWhenFull = ReadAll(target);
        filesWhenFull = disk.Files();
        a->trigger();
        return int(QDialog::Rejected);
    });
    f.ActionReport->trigger();
    QVERIFY(filled);
    QCOMPARE(contentsWhenFull, earlier);
    // Only the earlier file may be there: a failed export must leave no partial file beside it.
    QCOMPARE(filesWhenFull, QStringList{name});
    QCOMPARE(p.dialogs.unexpected, 0);
    QCOMPARE(p.dialogs.messages.size(), 3);
    // The second of the three messages is the warning; the first and third are the questions.
    QCOMPARE(p.dialogs.messages[1].icon, DialogIcon::Warning);
    QCOMPARE(p.dialogs.messages[1].text, QStringLiteral("The file \"%1\" could not be written").arg(target));
    QVERIFY2(!statusWhenFull.contains(QStringLiteral("written")), qPrintable(statusWhenFull));

    // With room, the whole file.
    const QByteArray written = ReadAll(target);
    // Also confirms the premise of the test: the file is larger than the room that was left, so
    // the first try could not have fitted.
    QVERIFY(written.size() > 4096);
    if (name.endsWith(QLatin1String(".pdf")))
        QVERIFY(PdfText(target).contains(QStringLiteral("150")));
    else
        QCOMPARE(written.count("\r\n"), 151);
    QCOMPARE(disk.Files(), QStringList{name});
}

void TestReportCommand::exportAsksBeforeReplacing()
{
    Program p;
    TForm1 &f = p.Start();
    const QString project = p.ProjectPath(QStringLiteral("Bridge 7.expl"));
    QVERIFY(p.WriteFile(project, ProjectBytes(CommentFile(), Records(0, 2), {}, {})));
    p.Open(project);
    const QString csv = p.ProjectPath(QStringLiteral("Bridge 7.csv"));
    // This is the name the export suggests, so accepting the suggestion would hit an existing
    // file.
    QVERIFY(p.WriteFile(csv, "keep me"));
    // Forgets earlier requests, so that index 0 below is the first one of the export.
    p.dialogs.fileRequests.clear();

    // No: the dialog comes back with the name, and cancelling it writes nothing.
    p.dialogs.files = {QStringLiteral("%1/Bridge 7").arg(p.Projects()), QString()};
    p.dialogs.answers = {DialogButton::No};
    p.dialogs.dialogScript.push_back([](QDialog &d) {
        if (QAction *csvAction = d.findChild<QAction *>(QString::fromLatin1(ExportCsvActionName)))
            csvAction->trigger();
        return int(QDialog::Rejected);
    });
    f.ActionReport->trigger();
    QCOMPARE(p.dialogs.fileRequests.size(), 2);
    QCOMPARE(Dialogs::StartPath(p.dialogs.fileRequests[0]), csv);
    // The second dialog opens with the full name, extension included, so the question was about
    // the file that would really be replaced.
    QCOMPARE(p.dialogs.fileRequests[1].fileName, csv);
    QCOMPARE(p.dialogs.messages.size(), 1);
    const MessageRequest &question = p.dialogs.messages[0];
    QCOMPARE(question.text, QStringLiteral("The file \"%1\" already exists.\nDo you want to replace it?")
                                .arg(QDir::toNativeSeparators(csv)));
    QCOMPARE(question.icon, DialogIcon::Question);
    // No is the default, so pressing Enter by mistake keeps the file.
    QCOMPARE(question.defaultButton, DialogButton::No);
    QCOMPARE(ReadAll(csv), QByteArray("keep me"));
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestReportCommand::printThatCannotStartIsTold_data()
{
    QTest::addColumn<bool>("printerWorks");
    QTest::newRow("printer that cannot start") << false;
    QTest::newRow("printer that prints") << true;
}

void TestReportCommand::printThatCannotStartIsTold()
{
    QFETCH(bool, printerWorks);
    Program p;
    TForm1 &f = p.Start();
    const QString project = p.ProjectPath(QStringLiteral("print.expl"));
    QVERIFY(p.WriteFile(project, ProjectBytes(CommentFile(), Records(0, 3), {}, {})));
    p.Open(project);

    // The printer is a PDF file; one in a folder that does not exist cannot be started.
    const QString out = p.folder.filePath(printerWorks ? QStringLiteral("printed.pdf")
                                                       : QStringLiteral("missing/printed.pdf"));
    // Neither Accepted nor Rejected, so it shows if the script never ran.
    int previewResult = -1;
    p.dialogs.dialogNames.clear();
    // Printing opens the second dialog from within this script, so the next script in the queue
    // runs before trigger returns here.
    p.dialogs.dialogScript.push_back([&](QDialog &d) {
        if (QAction *print = d.findChild<QAction *>(QString::fromLatin1(PrintActionName)))
            print->trigger();
        // A successful print has accepted the preview by now, and a failed one has left the result
        // at Rejected. Passing it on lets the command see what it would see from a real window.
        previewResult = d.result();
        return previewResult;
    });
    p.dialogs.dialogScript.push_back([&](QDialog &d) {
        auto *setup = qobject_cast<QPrintDialog *>(&d);
        if (!setup)
            return int(QDialog::Rejected);
        // Sends the pages to a file, so the test needs no printer.
        setup->printer()->setOutputFormat(QPrinter::PdfFormat);
        setup->printer()->setOutputFileName(out);
        return int(QDialog::Accepted);
    });
    // Only the failure brings up a message; an answer left over in the other case would belong to
    // no dialog.
    if (!printerWorks)
        p.dialogs.answers.push_back(DialogButton::Ok);
    f.ActionReport->trigger();
    QCOMPARE(p.dialogs.dialogNames,
             QStringList({QString::fromLatin1(ReportPreviewName), QString::fromLatin1(PrintDialogName)}));
    QCOMPARE(p.dialogs.unexpected, 0);
    if (printerWorks) {
        // Printed, and the preview closes as after any print.
        QVERIFY(p.dialogs.messages.isEmpty());
        QCOMPARE(previewResult, int(QDialog::Accepted));
        QVERIFY(PdfText(out).contains(QStringLiteral("thickness of the protective layer")));
    } else {
        // Told, and the preview stays open for another try or an export.
        QCOMPARE(p.dialogs.messages.size(), 1);
        QCOMPARE(p.dialogs.messages[0].icon, DialogIcon::Warning);
        QCOMPARE(p.dialogs.messages[0].text, ReportPrintFailed.Text(LangEng));
        QCOMPARE(previewResult, int(QDialog::Rejected));
        // A print that failed must not leave a file behind.
        QVERIFY(!QFileInfo::exists(out));
    }
}

void TestReportCommand::surveyReportInTheChosenLanguageWithReadings()
{
    Program p;
    TForm1 &f = p.Start();
    // There is nothing to survey until a project is open, so the command starts out disabled.
    QVERIFY(!f.ActionSurveyReport->isEnabled());
    const QString project = p.ProjectPath(QStringLiteral("Bridge 7.expl"));
    QVERIFY(p.WriteFile(project, ProjectBytes(CommentFile(), Records(0, 3), Records(1, 2), {})));
    p.Open(project);
    QVERIFY(f.ActionSurveyReport->isEnabled());

    // Switched to Russian whatever the program's language, with the readings; exported as PDF and
    // the summary as CSV.
    const QString pdf = p.folder.filePath(QStringLiteral("survey.pdf"));
    const QString csv = p.folder.filePath(QStringLiteral("summary.csv"));
    p.dialogs.files = {pdf, csv};
    bool controls = false;
    p.dialogs.dialogScript.push_back([&](QDialog &d) {
        auto *language = d.findChild<QComboBox *>(QString::fromLatin1(SurveyLanguageName));
        auto *readings = d.findChild<QCheckBox *>(QString::fromLatin1(SurveyReadingsCheckName));
        auto *exportPdf = d.findChild<QAction *>(QString::fromLatin1(ExportPdfActionName));
        auto *exportCsv = d.findChild<QAction *>(QString::fromLatin1(ExportCsvActionName));
        // The readings must be off at first, or ticking the box below would show nothing.
        controls = language && readings && exportPdf && exportCsv && !readings->isChecked();
        if (!controls)
            return int(QDialog::Rejected);
        // The entry is looked up by the language value it carries, so the test does not depend on
        // the order of the list.
        language->setCurrentIndex(language->findData(int(LangRus)));
        readings->setChecked(true);
        exportPdf->trigger();
        exportCsv->trigger();
        return int(QDialog::Rejected);
    });
    f.ActionSurveyReport->trigger();
    QVERIFY(controls);
    const QString text = PdfText(pdf);
    // The report is Russian although the program was left in its starting language. The heading of
    // the readings and the record numbers appear because the box was ticked.
    for (const char *t :
         {"Отчет об обследовании защитного слоя бетона", "Сводка по элементам", "Без элемента", "Показания",
          "Трещина у опоры", "H 01", "D 02", "Bridge 7 — страница 1 из"})
        QVERIFY2(text.contains(QString::fromUtf8(t)), t);
    const QByteArray summary = ReadAll(csv);
    QVERIFY2(summary.startsWith("\xEF\xBB\xBF"), summary.constData());
    QVERIFY2(QString::fromUtf8(summary).contains(QStringLiteral("Без элемента")), summary.constData());
    // The CSV was exported last, so the status line names that file.
    QVERIFY(p.Status().contains(csv));
    QCOMPARE(p.dialogs.unexpected, 0);
}

// Supplies main() with the application object that the windows need. The moc file is included
// below because the test class is declared in this source file, not in a header.
QTEST_MAIN(TestReportCommand)
#include "TestReportCommand.moc"
