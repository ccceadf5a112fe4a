/*
 * Turns a set of readings into figures, a verdict in words and a chart, and lets the user enter
 * the limits they are judged by. Show computes the statistics and the evaluation itself,
 * ShowVerdict takes them ready made; both end in ShowLines, which stores the data, fills the table
 * and calls UpdateChart. The stored data is what SetLanguage builds the pane from again. The chart
 * widget keeps its input, and painting, copying and saving all draw from it. The dialog parses its
 * fields in Settings, and accept closes it only when Settings reports no fault.
 */
#include "StatsPane.h"

#include "app/Dialogs.h"
#include "reports/ReportSource.h"
#include "stats/StatsTexts.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace
{
// Size of a copied or saved chart; it does not depend on how large the widget is on screen.
constexpr QSize ExportSize{800, 500};

// Text for an edit field, with up to 12 significant digits and no trailing zeros: 37.5 with a
// decimal comma becomes "37,5". An unset value gives an empty text, which ParseEnteredNumber reads
// back as unset.
QString WithPoint(const std::optional<double> &v, const QString &dp)
{
    if (!v)
        return {};
    QString t = QString::number(*v, 'g', 12);
    return t.replace(QLatin1Char('.'), dp);
}
} // namespace

ChartWidget::ChartWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StatsChart"));
    setMinimumSize(220, 180);
}

// Only schedules the repaint, so several inputs set in a row within one event are painted once,
// with the last of them.
void ChartWidget::SetInput(ChartInput input)
{
    input_ = std::move(input);
    update();
}

void ChartWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    PaintChart(p, QRectF(rect()), input_);
}

StatsPane::StatsPane(bool scan, QWidget *parent) : QWidget(parent), scan_(scan), lang_(LangIndex.load())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 2, 2);
    if (scan_) {
        scanScope_ = new QComboBox(this);
        scanScope_->setObjectName(QStringLiteral("StatsScanScope"));
        // Empty items hold the places; Relabel sets their texts by index. They are added before
        // the connect because the first item moves the current index from -1 to 0, which would
        // already send the signal.
        scanScope_->addItems({QString(), QString()});
        layout->addWidget(scanScope_);
        connect(scanScope_, &QComboBox::currentIndexChanged, this, &StatsPane::ScopeChanged);
    }
    scope_ = new QLabel(this);
    scope_->setObjectName(QStringLiteral("StatsScope"));
    layout->addWidget(scope_);
    // The verdict comes first and stays in sight; the figures below it scroll on a small screen.
    evaluation_ = new QLabel(this);
    evaluation_->setObjectName(QStringLiteral("StatsEvaluation"));
    evaluation_->setWordWrap(true);
    evaluation_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = evaluation_->font();
    bold.setBold(true);
    evaluation_->setFont(bold);
    layout->addWidget(evaluation_);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("StatsScroll"));
    // The body follows the width of the viewport, so with the horizontal bar switched off the
    // figures are fitted to the pane rather than scrolled sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    auto *figures = new QVBoxLayout(body);
    figures->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    table_ = new QTableWidget(0, 2, body);
    table_->setObjectName(QStringLiteral("StatsTable"));
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setWordWrap(true);
    // ShowLines makes the table as high as its rows, so it needs no bar of its own; the scroll
    // area around it does the scrolling.
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    figures->addWidget(table_);

    // The verdict of every element, when the project has elements and the table shows all rows.
    summary_ = new QTableWidget(0, 0, body);
    summary_->setObjectName(QStringLiteral("StatsElements"));
    summary_->verticalHeader()->hide();
    summary_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    summary_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    summary_->setSelectionMode(QAbstractItemView::NoSelection);
    summary_->setWordWrap(false);
    // Stays hidden until ShowSummary gets at least one row.
    summary_->hide();
    figures->addWidget(summary_);

    required_ = new QPushButton(body);
    required_->setObjectName(QStringLiteral("StatsRequired"));
    figures->addWidget(required_);
    connect(required_, &QPushButton::clicked, this, &StatsPane::RequiredAsked);
    elements_ = new QPushButton(body);
    elements_->setObjectName(QStringLiteral("StatsElementsButton"));
    figures->addWidget(elements_);
    connect(elements_, &QPushButton::clicked, this, &StatsPane::ElementsAsked);

    chartKind_ = new QComboBox(body);
    chartKind_->setObjectName(QStringLiteral("StatsChartKind"));
    // The order of the items matters: UpdateChart casts the index straight to ChartKind. The third
    // kind, along the scan, is offered only in a scan pane.
    chartKind_->addItems({QString(), QString()});
    if (scan_)
        chartKind_->addItem(QString());
    figures->addWidget(chartKind_);
    // Connected after the items are in: adding the first one changes the index, and UpdateChart
    // would then use chart_, which is created only below.
    connect(chartKind_, &QComboBox::currentIndexChanged, this, &StatsPane::UpdateChart);

    chart_ = new ChartWidget(body);
    figures->addWidget(chart_, 1);

    auto *buttons = new QHBoxLayout;
    copy_ = new QPushButton(body);
    copy_->setObjectName(QStringLiteral("StatsCopyChart"));
    save_ = new QPushButton(body);
    save_->setObjectName(QStringLiteral("StatsSaveChart"));
    buttons->addWidget(copy_);
    buttons->addWidget(save_);
    figures->addLayout(buttons);
    connect(copy_, &QPushButton::clicked, this, &StatsPane::CopyChart);
    connect(save_, &QPushButton::clicked, this, &StatsPane::SaveChart);

    setMinimumWidth(300);
    setMaximumWidth(420);
    // With the fixed policy a layout keeps the pane at the width of its size hint, held between
    // the 300 and 420 set above.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    Relabel();
}

