/*
 * Carries out the element and exclusion commands of the three tables and keeps their menus and
 * filter bars up to date. A command copies the current elements, changes the copy and passes it to
 * Apply, which stores it and then calls Reload. After construction, Reload alone replaces
 * current_; it hands one shared object to the three grid models, whose signals refill the filter
 * bars. Menus are brought up to date when they open, from the selection at that moment.
 */
#include "ElementCommands.h"

#include "app/Dialogs.h"
#include "elements/ElementDialogs.h"
#include "elements/ElementManager.h"
#include "project/Project.h"
#include "stats/StatsTexts.h"
#include "tables/StringGrid.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>

#include <algorithm>

// current_ starts as an empty set, so Elements() has something to refer to before the first
// Reload.
ElementCommands::ElementCommands(const ElementWindow &window, QObject *parent)
    : QObject(parent), window_(window), current_(std::make_shared<ProjectElements>()),
      lang_(LangIndex.load(std::memory_order_relaxed))
{
    managerAction_ = new QAction(ElementMenuText::Manager.Text(lang_), this);
    managerAction_->setObjectName(QStringLiteral("ActionElements"));
    connect(managerAction_, &QAction::triggered, this, &ElementCommands::OpenManager);
}

void ElementCommands::OpenManager()
{
    // The manager receives this object, whose ElementsHost methods read current_ and send changes
    // through Apply.
    ElementManager manager(*this, window_.Window);
    Dialogs::Exec(manager);
}

const TableRows &ElementCommands::AllRows(CommentBox table) const
{
    // A value other than D or Scan falls back to the H table.
    const StringGrid *grid = table == CommentBox::D      ? window_.GridD
                             : table == CommentBox::Scan ? window_.GridScan
                                                         : window_.GridH;
    return grid->Model().AllRows();
}

QString ElementCommands::DecimalPoint() const
{
    return LangDecimalPoint(lang_);
}

void ElementCommands::Reload()
{
    const ProjectStore *store = window_.Store();
    // A new object is made on each call rather than the old one changed, so whoever still holds
    // the old pointer keeps a consistent set. Without an open project the set is empty.
    auto elements = std::make_shared<ProjectElements>(
        store && store->IsOpen() ? ReadElements(store->CommentPath()) : ProjectElements{});
    // Replaced before the grids and the signal, so that slots run by them already find the new set
    // through Elements() or Current().
    current_ = elements;
    window_.GridH->Model().SetElements(elements, CommentBox::H);
    window_.GridD->Model().SetElements(elements, CommentBox::D);
    window_.GridScan->Model().SetElements(elements, CommentBox::Scan);
    emit Reloaded();
}

bool ElementCommands::MayChange() const
{
    const ProjectStore *store = window_.Store();
    return store && store->IsOpen() && !store->ReadOnly() && window_.MayChange();
}

bool ElementCommands::Apply(const ProjectElements &changed, const UndoTexts &texts)
{
    ProjectStore *store = window_.Store();
    // Checked again here although the commands ask beforehand, because ApplyElements leads here
    // directly.
    if (!MayChange() || !store)
        return false;
    const ElementsChange result = ChangeElements(*store, changed, texts);
    if (result == ElementsChange::Failed) {
        window_.Status(ElementMenuText::NotStored.Text(lang_));
        Dialogs::Warning(window_.Window, ElementMenuText::NotStored.Text(lang_));
    }
    // Runs after a failure too; only an unchanged result skips it.
    if (result != ElementsChange::Unchanged)
        window_.Changed();
    // Done for each result, so after a failure the tables show what the project holds and not the
    // rejected copy. Callers that need the selection must read it before Apply.
    Reload();
    // Unchanged counts as success.
    return result != ElementsChange::Failed;
}

// Compares addresses, so a grid other than the window's D and Scan grids is taken for H.
CommentBox ElementCommands::TableOf(const StringGrid *grid) const
{
    return grid == window_.GridD      ? CommentBox::D
           : grid == window_.GridScan ? CommentBox::Scan
                                      : CommentBox::H;
}

