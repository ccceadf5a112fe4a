/*
 * Turns a project's tables of cover readings and its comment file into a survey report: a paged A4
 * layout of bands and cells, or a summary in CSV. SurveyInputOf gathers the input, with
 * SurveyElementsOf sorting the readings into their elements and into groups of no element.
 * LayOutSurveyReport then judges the chosen elements and draws header, summary, element sections
 * and signatures through one Builder, whose cursor moves down the last page and opens new ones.
 * Footers come last, as they tell the page count. Both outputs share ChosenElements, SurveyVerdict
 * and SummaryRow, which keeps their elements and verdicts in agreement.
 */
#include "SurveyReport.h"

#include "app/Profile.h"
#include "elements/ElementSummary.h"
#include "reports/ReportSource.h"
#include "stats/CoverCompare.h"
#include "stats/CoverStats.h"
#include "stats/StatsTexts.h"
#include "tables/TableCsv.h"
#include "tables/TableRows.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <tuple>

namespace
{
// Lengths are in millimetres on an upright A4 page. Across, 210 - 20 - 10 leaves 180 for content;
// the summary's fixed column widths add up to exactly that, so a changed margin needs them changed
// too.
constexpr double MarginLeft = 20, MarginRight = 10, MarginTop = 10, MarginBottom = 10;
constexpr double PageWidth = 210, PageHeight = 297;
// Kept free at the foot of the page: bands end at 297 - 10 - 8 = 279, and Footers draws from there
// down.
constexpr double FooterHeight = 8;
constexpr double LineHeight = 5;
constexpr double LogoWidth = 40, LogoHeight = 20;
constexpr double ChartHeight = 62;
constexpr double MapMinHeight = 45, MapMaxHeight = 150;
constexpr double LabelWidth = 60;
constexpr double SignatureHeight = 24;

const ReportFont TitleFont{14, true};
const ReportFont HeadingFont{12, true};
const ReportFont TextFont{10, false};
const ReportFont BoldFont{10, true};
const ReportFont TableFont{8, false};
const ReportFont TableHeadFont{8, true};
const ReportFont FooterFont{9, false};

double Usable()
{
    return PageWidth - MarginLeft - MarginRight;
}

// For measured and computed values, at a fixed number of decimals; limits the user gave go through
// Limit instead, which does not round them to one.
QString Num(double v, const QString &dp, int decimals = 1)
{
    return StatsNumberText(v, decimals, dp);
}

// A limit as the user gave it (c_min 25.25 is not printed 25.3: the verdicts must be recomputable
// from the page); a dash for none.
QString Limit(const std::optional<double> &v, const QString &dp)
{
    return v ? GivenNumberText(*v, dp) : StatsText::Dash.Text(LangEng);
}

// c_nom with its deviations: "35 (−5/+10)".
QString NominalText(const ElementRequirement &r, const QString &dp)
{
    if (!r.CNom)
        return StatsText::Dash.Text(LangEng);
    QString text = Limit(r.CNom, dp);
    // The deviations are shown only as a pair; with one of them missing, c_nom stands alone. The
    // minus sign is part of the pattern, so DevMinus is held as a size: 5, not -5, gives "−5".
    if (r.DevMinus && r.DevPlus)
        text += QStringLiteral(" (\u2212%1/+%2)").arg(Limit(r.DevMinus, dp), Limit(r.DevPlus, dp));
    return text;
}

QString ElementTitle(const SurveyElement &e, std::uint8_t lang)
{
    // Id 0 marks a group of readings that belong to no element; it has no kind or location worth
    // telling, so its name stands alone.
    if (e.Id == 0)
        return SurveyElementName(e, lang);
    QString title = e.Name + QStringLiteral(" (") + ElementKindName(e.Kind).Text(lang);
    if (!e.Location.isEmpty())
        title += QStringLiteral(", ") + e.Location;
    return title + QLatin1Char(')');
}

// A column of a table: its width and how its cells align.
struct SurveyColumn {
    double Width;
    CellAlign Align;
};

// Lays bands from top to bottom on the last page of the layout, starting pages as they fill.
// NewPage must be called before anything else, since KeepRoom and FirstOnPage look at the last
// page. The layout and the text measure are held by reference and must outlive the builder.
class Builder
{
public:
    Builder(SurveyReportLayout &out, TextMeasure &measure) : out_(out), m_(measure) {}

    double Bottom() const { return PageHeight - MarginBottom - FooterHeight; }

    void NewPage()
    {
        out_.Layout.pages.emplace_back();
        y_ = MarginTop;
        repeated_ = 0;
        // Inside a table, the new page first gets the table's heading and header row. Their bands
        // are then counted in repeated_, so that FirstOnPage still takes the next row for the
        // first on its page.
        if (repeat_) {
            repeating_ = true;
            repeat_();
            repeating_ = false;
            repeated_ = out_.Layout.pages.back().bands.size();
        }
    }

    // The height a page holds between its top margin and its footer.
    static double PageRoom() { return PageHeight - MarginBottom - FooterHeight - MarginTop; }