// Sets only the texts that do not depend on the readings. Changing item texts leaves the selection
// of both combo boxes alone, so no chart or scope change is set off.
void StatsPane::Relabel()
{
    using namespace StatsPaneText;
    if (scanScope_) {
        scanScope_->setItemText(0, SelectedScans.Text(lang_));
        scanScope_->setItemText(1, StatsPaneText::AllScans.Text(lang_));
    }
    required_->setText(Required.Text(lang_));
    elements_->setText(ElementsButton.Text(lang_));
    copy_->setText(Copy.Text(lang_));
    save_->setText(Save.Text(lang_));
    chartKind_->setItemText(0, ChartTitle(ChartKind::Histogram, lang_));
    chartKind_->setItemText(1, ChartTitle(ChartKind::Cumulative, lang_));
    if (scan_)
        chartKind_->setItemText(2, ChartTitle(ChartKind::AlongScan, lang_));
}

// Builds everything again from the stored data. A stored verdict decides which way the content
// came in: with one, ShowVerdict repeats it, otherwise Show evaluates the readings again with the
// stored settings. The scope text is passed back as it stands. The arguments are the pane's own
// members, so the methods called here must cope with being handed what they are about to assign.
void StatsPane::SetLanguage(std::uint8_t lang)
{
    lang_ = lang;
    Relabel();
    if (verdict_)
        ShowVerdict(scope_->text(), readings_, *verdict_, alongScan_);
    else
        Show(scope_->text(), readings_, settings_, alongScan_);
    ShowSummary(summaryRows_);
}

void StatsPane::Show(const QString &scope, const std::vector<double> &readings,
                     const AcceptanceSettings &settings, const std::vector<double> &alongScan)
{
    // Without a stored verdict, a later change of language takes the path through Show again.
    verdict_.reset();
    const SampleStats stats = ComputeSampleStats(readings);
    const AcceptanceResult result = EvaluateAcceptance(readings, stats, settings);
    std::vector<StatsLine> lines = SampleStatsLines(stats, lang_, LangDecimalPoint(lang_));
    const std::vector<StatsLine> acceptance =
        AcceptanceLines(result, settings, lang_, LangDecimalPoint(lang_));
    // The acceptance lines must come last, because ShowLines takes the final line as the
    // evaluation and leaves it out of the table.
    lines.insert(lines.end(), acceptance.begin(), acceptance.end());
    ShowLines(scope, lines, result.Outcome == AcceptanceOutcome::NotMet, readings, settings, alongScan);
}

// Shows a verdict reached elsewhere: the statistics come from the verdict and are not computed
// from the readings, which serve only the chart. The chart takes its limits from the requirement
// in the verdict.
void StatsPane::ShowVerdict(const QString &scope, const std::vector<double> &readings,
                            const ElementVerdict &verdict, const std::vector<double> &alongScan)
{
    std::vector<StatsLine> lines = SampleStatsLines(verdict.Stats, lang_, LangDecimalPoint(lang_));
    const std::vector<StatsLine> acceptance = VerdictLines(verdict, lang_, LangDecimalPoint(lang_));
    lines.insert(lines.end(), acceptance.begin(), acceptance.end());
    ShowLines(scope, lines, verdict.Kind == ElementVerdictKind::NotMet, readings,
              ChartSettingsOf(verdict.Requirement), alongScan);
    // Stored last, because verdict may refer to verdict_ itself when SetLanguage calls; clearing
    // the member earlier would destroy the object still being read.
    verdict_ = verdict;
}

