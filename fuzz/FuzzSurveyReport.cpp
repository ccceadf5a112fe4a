// libFuzzer target: the survey report made from a project's comment file. Arbitrary bytes are the
// comment file of a project of a few H and D records; the report is gathered from it as the
// program gathers it (survey details, instrument, elements with their maps, comments and
// exclusions), laid out with the report fonts, every page painted into a small image, its summary
// written as CSV and, for some inputs, the whole written as PDF/A. The input's size chooses the language,
// whether every reading is listed, and whether one element is asked for.

#include "FuzzGui.h"
#include "FuzzKit.h"
#include "reports/ReportPainter.h"
#include "survey/SurveyReportPaint.h"
#include "tables/TableRows.h"

#include <QPainter>
#include <QTemporaryDir>

using namespace fuzzkit;

namespace
{

constexpr const char *Target = "FuzzSurveyReport";
// The pages painted per input: a report of these records has a few, unless its texts run long.
constexpr std::size_t PagesPainted = 24;
// The resolution of the pages painted, dots per inch: small pages, the same layout.
constexpr int PaintedDpi = 24;
// The longest text the report is given here: the longest field of the details. Longer words take
// the line breaking of the layout minutes (an element's name of 250 000 letters more than five);
// until the texts read are limited, they are cut to this.
constexpr qsizetype LongestText = LongFieldLength;

void Cut(QString &text)
{
    if (text.size() > LongestText)
        text.truncate(LongestText);
}

void CutTexts(SurveyReportInput &input)
{
    SurveyDetails &d = input.Details;
    for (QString *text : {&d.Client, &d.Object, &d.Location, &d.Order, &d.Operator, &d.CheckedBy,
                          &d.Requirement, &d.Remarks, &input.Instrument.Version})
        Cut(*text);
    for (SurveyElement &e : input.Elements) {
        Cut(e.Name);
        Cut(e.Location);
        // Comments are kept whole: the report cuts them to what a cell shows.
        for (SurveyReading &r : e.Readings)
            if (r.Excluded)
                Cut(*r.Excluded);
    }
}

struct Records {
    TableRows H{TableKind::H};
    TableRows D{TableKind::D};
    Records()
    {
        std::uint32_t position = 0;
        for (const ArchiveRecord &r : GridRecordsH())
            H.Append(r, position++, LangEng);
        position = 0;
        for (const ArchiveRecord &r : SmallD())
            D.Append(r, position++, LangEng);
    }
};

void CheckLayout(const SurveyReportLayout &report)
{
    const ReportLayout &layout = report.Layout;
    if (layout.pages.empty())
        Fail(Target, "the report has no page");
    if (report.Figures.size() != layout.figures.size())
        Fail(Target, "the figures laid out are not those painted");
    for (const ReportFigure &f : layout.figures)
        if (!f)
            Fail(Target, "a figure of the report paints nothing");
    constexpr double Slack = 1e-6;
    for (const ReportPage &page : layout.pages)
        for (const ReportBand &band : page.bands)
            for (const ReportCell &cell : band.cells) {
                if (cell.figure >= int(layout.figures.size()))
                    Fail(Target, "a cell draws a figure the report does not have");
                const QRectF &r = cell.rect;
                if (!(r.left() >= -Slack && r.top() >= -Slack && r.right() <= layout.pageWidth + Slack &&
                      r.bottom() <= layout.pageHeight + Slack))
                    Fail(Target, "a cell lies off its sheet:", cell.text.left(200));
            }
}

void PaintPages(const ReportLayout &layout)
{
    constexpr double MmPerInch = 25.4;
    const QSize sheet(int(layout.pageWidth / MmPerInch * PaintedDpi) + 1,
                      int(layout.pageHeight / MmPerInch * PaintedDpi) + 1);
    QImage image(sheet, QImage::Format_RGB32);
    const int dotsPerMetre = int(PaintedDpi / MmPerInch * 1000 + 0.5);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    for (std::size_t p = 0; p < layout.pages.size() && p < PagesPainted; ++p) {
        image.fill(Qt::white);
        QPainter painter(&image);
        PaintReportPage(painter, layout.pages[p], &layout);
    }
}

void CheckCsv(const QByteArray &csv)
{
    if (!csv.startsWith("\xEF\xBB\xBF") || !csv.endsWith("\r\n"))
        Fail(Target, "the summary's CSV is not UTF-8 with a byte order mark and CR LF lines");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    EnsureGuiApplication();
    static QTemporaryDir dir;
    static const Records records;
    const QString path = dir.filePath(QStringLiteral("comment.ini"));
    WriteFile(path, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));

    SurveyReportInput input =
        SurveyInputOf(path, records.H, records.D, QStringLiteral("fuzz.expl"), QStringLiteral(","));
    CutTexts(input);
    input.Lang = size & 1 ? LangRus : LangEng;
    input.Options.WithReadings = size & 2;
    input.ReportDate = QDate(2021, 3, 16);
    input.Company.Name = QStringLiteral("ООО \"Обследование\"");
    input.Company.Address = QStringLiteral("Москва\nул. Строителей, 1");
    // One element asked for: the first there is, or one there is not.
    const bool one = (size & 12) == 4 || (size & 12) == 8;
    if (one)
        input.Options.Element = (size & 12) == 4 && !input.Elements.empty() && input.Elements.front().Id != 0
                                    ? input.Elements.front().Name
                                    : QStringLiteral("нет такого");
    const SurveyReportDocument doc = MakeSurveyReport(input);
    const bool missing =
        one && input.Options.Element == QStringLiteral("нет такого") &&
        std::none_of(input.Elements.begin(), input.Elements.end(), [](const SurveyElement &e) {
            return e.Id != 0 && e.Name.compare(QStringLiteral("нет такого"), Qt::CaseInsensitive) == 0;
        });
    if (missing != !doc.Report.Fault.isEmpty())
        Fail(Target, "the report's fault does not tell whether the element asked for is there");
    if (!doc.Warning.isEmpty())
        Fail(Target, "a report without logo warns:", doc.Warning);
    if (missing)
        return 0;
    CheckLayout(doc.Report);
    PaintPages(doc.Report.Layout);
    CheckCsv(SurveySummaryCsv(input));
    if ((size & 48) == 16) {
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        if (!WriteSurveyReportPdf(doc, pdf, SurveyReportPdfTitle(input)) ||
            !ReadFile(pdf).startsWith("%PDF-"))
            Fail(Target, "the report is not written as PDF");
    }
    return 0;
}