    double Needed(const ReportFont &font, const QString &text, double width) const
    {
        // An empty text takes one line without being measured. Otherwise the cell's side gaps come
        // off the width before measuring and its upper and lower gaps are added after, with one
        // line as the least height.
        if (text.isEmpty())
            return LineHeight;
        return std::max(LineHeight, m_.TextHeight(font, text, width - 2 * CellGapX, true) + 2 * CellGapY);
    }

    // A band of the height: on the next page when it does not fit on this one (unless it is the
    // first on its page), cut at the foot of the page when it is taller than a page.
    ReportBand &Band(double height, BandKind kind = BandKind::Statistics)
    {
        // With the cursor at 270, a band of 10 would end at 280, past 279, and goes to a new page.
        // A band of 300 that is first on its page stays there and is cut to 269, as another page
        // would hold no more. The 1e-9 keeps rounding in the summed heights from pushing out a
        // band that just fits.
        if (out_.Layout.pages.empty() || (y_ + height > Bottom() + 1e-9 && !FirstOnPage()))
            NewPage();
        ReportBand band;
        band.kind = kind;
        band.top = y_;
        band.height = std::min(height, std::max(0.0, Bottom() - y_));
        y_ += band.height;
        out_.Layout.pages.back().bands.push_back(std::move(band));
        // The reference lasts only until the next band or page is added, since the vectors may
        // then move their contents. Callers fill the band before they ask for another; adding a
        // figure in between does no harm, as figures are kept in other lists.
        return out_.Layout.pages.back().bands.back();
    }

    // Leaves room before the next band.
    void Gap(double mm) { y_ = std::min(y_ + mm, Bottom()); }
    // The next band starts a page unless there is room for at least mm on this one.
    void KeepRoom(double mm)
    {
        // Asks for the room without using it: the cursor stays where it is unless a page is
        // started.
        if (y_ + mm > Bottom() + 1e-9 && !FirstOnPage())
            NewPage();
    }

    void Text(const QString &whole, const ReportFont &font, CellAlign align = CellAlign::Left)
    {
        // Bounded before it is measured, so that the height is that of the text really drawn.
        const QString text = BoundedCellText(whole);
        ReportBand &b = Band(Needed(font, text, Usable()));
        ReportCell c;
        c.rect = QRectF(MarginLeft, b.top, Usable(), b.height);
        c.text = text;
        c.font = font;
        c.align = align;
        b.cells.push_back(c);
        Clip(b);
    }

    double FieldHeight(const QString &label, const QString &value) const
    {
        // The higher of the two cells decides. ElementSection uses the same sum to plan its block,
        // so Field must keep drawing at this height.
        return std::max(Needed(TextFont, label, LabelWidth), Needed(TextFont, value, Usable() - LabelWidth));
    }

    // Framed label and value cells; the value spans the rest of the width.
    void Field(const QString &label, const QString &value, bool frame = true)
    {
        // The label takes 60 of the 180 and the value the other 120. A value too long for a whole
        // page is cut at its foot, not carried over to the next.
        ReportBand &b = Band(FieldHeight(label, value));
        ReportCell l;
        l.rect = QRectF(MarginLeft, b.top, LabelWidth, b.height);
        l.text = label;
        l.font = frame ? TextFont : BoldFont;
        l.align = CellAlign::Left;
        l.frame = frame;
        ReportCell v = l;
        v.font = TextFont;
        v.rect = QRectF(MarginLeft + LabelWidth, b.top, Usable() - LabelWidth, b.height);
        v.text = value;
        b.cells.push_back(l);
        b.cells.push_back(v);
        Clip(b);
    }

    double RowHeight(const std::vector<SurveyColumn> &cols, const QStringList &texts,
                     const ReportFont &font) const
    {
        // The row is as high as its highest cell. A row with fewer texts than columns is allowed:
        // value() gives an empty string past the end, which counts as one line.
        double h = 0;
        for (std::size_t i = 0; i < cols.size(); ++i)
            h = std::max(h, Needed(font, BoundedCellText(texts.value(qsizetype(i))), cols[i].Width));
        return h;
    }

    void Row(const std::vector<SurveyColumn> &cols, const QStringList &wholeTexts, const ReportFont &font)
    {
        QStringList texts;
        for (const QString &t : wholeTexts)
            texts << BoundedCellText(t);
        // Rows are single bands, so one that does not fit moves to the next page whole instead of
        // being split.
        ReportBand &b = Band(RowHeight(cols, texts, font), BandKind::Data);
        double x = MarginLeft;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            ReportCell c;
            c.rect = QRectF(x, b.top, cols[i].Width, b.height);
            c.text = texts.value(qsizetype(i));
            c.font = font;
            c.align = cols[i].Align;
            c.frame = true;
            b.cells.push_back(c);
            x += cols[i].Width;
        }
        Clip(b);
    }