void StatsPane::ShowLines(const QString &scope, const std::vector<StatsLine> &lines, bool bad,
                          const std::vector<double> &readings, const AcceptanceSettings &settings,
                          const std::vector<double> &alongScan)
{
    // The members are set before anything is shown, since UpdateChart at the end reads the
    // readings, the scan values and the settings from them.
    readings_ = readings;
    alongScan_ = alongScan;
    settings_ = settings;
    // From here on the two lists differ: in lines_ the last entry becomes one sentence, label and
    // value joined by a colon, with an empty value, while the parameter keeps both apart. Lines()
    // hands out the joined form.
    lines_ = lines;
    scope_->setText(scope);
    // The evaluation is a sentence: it stands above the figures, in bold, red when not met.
    if (!lines_.empty())
        lines_.back() = {lines.back().Label + QStringLiteral(": ") + lines.back().Value, QString()};
    evaluation_->setText(lines_.empty() ? QString() : lines_.back().Label);
    // The colour is set in both cases; otherwise the red of an earlier result would stay on the
    // label after a good one.
    QPalette palette = evaluation_->palette();
    palette.setColor(QPalette::WindowText,
                     bad ? ChartCMinColor : QApplication::palette(evaluation_).color(QPalette::WindowText));
    evaluation_->setPalette(palette);
    // All lines but the last, which stands above as the evaluation: 9 lines give 8 rows. An empty
    // list would give -1 and is raised to 0.
    const int figures = std::max(0, int(lines.size()) - 1);
    table_->setRowCount(figures);
    for (int i = 0; i < figures; ++i) {
        auto *label = new QTableWidgetItem(lines[std::size_t(i)].Label);
        auto *value = new QTableWidgetItem(lines[std::size_t(i)].Value);
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setToolTip(lines[std::size_t(i)].Value);
        // A long label is cut in the narrow pane: the tool tip gives it whole.
        label->setToolTip(lines[std::size_t(i)].Label);
        table_->setItem(i, 0, label);
        table_->setItem(i, 1, value);
    }
    // The table as high as its lines; the scroll area scrolls them with the chart below.
    int height = 2 * table_->frameWidth();
    for (int i = 0; i < table_->rowCount(); ++i)
        height += table_->rowHeight(i);
    // Must follow the filling, as the height is the sum of the rows now present plus the frame at
    // top and bottom.
    table_->setFixedHeight(height);
    UpdateChart();
}

