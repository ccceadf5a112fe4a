/*
 * Shows one measurement table over its own grid model, keeps a record's row selected, and stores
 * column widths and press points. Model and selection signals lead to ReportSelectedRow, which
 * emits RowSelected when the row differs from the last one reported. Grid rows count from 1 below
 * the header while model rows count from 0, so the selection methods add or subtract 1. Presses in
 * the cells and in the header both go through Pressed, whose point and table are shared by all
 * instances. SetProfile has to come before LoadColumnWidths, which otherwise returns at once.
 */
#include "StringGrid.h"

#include "RowMarkDelegate.h"

#include "project/ArchiveRecord.h"
#include "tables/TableTexts.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>

#include <algorithm>

QPoint StringGrid::pressPoint_;
// A QPointer turns null when its table is destroyed, so no dangling table is handed out.
QPointer<StringGrid> StringGrid::pressTable_;

namespace
{
const QString SettingsSection = QStringLiteral("FormMain");
constexpr int MinColWidth = 5;
} // namespace

StringGrid::StringGrid(TableKind kind, const QString &name, QWidget *parent)
    : QTableView(parent), model_(kind)
{
    setObjectName(name);
    // Creates the selection model, so it has to come before the connection to selectionChanged
    // below.
    setModel(&model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone); // a narrow column cuts its texts off, as the header does
    setCornerButtonEnabled(false);
    // The view does not own its delegate; the parent given here deletes it.
    setItemDelegate(new RowMarkDelegate(this));

    QHeaderView *rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(DefaultRowHeight);

    QHeaderView *cols = horizontalHeader();
    cols->setMinimumSectionSize(MinColWidth);
    cols->setDefaultSectionSize(DefaultColWidth);
    cols->setSectionResizeMode(QHeaderView::Interactive);
    cols->setStretchLastSection(false);
    cols->setSectionsClickable(false);
    cols->setHighlightSections(false);
    cols->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Mouse events of the header arrive at its viewport, so the filter sits there and not on the
    // header itself.
    cols->viewport()->installEventFilter(this);

    // One signal for every way the selection moves, the keyboard and the refills included.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &StringGrid::ReportSelectedRow);
    // A model reset clears the selection without a selectionChanged signal, so the row has to be
    // selected and reported from here.
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        lastTop_ = -1; // the rows are others now, whatever their numbers
        KeepRowSelected();
    });
    // Rows appended one by one (a read): the first of them takes the blank row 1.
    connect(&model_, &QAbstractItemModel::rowsInserted, this, &StringGrid::KeepRowSelected);
    connect(&model_, &QAbstractItemModel::dataChanged, this, &StringGrid::KeepRowSelected);
    // The element column comes with the project's first element.
    connect(&model_, &QAbstractItemModel::columnsInserted, this,
            [this](const QModelIndex &, int first, int last) {
                for (int col = first; col <= last; ++col)
                    LoadColumnWidth(col);
            });
}

// SelectionTop falls back on the current row, so a result below 1 means there is neither a
// selection nor a current row. The report at the end is needed even when nothing was selected
// here: the same row may have turned from blank into a record. A repeated report does no harm, as
// ReportSelectedRow drops it.
void StringGrid::KeepRowSelected()
{
    if (model_.DataRowCount() > 0 && SelectionTop() < 1)
        SelectRow(1);
    ReportSelectedRow();
}

void StringGrid::ReportSelectedRow()
{
    const int top = SelectedDataRow();
    if (top != lastTop_) {
        // Stored before the signal, so a slot that moves the selection is compared with the row
        // just reported. The initial -1 matches no result of SelectedDataRow, so the first report
        // goes out even for 0.
        lastTop_ = top;
        emit RowSelected(top);
    }
}

int StringGrid::SelectedDataRow() const
{
    const int top = SelectionTop();
    return RowAt(top) ? top : 0;
}