    // A table under its title. The title never stands at the foot of a page without the header
    // row and the first row of the table; each page the table goes on to opens with the heading
    // `continued` (in the heading font) and the header row again.
    void Table(const std::vector<SurveyColumn> &cols, const QStringList &head,
               const std::vector<QStringList> &rows, const QString &title, const ReportFont &titleFont,
               const QString &continued)
    {
        constexpr double TitleGap = 1;
        // The heights of title, gap, header row and first row are added up before any of them is
        // drawn. If they come to 25 with the cursor at 260, they would end at 285, past 279, so
        // the table starts on a new page.
        double start = RowHeight(cols, head, TableHeadFont);
        if (!rows.empty())
            start += RowHeight(cols, rows.front(), TableFont);
        if (!title.isEmpty())
            start += Needed(titleFont, title, Usable()) + TitleGap;
        KeepRoom(std::min(start, PageRoom()));
        if (!title.isEmpty()) {
            Text(title, titleFont);
            Gap(TitleGap);
        }
        Row(cols, head, TableHeadFont);
        // Set only after the first header row is drawn; set earlier, a page started by the title
        // or that row would show the header twice. The lambda is kept in a member and run later
        // from NewPage, so it holds copies of the columns and texts.
        repeat_ = [this, cols, head, continued] {
            Text(continued, HeadingFont);
            Gap(TitleGap);
            Row(cols, head, TableHeadFont);
        };
        for (const QStringList &r : rows)
            Row(cols, r, TableFont);
        // Cleared so that pages started by what follows the table do not open with its heading.
        repeat_ = nullptr;
    }

    int Figure(SurveyFigure what)
    {
        // The two lists grow together: Figures[i] says what belongs in Layout.figures[i]. The
        // returned index goes into a cell, so adding to one list alone would put wrong pictures
        // into later cells.
        out_.Figures.push_back(what);
        out_.Layout.figures.emplace_back();
        return int(out_.Layout.figures.size()) - 1;
    }

    ReportCell FigureCell(int figure, const QRectF &rect)
    {
        ReportCell c;
        c.figure = figure;
        c.rect = rect;
        return c;
    }

private:
    // While NewPage runs repeat_, every band counts as the first. A repeated header too high for
    // the page is then cut, where it would otherwise call NewPage again without end.
    bool FirstOnPage() const
    {
        // Nothing but what a continued table repeats stands above the band.
        return repeating_ || out_.Layout.pages.back().bands.size() <= repeated_;
    }

    static void Clip(ReportBand &band)
    {
        // Band may have given less height than was asked for. Cells reaching below the band are
        // shortened to its foot, but never to above their own top, so that they do not run into
        // the footer.
        const double bottom = band.top + band.height;
        for (ReportCell &c : band.cells)
            if (c.rect.bottom() > bottom)
                c.rect.setBottom(std::max(c.rect.top(), bottom));
    }

    SurveyReportLayout &out_;
    TextMeasure &m_;
    std::function<void()> repeat_; // what opens a page a table goes on to
    bool repeating_ = false;
    std::size_t repeated_ = 0; // the bands repeat_ put at the top of this page
    // Where the next band starts, from the top edge of the page. Gap and Band both stop it at
    // Bottom().
    double y_ = MarginTop;
};

