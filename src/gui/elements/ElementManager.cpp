/*
 * Dialog that lists the project's elements with their requirements and row counts, and assigns
 * table rows to an element by row number or by time. It keeps no element list of its own: a change
 * is made on a copy of the host's elements, passed to ApplyElements, and Refresh then rebuilds the
 * widgets from what the host holds. Elements are tracked by id, stored as item data in the list
 * and the combo box, so that a selection survives the rebuild. Id 0 means no element throughout.
 */
#include "ElementManager.h"

#include "ElementDialogs.h"
#include "ElementsHost.h"
#include "app/Dialogs.h"
#include "elements/ElementRanges.h"
#include "stats/StatsPane.h"
#include "tables/TableRows.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimeZone>
#include <QVBoxLayout>

#include <array>

namespace
{

// The order must match the header list in the constructor. ColCMin to ColDevPlus are adjacent
// because Refresh addresses them as ColCMin + i, and ColRowsH comes last as the first of three
// count columns.
enum Column { ColName, ColKind, ColLocation, ColCMin, ColCNom, ColDevMinus, ColDevPlus, ColFit, ColRowsH };

// The rows of each table (index: CommentBox - 1) that belong to each element, by id.
std::array<QHash<int, int>, 3> RowCounts(const ElementsHost &host)
{
    std::array<QHash<int, int>, 3> counts;
    for (const CommentBox table : ElementTables) {
        const std::size_t t = std::size_t(table) - 1;
        const QHash<QString, int> &assigned = host.Elements().Assigned[t];
        // With no assignments in this table every count is zero, so its rows need not be walked.
        if (assigned.isEmpty())
            continue;
        const TableRows &rows = host.AllRows(table);
        // The walk goes over the rows and looks up their keys, not the other way round, so an
        // assignment whose row is not in the table is not counted. An unassigned row gives id 0
        // and is skipped.
        for (std::size_t i = 0; i < rows.Size(); ++i)
            if (const int id = assigned.value(RecordCommentKeyOf(rows.At(i).Record), 0))
                ++counts[t][id];
    }
    return counts;
}

QTableWidgetItem *Cell(const QString &text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *item = new QTableWidgetItem(text);
    // The flags leave out ItemIsEditable, so a cell can be selected but not typed into.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setTextAlignment(alignment);
    return item;
}

} // namespace