QItemSelectionModel::SelectionFlags StringGrid::selectionCommand(const QModelIndex &index,
                                                                 const QEvent *event) const
{
    // A click beside the rows leaves the selection as it is: the selected rows stay the ones the
    // commands work on, and they stay in sight.
    if (!index.isValid() && event &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease))
        return QItemSelectionModel::NoUpdate;
    return QTableView::selectionCommand(index, event);
}

int StringGrid::SelectionTop() const
{
    // The ranges come in no promised order, so the smallest top is searched. Model rows 4 to 6
    // give grid row 5; with no selection and no current index, -1 + 1 gives 0.
    int top = -1;
    for (const QItemSelectionRange &range : selectionModel()->selection())
        if (top < 0 || range.top() < top)
            top = range.top();
    if (top < 0)
        top = currentIndex().isValid() ? currentIndex().row() : -1;
    return top + 1;
}

int StringGrid::SelectionBottom() const
{
    int bottom = -1;
    for (const QItemSelectionRange &range : selectionModel()->selection())
        bottom = std::max(bottom, range.bottom());
    if (bottom < 0)
        bottom = currentIndex().isValid() ? currentIndex().row() : -1;
    return bottom + 1;
}

void StringGrid::SelectRows(int top, int bottom)
{
    // The ends may come in either order and are cut to the data rows. With 11 grid rows last is
    // 10, so 20 and 8 select grid rows 8 to 10, model rows 7 to 9. A range wholly outside leaves
    // the selection alone.
    if (top > bottom)
        std::swap(top, bottom);
    const int last = RowCount() - 1;
    if (last < 1 || bottom < 1 || top > last)
        return;
    top = std::max(top, 1);
    bottom = std::min(bottom, last);
    const QItemSelection rows(model_.index(top - 1, 0), model_.index(bottom - 1, ColCount() - 1));
    // NoUpdate moves the current cell without selecting, so the selection changes once, in the
    // next call, with the current row already in place.
    selectionModel()->setCurrentIndex(model_.index(top - 1, 0), QItemSelectionModel::NoUpdate);
    selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QString StringGrid::WidthKey(int col) const
{
    // Column 2 of StringGridH gives WidthStringGridH_2. Changing an object name or the order of
    // columns detaches the widths already stored.
    return QStringLiteral("Width%1_%2").arg(objectName()).arg(col);
}

void StringGrid::LoadColumnWidths()
{
    if (profile_.IsNull())
        return;
    for (int col = 0; col < ColCount(); ++col)
        LoadColumnWidth(col);
}

void StringGrid::LoadColumnWidth(int col)
{
    // A stored width wins; without one (a first start) the column fits its texts.
    if (profile_.IsNull() || profile_.Read(SettingsSection, WidthKey(col), QString()).isEmpty()) {
        setColumnWidth(col, FittingWidth(col));
        return;
    }
    const int width = profile_.ReadInteger(SettingsSection, WidthKey(col), DefaultColWidth);
    setColumnWidth(col, width > 0 ? width : DefaultColWidth);
}

int StringGrid::FittingWidth(int col) const
{
    const std::span<const ColumnField> fields = TableColumns(model_.Kind());
    const std::span<const TextPair> heads = TableHeaders(model_.Kind());
    // Tested before the field list, so the element column gets its fixed width whatever its index.
    if (model_.HasElementColumn() && col == model_.ElementColumn())
        return ElementColWidth;
    if (col < 0 || std::size_t(col) >= fields.size())
        return DefaultColWidth;
    QStringList texts;
    // Both languages are measured, so the width also fits after a language switch.
    for (std::uint8_t lang : {LangRus, LangEng}) {
        if (std::size_t(col) < heads.size())
            texts << heads[std::size_t(col)].Text(lang);
        switch (fields[std::size_t(col)]) {
        case ColumnField::Date:
            texts << QStringLiteral("00.00.00");
            break;
        case ColumnField::Time:
            texts << QStringLiteral("00:00:00");
            break;
        case ColumnField::Number:
        case ColumnField::Point:
            texts << QStringLiteral("0000");
            break;
        case ColumnField::Diameter:
            texts << QStringLiteral("00");
            break;
        case ColumnField::Cover:
            texts << QStringLiteral("000.0");
            break;
        case ColumnField::Rebar:
            // The rebar names run until the first unknown code, which shows as "?code".
            for (int rebar = 0; rebar < 256; ++rebar) {
                // The counter is an int because a uint8_t could never reach the limit of 256.
                const QString name = RebarText(std::uint8_t(rebar), lang);
                if (name.startsWith(QLatin1Char('?')))
                    break;
                texts << name;
            }
            break;
        }
    }
    // A widest text of 30 pixels gives 42, raised to 50; one of 60 gives 72.
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString &t : texts)
        widest = std::max(widest, metrics.horizontalAdvance(t));
    // The cell's margins and the grid line beside it.
    return std::max(int(DefaultColWidth), widest + 12);
}