QString DateText(const QDate &d)
{
    // An invalid date gives an empty text, which Header relies on to leave out the date fields
    // that have no value.
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

void Header(Builder &b, const SurveyReportInput &in)
{
    const std::uint8_t lang = in.Lang;
    // Company block: the logo on the left, name and address beside it.
    const QString company = in.Company.Address.isEmpty()
                                ? in.Company.Name
                                : in.Company.Name + QLatin1Char('\n') + in.Company.Address;
    if (in.HasLogo || !company.isEmpty()) {
        // Beside a logo the text starts 40 + 5 = 45 from the margin and has 135 of width; without
        // one it has the full 180.
        const double textLeft = in.HasLogo ? LogoWidth + 5 : 0;
        const double textWidth = Usable() - textLeft;
        const double textH = company.isEmpty() ? 0 : b.Needed(TextFont, company, textWidth);
        // One band holds both logo and text, as high as the higher of them, so a page break cannot
        // part them.
        ReportBand &band = b.Band(std::max(in.HasLogo ? LogoHeight : 0.0, textH));
        if (in.HasLogo)
            band.cells.push_back(b.FigureCell(b.Figure({SurveyFigure::What::Logo, -1}),
                                              QRectF(MarginLeft, band.top, LogoWidth, LogoHeight)));
        if (!company.isEmpty()) {
            ReportCell c;
            c.rect = QRectF(MarginLeft + textLeft, band.top, textWidth, textH);
            c.text = company;
            c.font = BoldFont;
            c.align = CellAlign::Left;
            band.cells.push_back(c);
        }
        b.Gap(4);
    }
    b.Text(SurveyReportText::Title.Text(lang), TitleFont, CellAlign::Centre);
    b.Gap(3);
    const SurveyDetails &d = in.Details;
    // A survey of one day shows a single date; a second one follows the dash only when it is valid
    // and differs from the first.
    QString dates = DateText(in.From);
    if (in.To.isValid() && in.To != in.From)
        dates += QStringLiteral(" \u2013 ") + DateText(in.To);
    QString instrument = in.Instrument.Version;
    if (in.Instrument.Read.isValid())
        instrument =
            SurveyReportText::InstrumentRead.Text(lang).arg(instrument, DateText(in.Instrument.Read.date()));
    // The order here is the order on the page, and fields without a value are left out. Who
    // checked the survey is not among them: that name is printed by Signatures, while the operator
    // appears in both places.
    const std::pair<TextPair, QString> fields[] = {
        {SurveyText::Object, d.Object},
        {SurveyText::Client, d.Client},
        {SurveyText::Location, d.Location},
        {SurveyText::Order, d.Order},
        {SurveyReportText::SurveyDates, dates},
        {SurveyReportText::Instrument, instrument},
        {SurveyText::Operator, d.Operator},
        {SurveyText::Requirement, d.Requirement},
        {SurveyReportText::ReportDate, DateText(in.ReportDate)},
        {SurveyText::Remarks, d.Remarks},
    };
    for (const auto &[label, value] : fields)
        if (!value.isEmpty())
            b.Field(label.Text(lang), value);
    b.Gap(6);
}

std::vector<SurveyColumn> SummaryColumns()
{
    const auto c = [](double w) { return SurveyColumn{w, CellAlign::Centre}; };
    // The widths, 25+7+10+14+11+11+10+16+11+19+14+32, fill the usable 180 exactly. Widening one
    // column means narrowing another, or the table runs into the right margin.
    return {{25, CellAlign::Left}, c(7), c(10), c(14), c(11), c(11), c(10), c(16), c(11), c(19), c(14),
            {32, CellAlign::Left}};
}

QStringList SummaryHead(std::uint8_t lang)
{
    using namespace SurveyReportText;
    // Heads, widths and cells are matched by position alone: a column added here needs its place
    // in SummaryColumns and SummaryRow as well.
    return {ElementHeader.Text(lang),
            QStringLiteral("n"),
            ExcludedCount.Text(lang),
            Mean.Text(lang),
            Min.Text(lang),
            Max.Text(lang),
            QStringLiteral("s"),
            Q05.Text(lang),
            QStringLiteral("c_min"),
            QStringLiteral("c_nom"),
            BelowMin.Text(lang) + QStringLiteral(", %"),
            Verdict.Text(lang)};
}

QStringList SummaryRow(const SurveyElement &e, const ElementVerdict &v, std::uint8_t lang, const QString &dp)
{
    const bool any = v.Stats.Count > 0;
    const QString dash = StatsText::Dash.Text(lang);
    // The quantile the verdict rests on; none below 20 readings, where the readings themselves decide.
    const bool fitted = (v.Kind == ElementVerdictKind::Met || v.Kind == ElementVerdictKind::NotMet) &&
                        v.Acceptance.Basis == VerdictBasis::Quantile;
    // Statistics without readings are dashes, and the standard deviation needs at least two. The
    // left-out readings are counted from the element, since the verdict was made without them. A
    // verdict of Met or NotMet resting on the quantile must carry a c_min, as it is dereferenced
    // below to choose the decimals.
    return {SurveyElementName(e, lang), QString::number(v.Stats.Count),
            QString::number(ExcludedReadings(e).size()), any ? Num(v.Stats.Mean, dp) : dash,
            any ? Num(v.Stats.Min, dp) : dash, any ? Num(v.Stats.Max, dp) : dash,
            v.Stats.Count > 1 ? Num(v.Stats.StdDev, dp, 2) : dash,
            // One decimal, or as many as put it on the side of c_min its verdict says.
            fitted ? Num(v.Acceptance.Quantile05, dp,
                         QuantileDecimals(v.Acceptance.Quantile05, *v.Requirement.CMin,
                                          v.Kind == ElementVerdictKind::Met, 1))
                   : dash,
            Limit(e.Requirement.CMin, dp), NominalText(e.Requirement, dp),
            e.Requirement.CMin && any ? Num(100 * v.Acceptance.BelowMinShare, dp) : dash,
            MarkedVerdictText(v, lang, dp)};
}

// The height of an element's map: enough for the grid at its proportions beside its legend, within
// limits.
double MapHeight(const CoverMap &map)
{
    const ElementGrid &g = map.Grid;
    // The grid's height over its width. A square grid gives 180 * 0.6 * 1 + 20 = 128; a flat one
    // of aspect 0.1 gives 30.8 and is raised to 45; a tall one of aspect 3 gives 344 and is held
    // to 150. Cols and Dx must be above zero.
    const double aspect = double(g.Rows) * g.Dy / (double(g.Cols) * g.Dx);
    return std::clamp(Usable() * 0.6 * aspect + 20, MapMinHeight, MapMaxHeight);
}

// The index is the element's place in input.Elements, not among the chosen ones. The figures carry
// it, so that whoever draws them finds the right readings.
void ElementSection(Builder &b, const SurveyReportInput &in, const SurveyElement &e, int index,
                    const ElementVerdict &v)
{
    const std::uint8_t lang = in.Lang;
    const QString dp = LangDecimalPoint(lang);
    const QString title = ElementTitle(e, lang);
    // The verdict's lines and the sample's statistics become one list, measured and drawn alike as
    // fields, with the verdict on top.
    std::vector<StatsLine> lines = VerdictLines(v, lang, dp);
    const std::vector<StatsLine> sample = SampleStatsLines(v.Stats, lang, dp);
    lines.insert(lines.end(), sample.begin(), sample.end());
    // What was left out is always told, with the reasons: a verdict can turn on it.
    const std::vector<const SurveyReading *> excluded = ExcludedReadings(e);
    const QString excludedLine = ElementText::ExcludedTip.Text(lang) + QString::number(excluded.size());
    std::vector<QStringList> excludedRows;
    excludedRows.reserve(excluded.size());
    // These are pointers into e.Readings, which must not change while they are in use. Excluded
    // can be dereferenced because ExcludedReadings returns only readings that have it set.
    for (const SurveyReading *r : excluded)
        excludedRows.push_back({r->Number, r->Date, Num(r->Cover, dp), *r->Excluded});
    using namespace SurveyReportText;
    const auto centred = [](double w) { return SurveyColumn{w, CellAlign::Centre}; };
    const std::vector<SurveyColumn> excludedColumns{
        centred(20), centred(22), centred(28), {Usable() - 70, CellAlign::Left}};
    const QStringList excludedHead{Number.Text(lang), Date.Text(lang), Cover.Text(lang), Reason.Text(lang)};
    // The element's block, its heading, statistics, excluded readings and charts (and its map,
    // where all of it fits), starts a page rather than part of it standing at the foot of one; a
    // block taller than a page keeps at least its heading with the start of the statistics.
    double block = 2 + b.Needed(HeadingFont, title, Usable()) +
                   b.Needed(TextFont, SurveyTablesText(e, lang), Usable()) + 1 + 1 +
                   b.Needed(BoldFont, excludedLine, Usable()) + 2 + ChartHeight;
    // Measured with the same FieldHeight that Field draws with, before anything is placed.
    for (const StatsLine &line : lines)
        block += b.FieldHeight(line.Label, line.Value);
    if (!excluded.empty()) {
        block += b.RowHeight(excludedColumns, excludedHead, TableHeadFont);
        for (const QStringList &row : excludedRows)
            block += b.RowHeight(excludedColumns, row, TableFont);
    }
    // The map counts only when the whole still fits the 269 of a page. With a block of 200 and a
    // map of 128 the sum is 330, so the map is left out of the sum and may go to the next page by
    // itself.
    if (e.Map && block + 2 + MapHeight(*e.Map) <= Builder::PageRoom())
        block += 2 + MapHeight(*e.Map);
    // A block that fits one page asks for all its height; a higher one asks for 10 + 6 * 5 = 40,
    // enough to keep the heading from standing alone.
    b.KeepRoom(block <= Builder::PageRoom() ? block : 10 + 6 * LineHeight);
    b.Gap(2);
    b.Text(title, HeadingFont);
    b.Text(SurveyTablesText(e, lang), TextFont);
    b.Gap(1);
    for (const StatsLine &line : lines)
        b.Field(line.Label, line.Value);
    b.Gap(1);
    // With nothing left out, the line with its 0 is still printed; otherwise the same line becomes
    // the title of the table of reasons.
    if (excluded.empty())
        b.Text(excludedLine, BoldFont);
    else
        b.Table(excludedColumns, excludedHead, excludedRows, excludedLine, BoldFont,
                Continued.Text(lang).arg(title));
    b.Gap(2);
    ReportBand &charts = b.Band(ChartHeight);
    // Two charts side by side with 5 between them: each (180 - 5) / 2 = 87.5 wide, the second
    // starting at 20 + 87.5 + 5 = 112.5.
    const double w = (Usable() - 5) / 2;
    charts.cells.push_back(b.FigureCell(b.Figure({SurveyFigure::What::Histogram, index}),
                                        QRectF(MarginLeft, charts.top, w, charts.height)));
    charts.cells.push_back(b.FigureCell(b.Figure({SurveyFigure::What::Cumulative, index}),
                                        QRectF(MarginLeft + w + 5, charts.top, w, charts.height)));
    if (e.Map) {
        b.Gap(2);
        ReportBand &map = b.Band(MapHeight(*e.Map));
        map.cells.push_back(b.FigureCell(b.Figure({SurveyFigure::What::Map, index}),
                                         QRectF(MarginLeft, map.top, Usable(), map.height)));
    }
    // The full list of readings is optional and comes last, so leaving here skips nothing else of
    // the section.
    if (!in.Options.WithReadings || e.Readings.empty())
        return;
    b.Gap(3);
    const auto c = [](double w) { return SurveyColumn{w, CellAlign::Centre}; };
    const std::vector<SurveyColumn> cols{c(20), c(22), c(18), c(28), {Usable() - 88, CellAlign::Left}};
    using namespace SurveyReportText;
    const QStringList head{Number.Text(lang), Date.Text(lang), Time.Text(lang), Cover.Text(lang),
                           Comment.Text(lang)};
    std::vector<QStringList> rows;
    rows.reserve(e.Readings.size());
    for (const SurveyReading &r : e.Readings) {
        QString cover = Num(r.Cover, dp);
        QString comment = ReportCommentWithExclusion(r.Comment, r.Excluded, lang);
        // Left-out readings are listed too, but get no mark, since they have no part in the
        // verdict. For the others below c_min, the sign goes after the value and the note before
        // the user's own comment, with a space between when there is one.
        if (!r.Excluded && e.Requirement.CMin && CoverCompare::Below(r.Cover, *e.Requirement.CMin)) {
            cover += QString::fromUtf16(ReportText::BelowMinSign);
            const QString note = ReportText::BelowMinNote.Text(lang).arg(Limit(e.Requirement.CMin, dp));
            comment = comment.isEmpty() ? note : note + QLatin1Char(' ') + comment;
        }
        rows.push_back({r.Number, r.Date, r.Time, cover, comment});
    }
    b.Table(cols, head, rows, SurveyReportText::Readings.Text(lang), BoldFont,
            SurveyReportText::Continued.Text(lang).arg(title));
}

void Signatures(Builder &b, const SurveyReportInput &in)
{
    b.Gap(8);
    const double half = Usable() / 2;
    // Both signatures share one band and so stay together on a page: two cells of 90 - 5 = 85 side
    // by side.
    ReportBand &band = b.Band(SignatureHeight);
    const std::pair<TextPair, QString> who[] = {{SurveyReportText::PreparedBy, in.Details.Operator},
                                                {SurveyReportText::CheckedBy, in.Details.CheckedBy}};
    for (int i = 0; i < 2; ++i) {
        ReportCell c;
        c.rect = QRectF(MarginLeft + i * half, band.top, half - 5, SignatureHeight);
        // Four lines: the caption, an empty one to sign in, the rule and the name. The height is
        // fixed at 24 and not measured, so a longer text gets no more room.
        c.text =
            who[i].first.Text(in.Lang) + QStringLiteral(":\n\n________________________\n") + who[i].second;
        c.font = TextFont;
        c.align = CellAlign::Left;
        band.cells.push_back(c);
    }
}

void Footers(SurveyReportLayout &out, const SurveyReportInput &in)
{
    // The count is final only once all other content is laid out, so this must run last. The bands
    // are added straight to the pages, below Bottom(), where the Builder places nothing.
    const int pages = int(out.Layout.pages.size());
    for (int p = 0; p < pages; ++p) {
        ReportBand band;
        band.kind = BandKind::PageFooter;
        band.top = PageHeight - MarginBottom - FooterHeight;
        band.height = FooterHeight;
        ReportCell c;
        c.text = SurveyFooterText(in.ProjectName, p + 1, pages, DateText(in.ReportDate), in.Lang);
        c.font = FooterFont;
        c.wrap = false;
        c.rect = QRectF(MarginLeft, band.top + 3, Usable(), FooterHeight - 3);
        band.cells.push_back(c);
        out.Layout.pages[std::size_t(p)].bands.push_back(std::move(band));
    }
}
// The indices of the elements to report: all, or the one named in the options (of exactly that
// name, else all of that name without regard to case: more than one, the name is ambiguous).
std::vector<int> ChosenElements(const SurveyReportInput &input)
{
    std::vector<int> chosen;
    const QString &name = input.Options.Element;
    for (std::size_t i = 0; i < input.Elements.size(); ++i) {
        const SurveyElement &e = input.Elements[i];
        if (name.isEmpty()) {
            chosen.push_back(int(i));
        } else if (e.Id != 0 && e.Name == name) {
            // An exact match wins at once over those gathered so far. With elements "Wall" and
            // "WALL", the name "WALL" gives the second alone, while "wall" gives both and is
            // ambiguous. Groups of no element have Id 0 and cannot be chosen by name.
            return {int(i)};
        } else if (e.Id != 0 && e.Name.compare(name, Qt::CaseInsensitive) == 0) {
            chosen.push_back(int(i));
        }
    }
    return chosen;
}
} // namespace

