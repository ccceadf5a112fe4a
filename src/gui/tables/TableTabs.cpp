/*
 * Builds the contents of the measurement tabs: grids and a comment box in splitters, with optional
 * panes beside them and bars above. The helpers at the top do the work both tab classes share, and
 * they rely on the horizontal box layout that PutInto installs, whose item 0 is the tab's
 * contents. Moving a splitter runs the matching update method, which writes the first pane's share
 * into the tooltip. In the scan tab a chosen row is only announced by a signal; the points are
 * loaded when ShowSelectedScan is called.
 */
#include "TableTabs.h"

#include "tables/TableOps.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>

namespace
{
constexpr int SplitterWidth = 8;
// Smallest height of the panes of a MeasureTab and smallest width of the two scan tables, in
// pixels.
constexpr int MinPane = 30;

QSplitter *MakeSplitter(Qt::Orientation orientation, const QString &name, QWidget *parent)
{
    auto *splitter = new QSplitter(orientation, parent);
    splitter->setObjectName(name);
    splitter->setHandleWidth(SplitterWidth);
    splitter->setOpaqueResize(true);
    // A pane cannot be dragged shut: it stops at its minimum size, which is why the tabs set
    // minimum sizes on their panes.
    splitter->setChildrenCollapsible(false);
    return splitter;
}

// Made without a parent; the splitter it is added to takes ownership.
QPlainTextEdit *MakeMemo(const QString &name)
{
    auto *memo = new QPlainTextEdit;
    memo->setObjectName(name);
    return memo;
}

// The hint goes on the splitter, where the tabs read it back, and on the bar that is dragged.
// Handle 1 is the one between panes 0 and 1; it is null while there are fewer than two panes.
void SetHint(QSplitter *splitter, const QString &hint)
{
    splitter->setToolTip(hint);
    if (QSplitterHandle *handle = splitter->handle(1))
        handle->setToolTip(hint);
}

// The first pane's share, from the splitter's own sizes (the panes' geometry may still be pending
// while the splitter reports a move).
QString PaneShareText(const QSplitter *splitter, const QString &decimalPoint)
{
    const QList<int> sizes = splitter->sizes();
    return SplitterHintText(sizes.value(0), sizes.value(1), decimalPoint);
}

// Fills the tab with the content without margins. AddPaneBeside and AddAbove cast the tab's layout
// to a box layout, so the kind of layout made here must stay one.
void PutInto(QWidget *tab, QWidget *content)
{
    auto *layout = new QHBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

// Sizes of a two-pane splitter where pane `fixed` keeps the given size and the other the rest.
void SetPaneSize(QSplitter *splitter, int fixed, int size)
{
    // Only the sum of the present sizes is used. With a sum of 400, giving pane 1 a size of 50
    // sets {350, 50}; before the first layout the sum may be 0, and giving pane 0 a size of 50
    // then sets {50, 1000}.
    QList<int> sizes = splitter->sizes();
    int total = 0;
    for (int s : sizes)
        total += s;
    if (total <= size)
        total = size + 1000; // not laid out yet: the free pane takes what is left later
    sizes = {0, 0};
    sizes[fixed] = size;
    sizes[1 - fixed] = total - size;
    splitter->setSizes(sizes);
}
} // namespace

// A kind other than D is treated as H, for the object names and for the grid alike.
MeasureTab::MeasureTab(TableKind kind, QWidget *parent)
    : QWidget(parent), decimalPoint_(QLocale().decimalPoint())
{
    const QString suffix = kind == TableKind::D ? QStringLiteral("D") : QStringLiteral("H");
    splitter_ = MakeSplitter(Qt::Vertical, QStringLiteral("Splitter") + suffix, this);
    grid_ = new StringGrid(kind == TableKind::D ? TableKind::D : TableKind::H,
                           QStringLiteral("StringGrid") + suffix);
    grid_->SetTracksPress(true);
    grid_->setMinimumHeight(MinPane);
    memo_ = MakeMemo(QStringLiteral("MemoComment") + suffix);
    memo_->setMinimumHeight(MinPane);
    splitter_->addWidget(grid_);
    splitter_->addWidget(memo_);
    // When the tab is resized the table keeps its height and the comment box takes the difference.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    PutInto(this, splitter_);
    // Needs both panes in the splitter, because SetPaneSize sets exactly two sizes.
    SetGridHeight(50);
    connect(splitter_, &QSplitter::splitterMoved, this, &MeasureTab::UpdateSplitterHint);
}

int MeasureTab::GridHeight() const
{
    return splitter_->sizes().value(0);
}

// Heights below the pane's minimum are raised to it: 10 becomes 30.
void MeasureTab::SetGridHeight(int height)
{
    SetPaneSize(splitter_, 0, std::max(height, MinPane));
}

void MeasureTab::SetLanguage(std::uint8_t lang)
{
    grid_->SetLanguage(lang);
}

void MeasureTab::SetDecimalPoint(const QString &decimalPoint)
{
    decimalPoint_ = decimalPoint;
    grid_->SetDecimalPoint(decimalPoint);
}

void MeasureTab::LoadColumnWidths(const ProfileFile &profile)
{
    // The profile must be set before the load, which reads the widths from it.
    grid_->SetProfile(profile);
    grid_->LoadColumnWidths();
}

static void AddPaneBeside(QWidget *tab, QWidget *pane, int stretch = 0)
{
    // The tab's own contents keep all the room the pane does not ask for, or share it with a pane
    // that stretches.
    auto *layout = static_cast<QBoxLayout *>(tab->layout());
    // Item 0 is the contents, or the column AddAbove has put in their place, so panes and bars can
    // be added in either order.
    layout->setStretch(0, 1);
    layout->addWidget(pane, stretch);
}

static void AddAbove(QWidget *tab, QWidget *bar)
{
    // The tab's contents move into a column below the bar.
    auto *layout = static_cast<QBoxLayout *>(tab->layout());
    // After an earlier call item 0 is the column made then, so a further bar lands above the first
    // one.
    QWidget *content = layout->itemAt(0)->widget();
    auto *column = new QWidget(tab);
    auto *v = new QVBoxLayout;
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // replaceWidget hands back the layout item of the replaced widget, which the caller has to
    // delete; the widget itself lives on and goes into the column.
    delete layout->replaceWidget(content, column);
    v->addWidget(bar, 0);
    v->addWidget(content, 1);
    // Installing the layout makes the bar and the content children of the column.
    column->setLayout(v);
}

void MeasureTab::AddSidePane(QWidget *pane, int stretch)
{
    AddPaneBeside(this, pane, stretch);
}

void MeasureTab::AddAboveTable(QWidget *bar)
{
    AddAbove(this, bar);
}

QString MeasureTab::SplitterHint() const
{
    return splitter_->toolTip();
}

void MeasureTab::UpdateSplitterHint()
{
    SetHint(splitter_, PaneShareText(splitter_, decimalPoint_));
}

ScanTab::ScanTab(QWidget *parent) : QWidget(parent), decimalPoint_(QLocale().decimalPoint())
{
    splitter1_ = MakeSplitter(Qt::Vertical, QStringLiteral("Splitter1"), this);
    splitterScan_ = MakeSplitter(Qt::Horizontal, QStringLiteral("SplitterScan"), splitter1_);
    grid_ = new StringGrid(TableKind::Scan, QStringLiteral("StringGridScan"));
    grid_->SetTracksPress(true);
    detail_ = new StringGrid(TableKind::ScanDetail, QStringLiteral("StringGridScanDetail"));
    memo_ = MakeMemo(QStringLiteral("MemoCommentScan"));

    // SplitterScan keeps 30 pixels for each table; Splitter1 lets either part shrink to 1 pixel.
    grid_->setMinimumSize(MinPane, 1);
    detail_->setMinimumSize(MinPane, 1);
    splitterScan_->setMinimumHeight(1);
    memo_->setMinimumHeight(1);
    splitterScan_->addWidget(grid_);
    splitterScan_->addWidget(detail_);
    splitterScan_->setStretchFactor(0, 0);
    splitterScan_->setStretchFactor(1, 1);
    // The order of adding fixes the indexes used later: the tables are pane 0 and the comment box
    // pane 1, the one SetMemoHeight sizes.
    splitter1_->addWidget(splitterScan_);
    splitter1_->addWidget(memo_);
    // Here the upper part takes the room gained or lost on resizing, and the comment box keeps its
    // height.
    splitter1_->setStretchFactor(0, 1);
    splitter1_->setStretchFactor(1, 0);
    PutInto(this, splitter1_);
    SetScanWidth(50);
    SetMemoHeight(50);

    connect(splitterScan_, &QSplitter::splitterMoved, this, &ScanTab::UpdateSplitterScanHint);
    connect(splitter1_, &QSplitter::splitterMoved, this, &ScanTab::UpdateSplitter1Hint);
    connect(grid_, &StringGrid::RowSelected, this, &ScanTab::ScanRowChosen);
    // A click on the row already selected is announced as well, so its points can be shown again.
    // The view counts rows from 0 and the signal from 1, so the first row is sent as 1.
    connect(grid_, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { emit ScanRowChosen(index.row() + 1); });
}

int ScanTab::ScanWidth() const
{
    return splitterScan_->sizes().value(0);
}

void ScanTab::SetScanWidth(int width)
{
    SetPaneSize(splitterScan_, 0, std::max(width, MinPane));
}

int ScanTab::MemoHeight() const
{
    return splitter1_->sizes().value(1);
}

void ScanTab::SetMemoHeight(int height)
{
    // The comment box may shrink to one pixel, matching its minimum height, and not to the 30 used
    // for the tables' widths.
    SetPaneSize(splitter1_, 1, std::max(height, 1));
}

void ScanTab::SetLanguage(std::uint8_t lang)
{
    grid_->SetLanguage(lang);
    detail_->SetLanguage(lang);
}

void ScanTab::SetDecimalPoint(const QString &decimalPoint)
{
    decimalPoint_ = decimalPoint;
    grid_->SetDecimalPoint(decimalPoint);
    detail_->SetDecimalPoint(decimalPoint);
}

void ScanTab::LoadColumnWidths(const ProfileFile &profile)
{
    // As in MeasureTab the profile comes before the load, here for each of the two grids.
    grid_->SetProfile(profile);
    grid_->LoadColumnWidths();
    detail_->SetProfile(profile);
    detail_->LoadColumnWidths();
}

void ScanTab::AddSidePane(QWidget *pane)
{
    AddPaneBeside(this, pane);
}

void ScanTab::AddAboveTable(QWidget *bar)
{
    AddAbove(this, bar);
}

QString ScanTab::SplitterScanHint() const
{
    return splitterScan_->toolTip();
}
QString ScanTab::Splitter1Hint() const
{
    return splitter1_->toolTip();
}

void ScanTab::UpdateSplitterScanHint()
{
    SetHint(splitterScan_, PaneShareText(splitterScan_, decimalPoint_));
}

void ScanTab::UpdateSplitter1Hint()
{
    // The scan table fills the upper part, so its height is that part's.
    SetHint(splitter1_, PaneShareText(splitter1_, decimalPoint_));
}

void ScanTab::ShowSelectedScan(const QString &scanArchivePath, const QString &scanIndexPath)
{
    StringGridScanClick(*grid_, *detail_, scanArchivePath, scanIndexPath);
}

// Takes the top row of the scan grid's selection and fills the detail grid's model from the
// archive and the index; the scan grid is only read.
void StringGridScanClick(const StringGrid &scan, StringGrid &detail, const QString &scanArchivePath,
                         const QString &scanIndexPath)
{
    ShowScanDetail(detail.Model(), scan.Model(), scan.SelectionTop(), scanArchivePath, scanIndexPath);
}
