#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

// A small band report: the templates as data, and their layout computed into pages of positioned
// cells. Everything is in millimetres from the top left corner of the sheet. Painting the pages is
// left to whoever has a device (preview, printer, PDF file, image).

// The three reports, one per measurement table.
enum class ReportKind { H, D, Scan };

struct ReportFont {
    double pointSize = 10;
    bool bold = false;
    bool operator==(const ReportFont &) const = default;
};

// How a cell sits in its frame.
enum class CellAlign { Centre, Left };

// Measures text in the fonts of the reports. The program measures with the fonts that paint;
// tests measure with fixed numbers.
class TextMeasure
{
public:
    virtual ~TextMeasure() = default;
    // Width of the text on one line, in mm.
    virtual double TextWidth(const ReportFont &font, const QString &text) = 0;
    // Height of the text broken into lines of at most width mm (at words when wrap is set; at line
    // breaks only otherwise), in mm.
    virtual double TextHeight(const ReportFont &font, const QString &text, double width, bool wrap) = 0;
};

// One column of a template: position in the band, width, and the variables of its header and
// data cells.
struct ReportColumn {
    double x = 0;
    double width = 0;
    QString headerVariable;
    QString dataVariable;
};

struct ReportTemplate {
    ReportKind kind = ReportKind::H;
    // Sheet and margins.
    double pageWidth = 210, pageHeight = 297;
    double marginLeft = 20, marginRight = 5, marginTop = 10, marginBottom = 10;
    // Report title band: title cell and description cell.
    double titleBandHeight = 21;
    double titleTop = 0, titleHeight = 7, titleWidth = 124;
    double descriptionTop = 9, descriptionHeight = 5, descriptionWidth = 184;
    ReportFont titleFont{14, true};
    ReportFont descriptionFont{12, false};
    // Page header band.
    double headerBandHeight = 8, headerTop = 3, headerHeight = 5;
    ReportFont headerFont{10, false};
    // Master data band.
    double dataBandHeight = 5, dataHeight = 5;
    ReportFont dataFont{10, false};
    int numberColumn = 2;  // never wraps
    int commentColumn = 6; // left-aligned, grows with its own text
    // Page footer band.
    double footerBandHeight = 9, footerTop = 4, footerHeight = 5;
    ReportFont footerFont{10, true};
    std::vector<ReportColumn> columns;
    // Points band (Scan report): under each record's band its points, a line of point numbers over a
    // line of covers, each line headed by a label; as many lines as the points need. With profiles,
    // a chart of the record's points follows the band. All three stay together on one page.
    bool pointsBand = false;
    double pointsLabelWidth = 25, pointsCellWidth = 10, pointsLineHeight = 5;
    ReportFont pointsFont{9, false};
    double profileHeight = 50; // the chart and a gap of 2 mm above and below it

    double UsableWidth() const { return pageWidth - marginLeft - marginRight; }
};

// The template of a report.
const ReportTemplate &TemplateOf(ReportKind kind);

// Gap between a cell's frame and its text, in mm.
inline constexpr double CellGapX = 0.5;
inline constexpr double CellGapY = 0.25;

// The points of a record as its points band lists them.
struct ReportPoints {
    QString pointLabel, coverLabel; // the labels of the line of point numbers and the line of covers
    QStringList points, covers;     // one of each per point
};

// What the layout asks the program: the value of a template variable, for the current record when
// it is a data variable (nothing for names it does not know), the number of records, and the points
// of a record for a template with a points band.
class ReportSource
{
public:
    virtual ~ReportSource() = default;
    virtual int RecordCount() = 0;
    virtual QString Value(const QString &name, int record) = 0;
    virtual ReportPoints Points(int /*record*/) { return {}; }
};

// The most characters a cell of a report shows: a longer text (a comment of a file edited by hand)
// is cut to it before it is measured or laid out, its last character "…". The text stored stays whole.
inline constexpr int CellTextMaxLength = 2000;
QString BoundedCellText(const QString &text, int maxLength = CellTextMaxLength);

// A cell placed on a page.
struct ReportCell {
    QRectF rect; // mm on the sheet
    QString text;
    ReportFont font;
    CellAlign align = CellAlign::Centre;
    bool wrap = true;
    bool frame = false;
    int figure = -1; // a picture of the layout's figures drawn into rect instead of text
};

// Which band a run of cells came from; the layout's tests and the CSV export read them.
enum class BandKind { Title, PageHeader, Data, PageFooter, Statistics, Points, Profile };

struct ReportBand {
    BandKind kind = BandKind::Data;
    int record = -1; // data bands: the record
    double top = 0;  // mm on the sheet
    double height = 0;
    std::vector<ReportCell> cells;
};

struct ReportPage {
    std::vector<ReportBand> bands;
};

// Draws a picture into a rectangle in device coordinates.
using ReportFigure = std::function<void(QPainter &painter, const QRectF &deviceRect)>;

struct ReportLayout {
    double pageWidth = 210, pageHeight = 297;
    std::vector<ReportPage> pages;
    std::vector<ReportFigure> figures;
};

// Lays the report out into pages: the title once at the top of page 1, the page header on every
// page, one data band per record (an empty source gives one band of empty cells), each followed by
// its points band when the template has one and the record has points, the footer "- N -" on every
// page but the first. A data band that does not fit on the rest of a page (with its points band and
// profile) starts the next one; a band taller than a whole page is cut at the foot of its page.
// date: the text of the title's date. profiles: each points band is followed by a band with the
// profile chart of its record, figure k of the layout for record k, which the caller supplies.
ReportLayout LayOutReport(const ReportTemplate &tpl, ReportSource &source, TextMeasure &measure,
                          const QString &date, bool profiles = false);

// The same layout one page at a time, for reports too long to hold all their pages: each page is
// laid out when it is asked for, and the pages before it need not be kept. The template, source and
// measure are used by reference and must outlive the pager; its pages equal LayOutReport's.
class ReportPager
{
public:
    ReportPager(const ReportTemplate &tpl, ReportSource &source, TextMeasure &measure, const QString &date,
                bool profiles = false);
    ~ReportPager();
    ReportPager(const ReportPager &) = delete;
    ReportPager &operator=(const ReportPager &) = delete;

    // Pages that close the report after the table's (the statistics block): made once, when the
    // table's last page is laid out, from the number of their first page. Set before that.
    using Trailer = std::function<std::vector<ReportPage>(int firstPageNumber)>;
    void SetTrailer(Trailer trailer);

    // True when every page, the trailer's too, has been given.
    bool AtEnd() const;
    // The next page; an empty page at the end.
    ReportPage Next();
    // Pages given so far.
    int PagesGiven() const { return given_; }

    // The pictures the pages' cells draw (ReportCell::figure), which the caller supplies.
    std::vector<ReportFigure> &Figures() { return figures_; }
    const std::vector<ReportFigure> &Figures() const { return figures_; }
    double PageWidth() const;
    double PageHeight() const;

private:
    class Builder;
    std::unique_ptr<Builder> builder_;
    Trailer trailer_;
    std::vector<ReportPage> trailerPages_;
    std::size_t trailerNext_ = 0;
    bool trailerMade_ = false;
    int given_ = 0;
    std::vector<ReportFigure> figures_;
};

// The text of a page footer.
QString PageNumberText(int page);
