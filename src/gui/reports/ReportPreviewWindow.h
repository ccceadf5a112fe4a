#pragma once

#include "app/TextPair.h"

#include <QDialog>
#include <QPrinter>

#include <cstdint>

class PreviewPages;
class QAction;
class QComboBox;
class QLabel;
class QSpinBox;
class QTimer;
class QToolBar;
class ReportPageView;

namespace PreviewText
{
inline constexpr TextPair Print{"Печать...", "Print..."};
inline constexpr TextPair ZoomIn{"Увеличить", "Zoom in"};
inline constexpr TextPair ZoomOut{"Уменьшить", "Zoom out"};
inline constexpr TextPair Zoom{"Масштаб", "Zoom"};
inline constexpr TextPair FitWidth{"По ширине", "Fit width"};
inline constexpr TextPair WholePage{"Страница целиком", "Whole page"};
inline constexpr TextPair FirstPage{"Первая страница", "First page"};
inline constexpr TextPair PreviousPage{"Предыдущая страница", "Previous page"};
inline constexpr TextPair PageNumber{"Номер страницы", "Page number"};
inline constexpr TextPair NextPage{"Следующая страница", "Next page"};
inline constexpr TextPair LastPage{"Последняя страница", "Last page"};
inline constexpr TextPair Close{"Закрыть", "Close"};
} // namespace PreviewText

// The print preview of a report: its pages one under another, each painted when it comes into
// sight, at 100 % at first with the top of page 1 in sight. Pages not laid out yet are laid out in
// idle time and when asked for; the page count reads "12+" until they all are. Its tool bar prints
// (Qt's print dialog, then every page; a print that fails is told and the preview stays, one that
// succeeds closes it), zooms and leafs; the row below it (ExportBar) is the caller's.
class ReportPreviewWindow : public QDialog
{
    Q_OBJECT
public:
    // The pages are referred to, not owned. documentName names the print job.
    ReportPreviewWindow(PreviewPages &pages, std::uint8_t lang, const QString &documentName,
                        QWidget *parent = nullptr);
    ~ReportPreviewWindow() override;

    // The row for the caller's exports and switches.
    QToolBar *ExportBar() const { return exportBar_; }
    // The pages were laid out anew: shown again from the page in sight (or the last one).
    void PagesChanged();

    // Pages known so far; the page in sight (from 0); the zoom (1 = 100 %); a page's size on screen.
    int PageCount() const;
    // Whether every page is laid out, so that PageCount is the report's.
    bool PagesComplete() const;
    int CurrentPage() const;
    double Zoom() const;
    QSize PageSizeOnScreen() const;
    // Brings the page (from 0) into sight, laying it out first when needed.
    void GoToPage(int page);

signals:
    // A page was painted for the screen (it came into sight, or its picture was remade).
    void PagePainted(int page);

private:
    void Print();
    void LayOutInIdleTime();
    void UpdateNavigation();
    void UpdateZoomBox();
    void ChooseZoom(int index);
    void StepZoom(int direction);

    PreviewPages &pages_;
    std::uint8_t lang_;
    QPrinter printer_{QPrinter::HighResolution};
    ReportPageView *view_ = nullptr;
    QToolBar *exportBar_ = nullptr;
    QComboBox *zoomBox_ = nullptr;
    QSpinBox *pageBox_ = nullptr;
    QLabel *pageTotal_ = nullptr;
    QTimer *idle_ = nullptr;
};