ElementManager::ElementManager(ElementsHost &host, QWidget *parent)
    : QDialog(parent), host_(host), lang_(host.Language())
{
    using namespace ElementManagerText;
    setObjectName(QStringLiteral("ElementManager"));
    setWindowTitle(Caption.Text(lang_));

    // Eight columns up to the fit and three counts make 11, one for each header below.
    list_ = new QTableWidget(0, ColRowsH + 3, this);
    list_->setObjectName(QStringLiteral("ElementList"));
    QStringList headers;
    for (const TextPair *h :
         {&Name, &Kind, &Location, &CMin, &CNom, &DevMinus, &DevPlus, &Fit, &RowsH, &RowsD, &RowsScan})
        headers << h->Text(lang_);
    list_->setHorizontalHeaderLabels(headers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list_->horizontalHeader()->setStretchLastSection(true);
    // The double click has already made its cell current, so the row and column of the signal are
    // not needed.
    connect(list_, &QTableWidget::cellDoubleClicked, this, [this] { EditCurrent(); });

    add_ = new QPushButton(Add.Text(lang_), this);
    add_->setObjectName(QStringLiteral("ButtonAdd"));
    edit_ = new QPushButton(Edit.Text(lang_), this);
    edit_->setObjectName(QStringLiteral("ButtonEdit"));
    delete_ = new QPushButton(Delete.Text(lang_), this);
    delete_->setObjectName(QStringLiteral("ButtonDelete"));
    connect(add_, &QPushButton::clicked, this, &ElementManager::AddNew);
    connect(edit_, &QPushButton::clicked, this, &ElementManager::EditCurrent);
    connect(delete_, &QPushButton::clicked, this, &ElementManager::DeleteCurrent);
    // Push buttons in a dialog are auto-default, and Enter would press whichever of these has the
    // focus. Switching that off leaves Enter to the Assign button, made the default below.
    for (QPushButton *b : {add_, edit_, delete_})
        b->setAutoDefault(false);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(edit_);
    buttons->addWidget(delete_);
    buttons->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(list_, 1);
    top->addLayout(buttons);

    // The assignment of rows.
    table_ = new QComboBox(this);
    table_->setObjectName(QStringLiteral("ComboTable"));
    // The table is kept as item data, from which ChosenTable reads it back, so the order of the
    // entries is free.
    table_->addItem(TableH.Text(lang_), int(CommentBox::H));
    table_->addItem(TableD.Text(lang_), int(CommentBox::D));
    table_->addItem(TableScan.Text(lang_), int(CommentBox::Scan));
    byNumbers_ = new QRadioButton(NumbersLabel.Text(lang_), this);
    byNumbers_->setObjectName(QStringLiteral("RadioNumbers"));
    byTime_ = new QRadioButton(TimeFrom.Text(lang_), this);
    byTime_->setObjectName(QStringLiteral("RadioTime"));
    byNumbers_->setChecked(true);
    numbers_ = new QLineEdit(this);
    numbers_->setObjectName(QStringLiteral("EditNumbers"));
    numbers_->setPlaceholderText(NumbersHint.Text(lang_));
    const auto timeEdit = [this](const char *name) {
        auto *edit = new QDateTimeEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setTimeSpec(Qt::UTC); // as the instrument's clock wrote it
        edit->setDisplayFormat(QStringLiteral("dd.MM.yy HH:mm:ss"));
        // The display shows a two-digit year; limiting the range to 2000 through 2099 gives each
        // one a single meaning.
        edit->setDateTimeRange(QDateTime(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc()),
                               QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59), QTimeZone::utc()));
        return edit;
    };
    from_ = timeEdit("EditFrom");
    to_ = timeEdit("EditTo");
    element_ = new QComboBox(this);
    element_->setObjectName(QStringLiteral("ComboElement"));
    assign_ = new QPushButton(Assign.Text(lang_), this);
    assign_->setObjectName(QStringLiteral("ButtonAssign"));
    assign_->setDefault(true);
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("LabelAssigned"));
    connect(assign_, &QPushButton::clicked, this, &ElementManager::AssignRows);
    // One connection covers both buttons: they exclude each other within their group, so choosing
    // the time option unchecks this one and emits toggled too.
    connect(byNumbers_, &QRadioButton::toggled, this, &ElementManager::ShowMode);
    // Connected after the entries were added, since the first addItem changes the index and would
    // call ShowTimeSpan before it is wanted. The constructor therefore makes the first call
    // itself.
    connect(table_, &QComboBox::currentIndexChanged, this, &ElementManager::ShowTimeSpan);

    auto *group = new QGroupBox(AssignGroup.Text(lang_), this);
    auto *grid = new QGridLayout(group);
    grid->addWidget(new QLabel(Table.Text(lang_), group), 0, 0);
    grid->addWidget(table_, 0, 1, 1, 3);
    grid->addWidget(byNumbers_, 1, 0);
    grid->addWidget(numbers_, 1, 1, 1, 3);
    grid->addWidget(byTime_, 2, 0);
    grid->addWidget(from_, 2, 1);
    grid->addWidget(new QLabel(TimeTo.Text(lang_), group), 2, 2);
    grid->addWidget(to_, 2, 3);
    grid->addWidget(new QLabel(ToElement.Text(lang_), group), 3, 0);
    grid->addWidget(element_, 3, 1, 1, 3);
    grid->addWidget(assign_, 4, 0);
    grid->addWidget(result_, 4, 1, 1, 3);

    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(group);
    layout->addWidget(close);
    resize(1000, 540);

    ShowMode();
    ShowTimeSpan();
    Refresh();
}