// Fills one row for each element, in the order given. The rows are kept so that SetLanguage can
// write them again. An empty list hides the table and clears it.
void StatsPane::ShowSummary(const std::vector<ElementSummaryRow> &rows)
{
    summaryRows_ = rows;
    summary_->setVisible(!rows.empty());
    if (rows.empty()) {
        summary_->setRowCount(0);
        return;
    }
    using namespace StatsPaneText;
    // The verdict next to the name, where the narrow pane shows it; the numbers follow.
    const QStringList heads{
        SummaryElement.Text(lang_),  SummaryVerdict.Text(lang_), QStringLiteral("n"),
        SummaryMean.Text(lang_),     QStringLiteral("s"),        SummaryMin.Text(lang_),
        SummaryQuantile.Text(lang_), QStringLiteral("c_min"),    SummaryBelow.Text(lang_)};
    summary_->setColumnCount(int(heads.size()));
    summary_->setHorizontalHeaderLabels(heads);
    summary_->setRowCount(int(rows.size()));
    const QString dp = LangDecimalPoint(lang_);
    // A value that is not finite is shown as a dash, so no "nan" or "inf" reaches the table.
    auto number = [&](double x, int decimals) {
        return std::isfinite(x) ? StatsNumberText(x, decimals, dp) : QStringLiteral("–");
    };
    for (int i = 0; i < int(rows.size()); ++i) {
        const ElementSummaryRow &r = rows[std::size_t(i)];
        const ElementVerdict &v = r.Verdict;
        // Mean, minimum and the share below c_min need one reading; the standard deviation and the
        // quantile need two, as a single reading has no spread. Cells short of that show a dash:
        // with one reading, n is 1 and the mean is given, but s is not.
        const bool some = v.Stats.Count > 0;
        // The quantile follows the distribution chosen in the requirement, so it can differ
        // between rows with the same readings.
        const double quantile =
            v.Requirement.Fit == FitKind::LogNormal ? v.Stats.Q05LogNormal : v.Stats.Q05Normal;
        // Id 0 stands for the readings that belong to no element; their row gets a fixed text in
        // place of a name.
        const QString name = r.Id == 0 ? ElementText::WithoutElement.Text(lang_) : r.Name;
        // The cells must keep the order and number of the headings above: they are placed by
        // position, and the column count comes from the headings. The share is a fraction, so
        // 0.125 becomes 12.5 with a percent sign.
        const QStringList cells{name,
                                VerdictShortText(v, lang_, dp),
                                QString::number(v.Stats.Count),
                                some ? number(v.Stats.Mean, 1) : QStringLiteral("–"),
                                v.Stats.Count > 1 ? number(v.Stats.StdDev, 1) : QStringLiteral("–"),
                                some ? number(v.Stats.Min, 1) : QStringLiteral("–"),
                                v.Stats.Count > 1 ? number(quantile, 1) : QStringLiteral("–"),
                                v.Requirement.CMin ? number(*v.Requirement.CMin, 1) : QStringLiteral("–"),
                                v.Requirement.CMin && some
                                    ? number(v.Acceptance.BelowMinShare * 100.0, 1) + QStringLiteral(" %")
                                    : QStringLiteral("–")};
        // Every cell tells the verdict with its calculation.
        const QString tip = name + QStringLiteral(": ") + AcceptanceCalculationText(v, lang_, dp);
        for (int c = 0; c < int(cells.size()); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // The first two columns, name and verdict, are text and stay left-aligned; the numbers
            // after them are right-aligned.
            if (c > 1)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            item->setToolTip(tip);
            if (v.Kind == ElementVerdictKind::NotMet)
                item->setForeground(ChartCMinColor);
            summary_->setItem(i, c, item);
        }
    }
    summary_->resizeColumnsToContents();
    int height = 2 * summary_->frameWidth() + summary_->horizontalHeader()->sizeHint().height();
    // At most eight rows count towards the height; with twelve elements, the last four are reached
    // by scrolling inside the table.
    for (int i = 0; i < std::min(summary_->rowCount(), 8); ++i)
        height += summary_->rowHeight(i);
    // Room for the horizontal bar is always added, because the nine columns can be wider than the
    // pane and the bar would otherwise take the place of the last row.
    summary_->setFixedHeight(height + summary_->horizontalScrollBar()->sizeHint().height());
}

// Hands the chart a complete new input made from the stored data; called after new data and when
// another kind is chosen.
void StatsPane::UpdateChart()
{
    ChartInput in;
    // A combo box without a selection has index -1, which is raised to 0, the first kind.
    in.Kind = ChartKind(std::max(0, chartKind_->currentIndex()));
    // The chart along the scan has its own series of values; the other kinds draw the readings
    // behind the statistics.
    in.Readings = in.Kind == ChartKind::AlongScan ? alongScan_ : readings_;
    in.Settings = settings_;
    in.Lang = lang_;
    chart_->SetInput(std::move(in));
}

std::vector<StatsLine> StatsPane::Lines() const
{
    return lines_;
}

QString StatsPane::Scope() const
{
    return scope_->text();
}

// Always false in a pane without the scan box, as the pointer is tested first.
bool StatsPane::AllScans() const
{
    return scanScope_ && scanScope_->currentIndex() == 1;
}

void StatsPane::CopyChart()
{
    // Drawn afresh from the chart's input at the export size, not grabbed from the screen, so the
    // width of the pane does not matter.
    QApplication::clipboard()->setImage(RenderChart(chart_->Input(), ExportSize));
}

void StatsPane::SaveChart()
{
    // The callback may be unset, and its answer may be empty; then no folder is set and the
    // suggested name is the chart title alone.
    const QString project = projectFile_ ? projectFile_() : QString();
    FileRequest request;
    request.parent = this;
    request.caption = StatsPaneText::SaveCaption.Text(lang_);
    request.filter = StatsPaneText::SaveFilter.Text(lang_);
    request.fileName = ChartTitle(chart_->Input().Kind, lang_) + QStringLiteral(".png");
    if (!project.isEmpty()) {
        request.folder = QFileInfo(project).absolutePath();
        // Puts the project name in front of the suggestion: the project name, " - ", the chart
        // title and ".png".
        request.fileName = ReportProjectName(project) + QStringLiteral(" - ") + request.fileName;
    }
    const QString path = Dialogs::GetExportFileName(request, {QStringLiteral("png"), QStringLiteral("svg")});
    // An empty path means that no file was chosen; nothing is written and no message appears.
    if (path.isEmpty())
        return;
    // The ending of the chosen path decides the format, in upper or lower case; a path with any
    // other ending is written as PNG.
    const bool svg = path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
    const bool ok = svg ? SaveChartSvg(chart_->Input(), ExportSize, path)
                        : SaveChartPng(chart_->Input(), ExportSize, path);
    if (!ok)
        Dialogs::Warning(this, StatsPaneText::SaveFailed.Text(lang_) + path);
}