std::vector<SurveyElement> SurveyElementsOf(const ProjectElements &elements,
                                            const AcceptanceSettings &project, const TableRows &h,
                                            const TableRows &d, const QString &commentPath,
                                            const QString &decimalPoint, std::vector<QDate> *dates)
{
    std::vector<SurveyElement> out;
    // Keeps positions and not pointers, since the vector still grows while the elements are added.
    QHash<int, std::size_t> indexOf;
    for (const Element &e : elements.List) {
        indexOf.insert(e.Id, out.size());
        out.push_back({e.Id, e.Name, e.Kind, e.Location, EffectiveRequirement(e, project), {}, {}});
    }
    std::vector<SurveyElement> withoutElement;
    // The maps of the elements measured on a grid, of their H readings in the order taken.
    std::vector<ArchiveRecord> recordsH;
    recordsH.reserve(h.Size());
    for (std::size_t i = 0; i < h.Size(); ++i)
        recordsH.push_back(h.At(i).Record);
    // Keyed by element id. An element on a grid that has no H readings gets an empty list below
    // and still has a map.
    const QHash<int, std::vector<MapReading>> mapReadings = GridElementsMapReadings(elements, recordsH);
    for (SurveyElement &e : out)
        if (const Element *element = elements.Find(e.Id); element && element->Grid)
            e.Map = FillCoverMap(*element->Grid, mapReadings.value(e.Id));
    const ProfileFile comments(commentPath, CodePage::Windows1251);
    // Which table a row source is, is told by its address: h and d must be two different objects,
    // or both would be taken for H.
    for (const TableRows *rows : {&h, &d}) {
        const CommentBox box = rows == &h ? CommentBox::H : CommentBox::D;
        const QString letter = SurveyTableLetter(box) + QLatin1Char(' ');
        // The readings of no element are judged table by table.
        SurveyElement without{0, {}, ElementKind::Other, {}, RequirementOf(project), {}, {}, {box}};
        const auto fields = TableColumns(rows->Kind());
        // The place of a field among the table's columns; for a field the table does not have, the
        // number of columns.
        const auto column = [&](ColumnField f) {
            return int(std::find(fields.begin(), fields.end(), f) - fields.begin());
        };
        const QString section = CommentSectionOf(box);
        const QList<QPair<QString, QString>> stored = comments.ReadSection(section);
        // Comments by record key, decoded once for the whole table. Should a key be stored twice,
        // the later one wins; a reading without one gets an empty comment.
        QHash<QString, QString> commentOf;
        for (const auto &[key, value] : stored)
            commentOf.insert(key, DecodeCommentText(value));
        for (std::size_t i = 0; i < rows->Size(); ++i) {
            const ArchiveRecord &r = rows->At(i).Record;
            const QString key = RecordCommentKeyOf(r);
            const Element *e = elements.ElementOf(box, key);
            // The lookup cannot miss, as the ids were all entered from the same list above. It
            // matters, since value() would give 0 for an unknown id and so the first element.
            SurveyElement &to = e ? out[indexOf.value(e->Id)] : without;
            to.Readings.push_back({letter + rows->CellText(column(ColumnField::Number), i, decimalPoint),
                                   rows->CellText(column(ColumnField::Date), i, decimalPoint),
                                   rows->CellText(column(ColumnField::Time), i, decimalPoint),
                                   CoverReading(r), commentOf.value(key), elements.ExclusionOf(box, key), box,
                                   r.Number()});
            // The record keeps the year without its century: 24 becomes 2024. The date is added
            // for every reading, also for those left out or of no element, so the survey's range
            // covers them all.
            if (dates)
                dates->push_back(QDate(2000 + r.Year(), r.Month(), r.Day()));
        }
        // A table whose readings all have elements adds no group, whereas an element without
        // readings stays in the report. The groups are held back so that they follow the elements,
        // H before D.
        if (!without.Readings.empty())
            withoutElement.push_back(std::move(without));
    }
    for (SurveyElement &without : withoutElement)
        out.push_back(std::move(without));
    return out;
}