// Rebuilds the list and the element choice from the host. To be called after each change of the
// elements; the time fields and the number entry are left as they are.
void ElementManager::Refresh()
{
    using namespace ElementManagerText;
    // Both ids are read before anything is rebuilt, as clearing the combo box would lose its
    // choice. On the first call both are 0.
    const int current = CurrentId();
    const int chosen = element_->currentData().toInt();
    const ProjectElements &elements = host_.Elements();
    const AcceptanceSettings project = host_.ProjectRequirement();
    const QString dp = host_.DecimalPoint();
    const auto counts = RowCounts(host_);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;

    // Row i shows List[i], which holds because sorting is not switched on. Setting an item
    // replaces and deletes the one from the previous fill.
    list_->setRowCount(int(elements.List.size()));
    for (int row = 0; row < list_->rowCount(); ++row) {
        const Element &e = elements.List[std::size_t(row)];
        const ElementRequirement r = EffectiveRequirement(e, project);
        auto *name = Cell(e.Name);
        // The id sits on the name cell only; CurrentId and SelectElement look for it there.
        name->setData(Qt::UserRole, e.Id);
        list_->setItem(row, ColName, name);
        list_->setItem(row, ColKind, Cell(ElementKindName(e.Kind).Text(lang_)));
        list_->setItem(row, ColLocation, Cell(e.Location));
        const std::optional<double> values[4] = {r.CMin, r.CNom, r.DevMinus, r.DevPlus};
        for (int i = 0; i < 4; ++i) {
            auto *cell =
                Cell(values[i] ? AcceptanceNumberText(*values[i]).replace(QLatin1Char('.'), dp) : QString(),
                     right);
            // The project's values, greyed: they change with the project's.
            if (!e.Requirement) {
                cell->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
                cell->setToolTip(ProjectTip.Text(lang_));
            }
            list_->setItem(row, ColCMin + i, cell);
        }
        list_->setItem(row, ColFit,
                       Cell(!e.Requirement ? ProjectRequirement.Text(lang_)
                            : e.Requirement->Fit == FitKind::LogNormal
                                ? AcceptanceDialogText::LogNormal.Text(lang_)
                                : AcceptanceDialogText::Normal.Text(lang_)));
        // The count index is the table's value minus one, as in RowCounts, and is added to
        // ColRowsH to find the column. An element without rows is missing from the hash and shows
        // 0.
        for (std::size_t t = 0; t < counts.size(); ++t)
            list_->setItem(row, ColRowsH + int(t), Cell(QString::number(counts[t].value(e.Id, 0)), right));
    }
    // Possible only now that each row has its name cell, which SelectElement reads without a null
    // check.
    SelectElement(current);

    element_->clear();
    for (const Element &e : elements.List)
        element_->addItem(e.Name, e.Id);
    // The entry with id 0 takes rows away from their element when it is assigned.
    element_->addItem(NoElement.Text(lang_), 0);
    const int index = element_->findData(chosen);
    // A chosen element that has since been deleted is not found (-1), and the first entry is taken
    // instead.
    element_->setCurrentIndex(index >= 0 ? index : 0);

    // SelectElement picks a row whenever there is one, so the id is 0 here only with an empty
    // list.
    const bool any = CurrentId() != 0;
    edit_->setEnabled(any);
    delete_->setEnabled(any);
}

