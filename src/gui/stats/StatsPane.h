#pragma once

#include "elements/ElementSummary.h"
#include "stats/CoverCharts.h"
#include "stats/StatsTexts.h"

#include <QDialog>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace StatsPaneText
{
inline constexpr TextPair AllRows{"Все строки: %1", "All rows: %1"};
inline constexpr TextPair Selection{"Выделенные строки %1–%2", "Selected rows %1–%2"};
inline constexpr TextPair SelectedScans{"Точки выбранного скана", "Points of the selected scan"};
inline constexpr TextPair AllScans{"Точки всех сканов", "Points of all scans"};
inline constexpr TextPair Required{"Требуемый слой...", "Required cover..."};
inline constexpr TextPair Copy{"Копировать", "Copy"};
inline constexpr TextPair Save{"Сохранить...", "Save..."};
inline constexpr TextPair SaveCaption{"Сохранить диаграмму", "Save chart"};
inline constexpr TextPair SaveFilter{"Рисунок PNG (*.png)|*.png|Рисунок SVG (*.svg)|*.svg",
                                     "PNG image (*.png)|*.png|SVG image (*.svg)|*.svg"};
inline constexpr TextPair SaveFailed{"Не удалось сохранить диаграмму в файл ",
                                     "Could not save the chart to "};
inline constexpr TextPair Copied{"Диаграмма скопирована в буфер обмена", "Chart copied to the clipboard"};
inline constexpr TextPair BelowMinTip{"Ниже c_min", "Below c_min"};
inline constexpr TextPair ElementsButton{"Элементы...", "Elements..."};
inline constexpr TextPair ElementScope{"Элемент \"%1\": %2 строк", "Element \"%1\": %2 rows"};
inline constexpr TextPair WithoutElementScope{"Без элемента: %1 строк", "Without element: %1 rows"};
inline constexpr TextPair ExcludedScope{" (исключено: %1)", " (%1 excluded)"};
inline constexpr TextPair SummaryElement{"Элемент", "Element"};
inline constexpr TextPair SummaryMean{"Среднее", "Mean"};
inline constexpr TextPair SummaryMin{"Мин.", "Min"};
inline constexpr TextPair SummaryQuantile{"5 %-квантиль", "5 % quantile"};
inline constexpr TextPair SummaryBelow{"< c_min", "< c_min"};
inline constexpr TextPair SummaryVerdict{"Оценка", "Verdict"};
} // namespace StatsPaneText

// Draws one chart of the pane.
class ChartWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ChartWidget(QWidget *parent = nullptr);
    void SetInput(ChartInput input);
    const ChartInput &Input() const { return input_; }
    QSize sizeHint() const override { return {320, 240}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ChartInput input_;
};

// The statistics pane beside a table: what the numbers are taken from, the statistics and the
// acceptance lines, and a chart with its copy and save buttons.
class StatsPane : public QWidget
{
    Q_OBJECT
public:
    // scan: the pane of the Scan tab (a choice of the scans and the chart along a scan).
    explicit StatsPane(bool scan, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {340, 600}; }

    // Shows the statistics of the readings; scope names what they were taken from. alongScan: the
    // points of one scan, for the chart along the scan (empty: not offered).
    void Show(const QString &scope, const std::vector<double> &readings, const AcceptanceSettings &settings,
              const std::vector<double> &alongScan = {});
    // The same judged by an element's requirement, with the calculation of the verdict.
    void ShowVerdict(const QString &scope, const std::vector<double> &readings, const ElementVerdict &verdict,
                     const std::vector<double> &alongScan = {});
    // The summary of the elements below the statistics; hidden for no rows.
    void ShowSummary(const std::vector<ElementSummaryRow> &rows);
    QTableWidget *Summary() const { return summary_; }
    void SetLanguage(std::uint8_t lang);

    // Statistics lines as shown, label and value; the last is the evaluation, a sentence in its label.
    std::vector<StatsLine> Lines() const;
    QString Scope() const;
    bool AllScans() const;
    ChartWidget *Chart() const { return chart_; }
    QComboBox *ChartChoice() const { return chartKind_; }
    QComboBox *ScanChoice() const { return scanScope_; }
    QPushButton *RequiredButton() const { return required_; }
    QLabel *Evaluation() const { return evaluation_; }

    void CopyChart();
    // Saves the chart as PNG or SVG, asked beside the open project under its name and the chart's.
    void SaveChart();
    // The file of the open project (empty when none is open).
    void SetProjectFile(std::function<QString()> projectFile) { projectFile_ = std::move(projectFile); }

signals:
    void ScopeChanged();
    void RequiredAsked();
    void ElementsAsked();

private:
    void Relabel();
    void UpdateChart();
    void ShowLines(const QString &scope, const std::vector<StatsLine> &lines, bool bad,
                   const std::vector<double> &readings, const AcceptanceSettings &settings,
                   const std::vector<double> &alongScan);

    bool scan_;
    std::uint8_t lang_;
    std::function<QString()> projectFile_;
    std::vector<double> readings_, alongScan_;
    AcceptanceSettings settings_;
    std::optional<ElementVerdict> verdict_;
    std::vector<ElementSummaryRow> summaryRows_;
    std::vector<StatsLine> lines_;
    QLabel *scope_, *evaluation_;
    QComboBox *scanScope_ = nullptr;
    QTableWidget *table_, *summary_;
    QComboBox *chartKind_;
    ChartWidget *chart_;
    QPushButton *required_, *elements_, *copy_, *save_;
};

namespace AcceptanceDialogText
{
inline constexpr TextPair Caption{"Требуемый защитный слой", "Required cover"};
inline constexpr TextPair CMin{"c_min, мм:", "c_min, mm:"};
inline constexpr TextPair CNom{"c_nom, мм:", "c_nom, mm:"};
inline constexpr TextPair Deviation{"Допустимое отклонение, мм:", "Allowed deviation, mm:"};
inline constexpr TextPair Fit{"Распределение для 5 %-квантиля:", "Distribution of the 5 % quantile:"};
inline constexpr TextPair Normal{"Нормальное", "Normal"};
inline constexpr TextPair LogNormal{"Логнормальное", "Log-normal"};
inline constexpr TextPair Empty{"Пустое поле: не задано.", "An empty field: not set."};
inline constexpr TextPair NotNumber{"Не число: ", "Not a number: "};
} // namespace AcceptanceDialogText

// Entry of c_min, c_nom with its deviation and the fit, per project. Numbers with a point or a comma.
class AcceptanceDialog : public QDialog
{
    Q_OBJECT
public:
    AcceptanceDialog(const AcceptanceSettings &settings, QWidget *parent = nullptr);
    // The settings entered; a fault to tell when they cannot be used.
    AcceptanceSettings Settings(QString *fault = nullptr) const;
    QLineEdit *CMinEdit() const { return cmin_; }
    QLineEdit *CNomEdit() const { return cnom_; }
    QLineEdit *DeviationEdit() const { return dev_; }
    QComboBox *FitChoice() const { return fit_; }
    void accept() override;

private:
    QLineEdit *cmin_, *cnom_, *dev_;
    QComboBox *fit_;
};

// A number typed with a point or a comma; nothing for an empty field; ok false for other text.
std::optional<double> ParseEnteredNumber(const QString &text, bool *ok);