SurveyReportInput SurveyInputOf(const QString &commentPath, const TableRows &h, const TableRows &d,
                                const QString &projectName, const QString &decimalPoint)
{
    // Fills only what the project and its tables tell. Language, company block, logo, report date
    // and options are left for the caller to set.
    SurveyReportInput in;
    in.Details = ReadSurveyDetails(commentPath);
    in.Instrument = ReadInstrumentIdentity(commentPath);
    in.ProjectName = projectName;
    in.DecimalPoint = decimalPoint;
    std::vector<QDate> dates;
    in.Elements = SurveyElementsOf(ReadElements(commentPath), ReadAcceptance(commentPath), h, d, commentPath,
                                   decimalPoint, &dates);
    // Must come after SurveyElementsOf, which fills the dates that stand in where the details give
    // none.
    std::tie(in.From, in.To) = SurveyDates(in.Details, dates);
    return in;
}

QString SurveyTableLetter(CommentBox table)
{
    return table == CommentBox::D ? QStringLiteral("D") : QStringLiteral("H");
}

QString SurveyTablesText(const SurveyElement &element, std::uint8_t lang)
{
    QStringList letters;
    for (const CommentBox t : element.Tables)
        letters << SurveyTableLetter(t);
    // Two tables have a wording of their own; any other number goes into the one-table text,
    // joined by commas.
    if (letters.size() == 2)
        return SurveyReportText::ReadingsOfTables.Text(lang).arg(letters[0], letters[1]);
    return SurveyReportText::ReadingsOfTable.Text(lang).arg(letters.join(QStringLiteral(", ")));
}