// Without a current row, as in an empty list, the result is 0, which callers treat as nothing
// selected.
int ElementManager::CurrentId() const
{
    const QTableWidgetItem *item =
        list_->currentRow() >= 0 ? list_->item(list_->currentRow(), ColName) : nullptr;
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

void ElementManager::SelectElement(int id)
{
    for (int row = 0; row < list_->rowCount(); ++row)
        if (list_->item(row, ColName)->data(Qt::UserRole).toInt() == id) {
            list_->setCurrentCell(row, ColName);
            return;
        }
    // An id no longer in the list, as after a deletion, falls back to the first row.
    if (list_->rowCount() > 0)
        list_->setCurrentCell(0, ColName);
}

void ElementManager::AddNew()
{
    const std::optional<int> id = AskNewElement(this, host_);
    // The refresh has to come first: the new element gets its row there, and only then can it be
    // selected.
    Refresh();
    if (id)
        SelectElement(*id);
}

void ElementManager::EditCurrent()
{
    const Element *found = host_.Elements().Find(CurrentId());
    if (!found)
        return;
    // A copy, because found points into the host's list while the dialog runs its own event loop.
    // It also serves to detect an OK without changes, which makes no undo step.
    const Element element = *found;
    ElementDialog dialog(host_, element, this);
    if (Dialogs::Exec(dialog) != QDialog::Accepted || dialog.Result() == element)
        return;
    ProjectElements changed = host_.Elements();
    // The change is made again on the host's current list, since the dialog tried it only on a
    // copy it threw away.
    if (const auto refusal = ChangeElement(changed, dialog.Result())) {
        Dialogs::Warning(this, refusal->Text(lang_));
        return;
    }
    host_.ApplyElements(changed, UndoTextsElementEdit);
    Refresh();
}

void ElementManager::DeleteCurrent()
{
    const Element *element = host_.Elements().Find(CurrentId());
    if (!element)
        return;
    // The id is taken before the question is shown; afterwards the element is addressed by id
    // alone and the pointer is not used again.
    const int id = element->Id;
    if (Dialogs::YesNo(this, ElementManagerText::DeleteQuestion.Text(lang_).arg(element->Name),
                       DialogIcon::Question, DialogButton::No) != DialogButton::Yes)
        return;
    ProjectElements changed = host_.Elements();
    if (!RemoveElement(changed, id))
        return;
    host_.ApplyElements(changed, UndoTextsElementDelete);
    Refresh();
}

// Turns the entry into record keys, then gives those keys to the chosen element. An entry that
// cannot be read or a reversed time span ends with a warning before anything is changed.
void ElementManager::AssignRows()
{
    using namespace ElementManagerText;
    const CommentBox table = ChosenTable();
    const TableRows &rows = host_.AllRows(table);
    std::vector<QString> keys;
    if (byNumbers_->isChecked()) {
        std::vector<NumberRange> ranges;
        if (const auto refusal = ParseNumberList(numbers_->text(), ranges)) {
            Dialogs::Warning(this, refusal->Text(lang_));
            return;
        }
        keys = KeysOfNumbers(rows, ranges);
    } else {
        // Equal times pass; only a start after the end is refused.
        if (from_->dateTime() > to_->dateTime()) {
            Dialogs::Warning(this, TimeReversed.Text(lang_));
            return;
        }
        keys = KeysOfTimeRange(rows, from_->dateTime(), to_->dateTime());
    }
    // No match is reported in the label instead of a warning, and the host is not called.
    if (keys.empty()) {
        result_->setText(NoneMatched.Text(lang_));
        return;
    }
    const int id = element_->currentData().toInt();
    ProjectElements changed = host_.Elements();
    if (!AssignRecords(changed, table, keys, id))
        return;
    // Rows that already belong there make no undo step.
    if (!(changed == host_.Elements()) && !host_.ApplyElements(changed, UndoTextsElementAssign)) {
        result_->clear();
        return;
    }
    // The number is that of the matched keys, including rows that already belonged there: with 12
    // matched and 5 of them already assigned, it says 12. The element's name is inserted last, so
    // a percent sign followed by a digit in it is not taken for a placeholder.
    result_->setText(
        id == 0 ? Unassigned.Text(lang_).arg(keys.size())
                : ElementManagerText::Assigned.Text(lang_).arg(keys.size()).arg(element_->currentText()));
    Refresh();
}

CommentBox ElementManager::ChosenTable() const
{
    return CommentBox(table_->currentData().toInt());
}

// Sets the time fields to the earliest and latest time in the chosen table, replacing what was
// entered. Rows without a time are passed over; a single timed row gives the same value for both.
void ElementManager::ShowTimeSpan()
{
    std::optional<QDateTime> first, last;
    const TableRows &rows = host_.AllRows(ChosenTable());
    for (std::size_t i = 0; i < rows.Size(); ++i)
        if (const std::optional<QDateTime> t = RecordTime(rows.At(i).Record)) {
            if (!first || *t < *first)
                first = t;
            if (!last || *t > *last)
                last = t;
        }
    // The first row with a time sets both ends, so testing one is enough. With no times at all the
    // span is today's whole day in UTC, matching the fields' time spec.
    if (!first) {
        const QDate today = QDateTime::currentDateTimeUtc().date();
        first = QDateTime(today, QTime(0, 0), QTimeZone::utc());
        last = QDateTime(today, QTime(23, 59, 59), QTimeZone::utc());
    }
    from_->setDateTime(*first);
    to_->setDateTime(*last);
}

// Enables the entry of the chosen mode and disables the other, whose contents are kept for
// switching back.
void ElementManager::ShowMode()
{
    const bool numbers = byNumbers_->isChecked();
    numbers_->setEnabled(numbers);
    from_->setEnabled(!numbers);
    to_->setEnabled(!numbers);
}