std::vector<QString> ElementCommands::SelectedKeys(const StringGrid *grid) const
{
    std::vector<QString> keys;
    const int top = grid->SelectionTop();
    // Row 0 is the heading and data rows run from 1 to DataRowCount, so the selection is cut to
    // that range: rows 0 to 8 with 5 data rows give 1 to 5. A selection wholly outside it gives no
    // keys.
    const int bottom = std::min(grid->SelectionBottom(), grid->Model().DataRowCount());
    for (int row = std::max(top, 1); row <= bottom; ++row) {
        QString key = grid->Model().RowKey(row);
        if (!key.isEmpty())
            keys.push_back(std::move(key));
    }
    return keys;
}

void ElementCommands::AssignSelected(StringGrid *grid, int id)
{
    const std::vector<QString> keys = SelectedKeys(grid);
    if (keys.empty() || !MayChange())
        return;
    // Work goes on in a copy, since the tables share the object behind current_ and it must not
    // change before the project is stored.
    ProjectElements changed = *current_;
    // When AssignRecords returns false the command ends here, with no undo step and no message.
    if (!AssignRecords(changed, TableOf(grid), keys, id))
        return;
    const int top = grid->SelectionTop(), bottom = grid->SelectionBottom();
    if (!Apply(changed, UndoTextsElementAssign))
        return;
    // Without a filter the rows stay where they were, and so does the selection; with one, rows
    // that left the filter leave the row below them selected in their place.
    if (!grid->Model().Filtered())
        grid->SelectRows(top, bottom);
    else if (grid->Model().DataRowCount() > 0)
        grid->SelectRow(std::min(top, grid->Model().DataRowCount()));
    // Looked up after Apply, in the set that Reload has just read; a pointer taken earlier could
    // refer to the replaced one. An id that is not found gives the text for rows without an
    // element.
    const Element *e = current_->Find(id);
    // Chained arg calls fill the lowest marker first: the count takes %1, then the name takes %2.
    // A percent sign in the name comes too late to be replaced.
    window_.Status(e ? ElementMenuText::Assigned.Text(lang_).arg(keys.size()).arg(e->Name)
                     : ElementMenuText::Unassigned.Text(lang_).arg(keys.size()));
}

void ElementCommands::ExcludeSelected(StringGrid *grid, const QString &reason)
{
    const std::vector<QString> keys = SelectedKeys(grid);
    if (keys.empty() || !MayChange())
        return;
    // One copy collects the change for the whole selection, so many rows make a single undo step.
    ProjectElements changed = *current_;
    for (const QString &key : keys)
        SetExcluded(changed, TableOf(grid), key, reason);
    const int top = grid->SelectionTop(), bottom = grid->SelectionBottom();
    if (Apply(changed, UndoTextsExclusion)) {
        // An exclusion leaves the rows' elements alone, so unlike in AssignSelected the old rows
        // are selected again whether or not a filter is set.
        grid->SelectRows(top, bottom);
        window_.Status(ElementMenuText::Excluded.Text(lang_).arg(keys.size()));
    }
}

void ElementCommands::IncludeSelected(StringGrid *grid)
{
    const std::vector<QString> keys = SelectedKeys(grid);
    if (keys.empty() || !MayChange())
        return;
    ProjectElements changed = *current_;
    // Counts the rows that really were excluded: with five selected and two of them excluded, the
    // message says 2. With none, Apply is not called.
    std::size_t n = 0;
    for (const QString &key : keys)
        if (changed.ExclusionOf(TableOf(grid), key)) {
            SetExcluded(changed, TableOf(grid), key, std::nullopt);
            ++n;
        }
    const int top = grid->SelectionTop(), bottom = grid->SelectionBottom();
    if (n > 0 && Apply(changed, UndoTextsExclusion)) {
        grid->SelectRows(top, bottom);
        window_.Status(ElementMenuText::Included.Text(lang_).arg(n));
    }
}