QString SurveyElementName(const SurveyElement &element, std::uint8_t lang)
{
    // Names of groups without an element are made from the language, not stored; one of a single
    // table tells its letter, so the H and D groups can be told apart.
    if (element.Id != 0)
        return element.Name;
    if (element.Tables.size() == 1)
        return SurveyReportText::WithoutElementOfTable.Text(lang).arg(
            SurveyTableLetter(element.Tables.front()));
    return SurveyReportText::WithoutElement.Text(lang);
}

std::vector<const SurveyReading *> ExcludedReadings(const SurveyElement &element)
{
    std::vector<const SurveyReading *> excluded;
    for (const SurveyReading &r : element.Readings)
        if (r.Excluded)
            excluded.push_back(&r);
    return excluded;
}

ElementVerdict SurveyVerdict(const SurveyElement &element)
{
    // Left-out readings are dropped before judging. If none remain, an empty list is handed on and
    // EvaluateElement decides what that means.
    std::vector<double> counted;
    counted.reserve(element.Readings.size());
    for (const SurveyReading &r : element.Readings)
        if (!r.Excluded)
            counted.push_back(r.Cover);
    return EvaluateElement(counted, element.Requirement);
}

QString MarkedVerdictText(const ElementVerdict &verdict, std::uint8_t lang, const QString &decimalPoint)
{
    // A log-normal fit that cannot be made fails the requirement, as the verdicts elsewhere count it.
    const bool failed =
        verdict.Kind == ElementVerdictKind::NotMet || verdict.Kind == ElementVerdictKind::NoFit;
    // The four marks cover all verdicts: met, failed, too few readings, and open for whatever kind
    // is left.
    const char16_t *mark = verdict.Kind == ElementVerdictKind::Met      ? SurveyReportText::MetMark
                           : failed                                     ? SurveyReportText::NotMetMark
                           : verdict.Kind == ElementVerdictKind::TooFew ? SurveyReportText::TooFewMark
                                                                        : SurveyReportText::OpenMark;
    return QString::fromUtf16(mark) + VerdictShortText(verdict, lang, decimalPoint);
}