// ---- Required cover

std::optional<double> ParseEnteredNumber(const QString &text, bool *ok)
{
    // Three outcomes: a number; no value with ok true for an empty or blank field, meaning not
    // set; no value with ok false for text that is not a number. The caller needs ok to tell the
    // last two apart, and the pointer must not be null.
    QString t = text.trimmed();
    *ok = true;
    if (t.isEmpty())
        return std::nullopt;
    // Both decimal signs are accepted in every language, so "37,5" and "37.5" both give 37.5.
    // Thousands separators are not: "1.234,5" turns into "1.234.5" and fails.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const double v = t.toDouble(ok);
    if (!*ok || !std::isfinite(v)) {
        *ok = false;
        return std::nullopt;
    }
    return v;
}

AcceptanceDialog::AcceptanceDialog(const AcceptanceSettings &settings, QWidget *parent) : QDialog(parent)
{
    using namespace AcceptanceDialogText;
    setObjectName(QStringLiteral("AcceptanceDialog"));
    setWindowTitle(Caption.Text());
    const QString dp = LangDecimalPoint(LangIndex.load());
    cmin_ = new QLineEdit(WithPoint(settings.CMin, dp), this);
    cmin_->setObjectName(QStringLiteral("EditCMin"));
    cnom_ = new QLineEdit(WithPoint(settings.CNom, dp), this);
    cnom_->setObjectName(QStringLiteral("EditCNom"));
    dev_ = new QLineEdit(WithPoint(settings.Deviation, dp), this);
    dev_->setObjectName(QStringLiteral("EditDeviation"));
    fit_ = new QComboBox(this);
    fit_->setObjectName(QStringLiteral("ComboFit"));
    fit_->addItems({Normal.Text(), LogNormal.Text()});
    // Index 1 is the log-normal fit, 0 the normal one; Settings reads the index back by the same
    // rule, so the order of the items must not change on its own.
    fit_->setCurrentIndex(settings.Fit == FitKind::LogNormal ? 1 : 0);
    auto *form = new QFormLayout;
    form->addRow(CMin.Text(), cmin_);
    form->addRow(CNom.Text(), cnom_);
    form->addRow(Deviation.Text(), dev_);
    form->addRow(Fit.Text(), fit_);
    auto *hint = new QLabel(Empty.Text(), this);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK goes to the dialog's own accept, which checks the entries before it closes; Cancel closes
    // without a check.
    connect(box, &QDialogButtonBox::accepted, this, &AcceptanceDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &AcceptanceDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addWidget(box);
}

// Reads the fields as they stand now and returns settings even when something is wrong; a field
// that does not parse is then left unset. Whether the result may be used is told only by fault,
// which is empty when all is well and may be a null pointer if the caller does not ask.
AcceptanceSettings AcceptanceDialog::Settings(QString *fault) const
{
    AcceptanceSettings s;
    QString bad;
    for (auto [edit, target] :
         {std::pair{cmin_, &s.CMin}, std::pair{cnom_, &s.CNom}, std::pair{dev_, &s.Deviation}}) {
        bool ok = true;
        *target = ParseEnteredNumber(edit->text(), &ok);
        // Only the first bad field is reported, in the order of the form, with the text entered in
        // it.
        if (!ok && bad.isEmpty())
            bad = AcceptanceDialogText::NotNumber.Text() + edit->text().trimmed();
    }
    s.Fit = fit_->currentIndex() == 1 ? FitKind::LogNormal : FitKind::Normal;
    // The values are checked against the rules only when every field could be read; otherwise an
    // unreadable field would be judged as an empty one.
    if (bad.isEmpty())
        bad = CheckAcceptance(s);
    if (fault)
        *fault = bad;
    return s;
}

void AcceptanceDialog::accept()
{
    QString fault;
    // Called only for its fault; the settings returned are dropped, and the same call gives them
    // again once the dialog is closed.
    Settings(&fault);
    if (!fault.isEmpty()) {
        Dialogs::Warning(this, fault);
        // Returns without calling the base, so the dialog stays open with the entries in place to
        // be corrected.
        return;
    }
    QDialog::accept();
}