void ElementCommands::AddToMenu(QMenu *menu, StringGrid *grid)
{
    menu->addSeparator();
    QMenu *elementMenu = menu->addMenu(ElementMenuText::Element.Text(lang_));
    // mid(10) drops the first ten characters of the grid's object name; the rest, such as Scan,
    // ends the names given here. Another naming of the grids would change these names too.
    elementMenu->setObjectName(QStringLiteral("MenuElement") + grid->objectName().mid(10));
    const QString table = grid->objectName().mid(10); // H, D, Scan
    elementMenu->menuAction()->setObjectName(QStringLiteral("ActionElement") + table);
    QAction *exclude = menu->addAction(ElementMenuText::Exclude.Text(lang_));
    exclude->setObjectName(QStringLiteral("ActionExclude") + table);
    QAction *include = menu->addAction(ElementMenuText::Include.Text(lang_));
    include->setObjectName(QStringLiteral("ActionInclude") + table);
    connect(exclude, &QAction::triggered, this, [this, grid] {
        const std::vector<QString> keys = SelectedKeys(grid);
        // The dialog opens with the reason of the first selected row, or empty if that row is not
        // excluded. Cancelling gives no value and changes nothing, while an empty reason is still
        // a value.
        const auto first = keys.empty() ? std::nullopt : current_->ExclusionOf(TableOf(grid), keys.front());
        if (const std::optional<QString> reason =
                AskExclusionReason(window_.Window, lang_, first.value_or(QString())))
            ExcludeSelected(grid, *reason);
    });
    connect(include, &QAction::triggered, this, [this, grid] { IncludeSelected(grid); });
    // The texts and what may be chosen are settled each time the menu opens.
    menus_.push_back({elementMenu, exclude, include});
    // The submenu is filled when its parent opens, before the user can reach it, so it matches the
    // present selection and elements.
    connect(menu, &QMenu::aboutToShow, this, [this, elementMenu, exclude, include, grid] {
        const std::vector<QString> keys = SelectedKeys(grid);
        const bool may = MayChange() && !keys.empty();
        elementMenu->menuAction()->setEnabled(may);
        exclude->setEnabled(may);
        // One excluded row in the selection is enough; IncludeSelected passes over the others.
        include->setEnabled(may && std::any_of(keys.begin(), keys.end(), [&](const QString &k) {
                                return current_->ExclusionOf(TableOf(grid), k).has_value();
                            }));
        FillElementMenu(elementMenu, grid);
    });
}