void StringGrid::SaveColumnWidths()
{
    if (profile_.IsNull())
        return;
    for (int col = 0; col < ColCount(); ++col)
        profile_.Write(SettingsSection, WidthKey(col), QString::number(columnWidth(col)));
}

int StringGrid::ColumnAtPoint(const QPoint &point) const
{
    // columnAt expects viewport coordinates, while press points are kept in those of the whole
    // table, so that header and cells share one origin.
    return columnAt(viewport()->mapFrom(this, point).x());
}

void StringGrid::Pressed(const QPoint &gridPoint)
{
    // A table that does not track presses leaves the point and table of the last tracked press in
    // place.
    if (!tracksPress_)
        return;
    pressPoint_ = gridPoint;
    pressTable_ = this;
}

void StringGrid::mousePressEvent(QMouseEvent *event)
{
    // Stored before the right button returns early, since the menu's commands read this point.
    Pressed(viewport()->mapTo(this, event->position().toPoint()));
    // A right click opens the context menu without moving the selection.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void StringGrid::AskContextMenuAtCurrentCell()
{
    QModelIndex current = currentIndex();
    if (!current.isValid())
        current = model_.index(0, 0);
    QRect cell = visualRect(current);
    // A current cell scrolled out of sight, or no cell at all, puts the menu at the viewport's top
    // left corner.
    if (!cell.isValid() || !viewport()->rect().intersects(cell))
        cell = QRect(QPoint(0, 0), QSize(1, 1));
    const QPoint gridPoint = viewport()->mapTo(this, cell.center());
    // Has to precede the signal, whose receivers may read the press point.
    Pressed(gridPoint);
    emit ContextMenuAsked(mapToGlobal(gridPoint));
}

void StringGrid::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    if (event->reason() == QContextMenuEvent::Mouse)
        emit ContextMenuAsked(event->globalPos());
    else
        AskContextMenuAtCurrentCell();
}

void StringGrid::keyPressEvent(QKeyEvent *event)
{
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (shiftF10 || (event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier)) {
        event->accept();
        AskContextMenuAtCurrentCell();
        return;
    }
    QTableView::keyPressEvent(event);
}

void StringGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    SaveColumnWidths();
}

bool StringGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The header row belongs to the table: presses and releases there count as in the table.
    if (watched == horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // Any button counts, so a right click has its point stored before its ContextMenu
            // event arrives.
            Pressed(horizontalHeader()->viewport()->mapTo(this, mouse->position().toPoint()));
        } else if (event->type() == QEvent::ContextMenu) {
            // A right click on the header opens the table's menu too.
            emit ContextMenuAsked(static_cast<QContextMenuEvent *>(event)->globalPos());
            // Stops the event here, so the header does not handle it as well.
            return true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // A column border dragged in the header has its new width by now.
            SaveColumnWidths();
        }
    }
    // Presses and releases go on to the header, which needs them for dragging column borders.
    return QTableView::eventFilter(watched, event);
}