QString SurveyFooterText(const QString &project, int page, int pages, const QString &date, std::uint8_t lang)
{
    return SurveyReportText::Footer.Text(lang).arg(project).arg(page).arg(pages).arg(date);
}

SurveyReportLayout LayOutSurveyReport(const SurveyReportInput &input, TextMeasure &measure)
{
    SurveyReportLayout out;
    out.Layout.pageWidth = PageWidth;
    out.Layout.pageHeight = PageHeight;
    const std::vector<int> chosen = ChosenElements(input);
    // Both faults return before a page is made, so a layout with Fault set has no pages.
    if (!input.Options.Element.isEmpty() && chosen.empty()) {
        out.Fault = ElementText::NoSuchElement.Text(input.Lang) + QStringLiteral(" (") +
                    input.Options.Element + QLatin1Char(')');
        return out;
    }
    if (!input.Options.Element.isEmpty() && chosen.size() > 1) {
        QStringList names;
        for (const int i : chosen)
            names << input.Elements[std::size_t(i)].Name;
        out.Fault = ElementText::NameAmbiguous.Text(input.Lang) + names.join(QStringLiteral(", "));
        return out;
    }
    // Judged once and used for both the summary and the sections, in the same order as chosen.
    std::vector<ElementVerdict> verdicts;
    verdicts.reserve(chosen.size());
    for (const int i : chosen)
        verdicts.push_back(SurveyVerdict(input.Elements[std::size_t(i)]));

    Builder b(out, measure);
    // The first page has to exist before Header, since the Builder looks at the last page to
    // decide on breaks.
    b.NewPage();
    Header(b, input);
    std::vector<QStringList> rows;
    // The printed report takes its decimal point from the language, while the CSV takes it from
    // the input.
    for (std::size_t k = 0; k < chosen.size(); ++k)
        rows.push_back(SummaryRow(input.Elements[std::size_t(chosen[k])], verdicts[k], input.Lang,
                                  LangDecimalPoint(input.Lang)));
    const QString summary = SurveyReportText::Summary.Text(input.Lang);
    b.Table(SummaryColumns(), SummaryHead(input.Lang), rows, summary, HeadingFont,
            SurveyReportText::Continued.Text(input.Lang).arg(summary));
    b.Gap(4);
    for (std::size_t k = 0; k < chosen.size(); ++k)
        ElementSection(b, input, input.Elements[std::size_t(chosen[k])], chosen[k], verdicts[k]);
    Signatures(b, input);
    Footers(out, input);
    return out;
}

QByteArray SurveySummaryCsv(const SurveyReportInput &input)
{
    // The format follows from the decimal point, so both must come from the same setting for the
    // numbers to be read back as numbers.
    const CsvFormat format = CsvFormatFor(input.DecimalPoint);
    QString out;
    const auto line = [&](const QStringList &texts) {
        QStringList fields;
        for (const QString &t : texts)
            fields << CsvField(t, format);
        out += fields.join(format.separator) + QStringLiteral("\r\n");
    };
    line(SummaryHead(input.Lang));
    // No fault is told here: a name that matches nothing leaves the head line alone, and an
    // ambiguous one gives a row for each match.
    for (const int i : ChosenElements(input)) {
        const SurveyElement &e = input.Elements[std::size_t(i)];
        line(SummaryRow(e, SurveyVerdict(e), input.Lang, input.DecimalPoint));
    }
    // The three bytes are the UTF-8 byte order mark, by which spreadsheet programs recognise the
    // encoding; without it Cyrillic text may open garbled.
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}