void ElementCommands::FillElementMenu(QMenu *menu, StringGrid *grid)
{
    // Also deletes the actions that the menu owns, and their connections with them, so repeated
    // opening does not pile them up.
    menu->clear();
    // The element all selected rows belong to is checked.
    const std::vector<QString> keys = SelectedKeys(grid);
    const CommentBox table = TableOf(grid);
    // No value means no selected row, 0 no element, -1 mixed rows. Rows in elements 3, 3 and none
    // give 3, 3, then -1, and nothing is checked. This relies on no element having the id 0 or -1.
    std::optional<int> common;
    for (const QString &key : keys) {
        const Element *e = current_->ElementOf(table, key);
        const int id = e ? e->Id : 0;
        if (!common)
            common = id;
        else if (*common != id) {
            common = -1;
            break;
        }
    }
    for (const Element &e : current_->List) {
        // A single & in a menu text marks a shortcut letter and is not shown; doubled, "R&D" reads
        // as written.
        QAction *a = menu->addAction(QString(e.Name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        a->setCheckable(true);
        a->setChecked(common == e.Id);
        // Copied by value: when the action is triggered, the loop's reference is gone and Reload
        // may have replaced the list.
        const int id = e.Id;
        connect(a, &QAction::triggered, this, [this, grid, id] { AssignSelected(grid, id); });
    }
    if (!current_->List.empty())
        menu->addSeparator();
    QAction *added = menu->addAction(ElementMenuText::NewElement.Text(lang_));
    connect(added, &QAction::triggered, this, [this, grid] {
        const std::vector<QString> keys = SelectedKeys(grid);
        // AskNewElement works through this object, and storing an element reloads the tables. The
        // selection is therefore noted first and restored, because AssignSelected acts on the
        // selected rows.
        const int top = grid->SelectionTop(), bottom = grid->SelectionBottom();
        if (const std::optional<int> id = AskNewElement(window_.Window, *this)) {
            grid->SelectRows(top, bottom);
            AssignSelected(grid, *id);
        }
    });
    QAction *none = menu->addAction(ElementMenuText::NoElement.Text(lang_));
    none->setCheckable(true);
    none->setChecked(common == 0);
    connect(none, &QAction::triggered, this, [this, grid] { AssignSelected(grid, 0); });
}

QWidget *ElementCommands::MakeFilterBar(StringGrid *grid)
{
    // Made without a parent, so the caller has to put it into a layout or otherwise own it. It
    // stays hidden until FillFilter first finds an element column.
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("ElementFilter") + grid->objectName().mid(10));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *label = new QLabel(bar);
    auto *choice = new QComboBox(bar);
    choice->setObjectName(bar->objectName() + QStringLiteral("Choice"));
    choice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    label->setBuddy(choice);
    layout->addWidget(label);
    layout->addWidget(choice);
    layout->addStretch(1);
    bar->hide();
    // With bar as the context object, the connection ends when the bar is destroyed, so the
    // captured pointers are not used afterwards.
    connect(&grid->Model(), &GridModel::ElementsChanged, bar,
            [this, choice, label, bar, grid] { FillFilter(choice, label, bar, grid); });
    connect(this, &ElementCommands::LanguageChanged, bar,
            [this, choice, label, bar, grid] { FillFilter(choice, label, bar, grid); });
    // activated comes from the user's choice alone, not from setCurrentIndex, so refilling the box
    // does not set the filter again.
    connect(choice, &QComboBox::activated, bar, [choice, grid](int index) {
        const QVariant v = choice->itemData(index);
        RowFilter f;
        // The first two entries both carry 0 and are told apart by index: 0 is all, 1 is without
        // element. Later entries carry their element's id.
        if (v.toInt() == 0)
            f.Kind = index == 0 ? RowFilter::All : RowFilter::WithoutElement;
        else
            f = RowFilter{RowFilter::OfElement, v.toInt()};
        grid->Model().SetFilter(f);
    });
    return bar;
}

void ElementCommands::FillFilter(QComboBox *choice, QLabel *label, QWidget *bar, StringGrid *grid)
{
    const GridModel &m = grid->Model();
    label->setText(ElementMenuText::FilterLabel.Text(lang_));
    // Clearing and refilling would otherwise send index changes for half-filled states.
    const QSignalBlocker quiet(choice);
    choice->clear();
    choice->addItem(ElementMenuText::FilterAll.Text(lang_), 0);
    choice->addItem(ElementMenuText::FilterWithout.Text(lang_), 0);
    int current = m.Filter().Kind == RowFilter::WithoutElement ? 1 : 0;
    if (const ProjectElements *e = m.Elements())
        for (const Element &element : e->List) {
            // count() before addItem is the index the new entry will get, 2 for the first element.
            if (m.Filter().Kind == RowFilter::OfElement && m.Filter().Id == element.Id)
                current = choice->count();
            choice->addItem(element.Name, element.Id);
        }
    choice->setCurrentIndex(current);
    bar->setVisible(m.HasElementColumn());
}

void ElementCommands::SetLanguage(std::uint8_t lang)
{
    // Set before the signal, because FillFilter, run by LanguageChanged, reads lang_.
    lang_ = lang;
    managerAction_->setText(ElementMenuText::Manager.Text(lang));
    // menus_ holds plain pointers, so a menu passed to AddToMenu has to live as long as languages
    // are switched here. The entries inside the element submenu get the new language when the menu
    // next opens.
    for (const MenuItems &m : menus_) {
        m.Element->menuAction()->setText(ElementMenuText::Element.Text(lang));
        m.Exclude->setText(ElementMenuText::Exclude.Text(lang));
        m.Include->setText(ElementMenuText::Include.Text(lang));
    }
    emit LanguageChanged();
}
