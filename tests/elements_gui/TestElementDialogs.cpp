// The element manager and its dialogs against a host of their own: elements are added, edited and
// deleted, rows assigned by numbers and by date and time, each change handed to the host once as
// one undo step; refused entries keep the dialog open and say why; an exclusion needs a reason.

#include "ScriptedDialogs.h"
#include "TablesTestData.h"

#include "elements/ElementDialogs.h"
#include "elements/ElementManager.h"
#include "elements/ElementRanges.h"
#include "elements/ElementsHost.h"
#include "tables/TableRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimeZone>

using tablestest::MakeRecord;
using tablestest::RecordFields;

namespace
{

// Stands in for the program behind the dialogs, keeping the whole project in public fields. Tests
// prepare those fields before building a manager or dialog and read them back afterwards, while
// the code under test works through the overridden methods.
class FakeHost : public ElementsHost
{
public:
    ProjectElements elements;
    AcceptanceSettings project{30, 40, 5, FitKind::Normal};
    // One table per CommentBox, in the order H, D, Scan. AllRows subtracts one from the CommentBox
    // value to get the index, so table D is rows[1], and a new order here would hand the manager
    // the wrong table.
    std::array<TableRows, 3> rows{TableRows(TableKind::H), TableRows(TableKind::D),
                                  TableRows(TableKind::Scan)};
    // Holds addresses, not copies: tests compare them with &UndoTextsElementEdit and the like, so
    // identity counts and not wording. The objects pointed to must outlive the host.
    QList<const UndoTexts *> applied; // the texts of each change handed over
    // Set to false, it makes ApplyElements refuse: the call is still logged, but elements stays as
    // it was and the caller gets false.
    bool stores = true;
    std::uint8_t lang = LangEng;

    const ProjectElements &Elements() const override { return elements; }
    AcceptanceSettings ProjectRequirement() const override { return project; }
    const TableRows &AllRows(CommentBox table) const override { return rows[std::size_t(table) - 1]; }
    // Logs before it decides whether to store, so applied counts attempts, including refused ones.
    // An empty applied therefore proves that nothing was even offered to the host.
    bool ApplyElements(const ProjectElements &changed, const UndoTexts &texts) override
    {
        applied << &texts;
        if (stores)
            elements = changed;
        return stores;
    }
    std::uint8_t Language() const override { return lang; }
    QString DecimalPoint() const override { return QStringLiteral(","); }

    // Puts an element in without going through ApplyElements, so preparing a test leaves applied
    // empty and its later counts cover the manager's own steps alone. Returns the id that
    // AddElement wrote.
    int Add(const char *name)
    {
        Element e;
        e.Name = QString::fromUtf8(name);
        int id = 0;
        AddElement(elements, e, &id);
        return id;
    }
};

// What is typed into the element dialog; null pointers leave a field as it is.
struct Entry {
    // The order of these members matters: tests fill Entry both by position and by designated
    // initializers, and the latter must follow the declaration order.
    const char *Name = nullptr;
    std::optional<ElementKind> Kind = {};
    const char *Location = nullptr;
    std::optional<bool> Own = {};
    const char *CMin = nullptr, *CNom = nullptr, *DevMinus = nullptr, *DevPlus = nullptr;
    std::optional<FitKind> Fit = {};
};

// Null and empty differ here: a null pointer leaves the field alone, while an empty string would
// clear it. The text is taken as UTF-8 because tests type Cyrillic and symbols.
void Type(QLineEdit *edit, const char *text)
{
    if (text)
        edit->setText(QString::fromUtf8(text));
}

// Sets the own-requirement box before the four numbers, since ticking it starts from the project's
// values and what is typed must replace those. Kind and fit are chosen by casting the enum to a
// list index, so the combo boxes must list their entries in enum order.
void Fill(ElementDialog &d, const Entry &e)
{
    Type(d.NameEdit(), e.Name);
    if (e.Kind)
        d.KindChoice()->setCurrentIndex(int(*e.Kind));
    Type(d.LocationEdit(), e.Location);
    if (e.Own)
        d.OwnRequirement()->setChecked(*e.Own);
    Type(d.CMinEdit(), e.CMin);
    Type(d.CNomEdit(), e.CNom);
    Type(d.DevMinusEdit(), e.DevMinus);
    Type(d.DevPlusEdit(), e.DevPlus);
    if (e.Fit)
        d.FitChoice()->setCurrentIndex(int(*e.Fit));
}

// The element dialog, when it comes, filled and OK pressed; the result it ended with (a refused
// OK leaves the dialog open, and the script then cancels it).
void Enter(ScriptedDialogs &dialogs, const Entry &entry)
{
    // The entry is captured by value because the script runs later, when the dialog opens, and the
    // caller's temporary is gone by then. Its char pointers are copied as they are, so they must
    // point to text that still lives, such as literals.
    dialogs.dialogScript.push_back([entry](QDialog &d) {
        auto *dialog = qobject_cast<ElementDialog *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        Fill(*dialog, entry);
        // A refused accept() returns with the dialog still open and its result still Rejected,
        // which is how the return below tells a refusal from a success.
        dialog->accept();
        return dialog->result() == QDialog::Accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
}

QString CellText(const ElementManager &m, int row, int column)
{
    const QTableWidgetItem *item = m.List()->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

// Gives the comment keys of the rows at these zero-based positions, in the order asked for.
// Callers sort the result before comparing it with AssignedTo, which returns sorted keys.
std::vector<QString> Keys(const TableRows &rows, std::initializer_list<std::size_t> indexes)
{
    std::vector<QString> keys;
    for (const std::size_t i : indexes)
        keys.push_back(RecordCommentKeyOf(rows.At(i).Record));
    return keys;
}

// Searches the table's key-to-id map backwards for one element. Sorting makes the result
// independent of the order in which the map is walked.
std::vector<QString> AssignedTo(const FakeHost &host, CommentBox table, int id)
{
    std::vector<QString> keys;
    const auto &assigned = host.elements.Assigned[std::size_t(table) - 1];
    for (auto it = assigned.cbegin(); it != assigned.cend(); ++it)
        if (it.value() == id)
            keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

// The tests share no state: each builds its own ScriptedDialogs and, where it needs one, its own
// host. Qt Test finds them as private slots, so a test function declared outside this section
// would not be run.
class TestElementDialogs : public QObject
{
    Q_OBJECT
private slots:
    void addedThroughTheManager();
    void refusedEntriesKeepTheDialogOpenAndSayWhy();
    void editRenamesAndDeleteAsks();
    void assignsByNumbersAndByTime();
    void exclusionNeedsAReason();
    void gridIsShownEditedAndKept();
};

void TestElementDialogs::addedThroughTheManager()
{
    ScriptedDialogs dialogs;
    FakeHost host;
    // Set before the manager is built, because the title is checked straight after construction
    // with no refresh in between.
    host.lang = LangRus;
    ElementManager manager(host);
    QCOMPARE(manager.windowTitle(), QStringLiteral("Элементы"));

    // Without an own requirement the project's values are shown, greyed; checked, they are the start.
    dialogs.dialogScript.push_back([](QDialog &d) {
        auto *shown = qobject_cast<ElementDialog *>(&d);
        if (!shown)
            return int(QDialog::Rejected);
        ElementDialog &dialog = *shown;
        // QCOMPARE cannot be used here, as it returns without a value on failure. A mismatch
        // returns Rejected instead, nothing is added, and the check of host.applied after the
        // click fails.
        if (dialog.OwnRequirement()->text() != QStringLiteral("Свой требуемый слой") ||
            dialog.OwnRequirement()->isChecked() || dialog.CMinEdit()->isEnabled() ||
            dialog.CMinEdit()->text() != QStringLiteral("30") ||
            dialog.DevPlusEdit()->text() != QStringLiteral("5"))
            return int(QDialog::Rejected);
        // By position: name, kind, location, own requirement, c_min, c_nom, minus and plus
        // deviation, fit. The spaces around the name must be trimmed and "25,5" read with the
        // host's decimal comma. The numbers pass the dialog's own check, since 25.5 does not
        // exceed 40 − 10 = 30.
        Fill(dialog, {"  Плита П1 ", ElementKind::Slab, "Ось 1-3", true, "25,5", "40", "10", "5",
                      FitKind::LogNormal});
        dialog.accept();
        return dialog.result();
    });
    // The dialog opens and closes within this click, so its script has to be queued beforehand and
    // the host can be checked as soon as the click returns.
    manager.AddButton()->click();
    // Comparing the whole list, not just its last entry, proves that the addition was handed over
    // once.
    QCOMPARE(host.applied, QList<const UndoTexts *>{&UndoTextsElementEdit});
    QCOMPARE(host.elements.List.size(), std::size_t(1));
    const Element &slab = host.elements.List.front();
    QCOMPARE(slab.Name, QStringLiteral("Плита П1"));
    QCOMPARE(slab.Kind, ElementKind::Slab);
    QCOMPARE(slab.Location, QStringLiteral("Ось 1-3"));
    QCOMPARE(slab.Requirement, std::optional(ElementRequirement{25.5, 40, 10, 5, FitKind::LogNormal}));
    QCOMPARE(manager.List()->rowCount(), 1);
    // Column 3 shows c_min written with the host's decimal comma, column 7 the fit in the host's
    // language.
    QCOMPARE(CellText(manager, 0, 3), QStringLiteral("25,5"));
    QCOMPARE(CellText(manager, 0, 7), QStringLiteral("Логнормальное"));
    QCOMPARE(manager.CurrentId(), slab.Id);

    // One left on the project's requirement, through the context menu's entry.
    Enter(dialogs, {.Name = "Стена"});
    // Called directly, the function changes the host behind the manager's back, so the list needs
    // the Refresh below before its second row can be checked.
    const std::optional<int> wall = AskNewElement(&manager, host);
    QVERIFY(wall);
    QCOMPARE(host.elements.Find(*wall)->Requirement, std::nullopt);
    manager.Refresh();
    // Without an own requirement the row shows the project's c_min of 30, and the fit column says
    // that it is the project's.
    QCOMPARE(CellText(manager, 1, 3), QStringLiteral("30"));
    QCOMPARE(CellText(manager, 1, 7), QStringLiteral("проекта"));

    // Cancelled, or not stored by the host: no id.
    dialogs.dialogScript.push_back([](QDialog &) { return int(QDialog::Rejected); });
    QCOMPARE(AskNewElement(&manager, host), std::nullopt);
    // From here the host refuses to store. The dialog itself still ends with OK, so the missing id
    // can come only from the host's answer; the list keeps the slab and the wall.
    host.stores = false;
    Enter(dialogs, {.Name = "Колонна"});
    QCOMPARE(AskNewElement(&manager, host), std::nullopt);
    QCOMPARE(host.elements.List.size(), std::size_t(2));
    QCOMPARE(dialogs.unexpected, 0);
}

// Each refused entry must raise one warning with the exact text and leave the host untouched. The
// last part shows where the check stops: inherited project values are not judged.
void TestElementDialogs::refusedEntriesKeepTheDialogOpenAndSayWhy()
{
    ScriptedDialogs dialogs;
    FakeHost host;
    host.Add("Deck slab");
    ElementManager manager(host);
    // The first name differs from the existing one in case alone, and the warning quotes the
    // stored spelling. The second warning names the character that cannot be encoded. In the
    // third, 40 − 10 = 30 lies below 31. The fourth has a letter l in place of a digit.
    const struct {
        Entry Typed;
        QString Told;
    } cases[] = {
        {{.Name = "DECK SLAB"}, ElementText::NameTaken.Text(LangEng) + QStringLiteral("Deck slab")},
        {{.Name = "Pier ✓"}, ElementText::NameUnencodable.Text(LangEng) + QStringLiteral("✓")},
        {{.Name = "Pier", .Own = true, .CMin = "31", .CNom = "40", .DevMinus = "10", .DevPlus = "5"},
         QStringLiteral("c_min must not exceed c_nom − Δc_minus: 31 > 40 − 10")},
        {{.Name = "Pier", .Own = true, .CMin = "3l"}, QStringLiteral("Not a number: 3l")},
    };
    for (const auto &c : cases) {
        // Answers the warning that accept() raises while the scripted dialog is still open, so it
        // must be queued before AddNew starts.
        dialogs.answers.push_back(DialogButton::Ok);
        Enter(dialogs, c.Typed);
        manager.AddNew();
        QCOMPARE(dialogs.dialogNames.last(), QStringLiteral("ElementDialog"));
        QCOMPARE(dialogs.messages.last().text, c.Told);
        QCOMPARE(dialogs.messages.last().icon, DialogIcon::Warning);
    }
    // No refused entry reached ApplyElements; the one element in the list was put there by Add,
    // which does not log.
    QVERIFY(host.applied.isEmpty());
    QCOMPARE(host.elements.List.size(), std::size_t(1));
    // The project's values, greyed, are no entry of the element: they are not checked.
    host.project = {50, 40, 5, FitKind::Normal};
    // A c_min of 50 above a c_nom of 40 would be refused if it were typed as the element's own.
    // With the box unticked the element is added, making two.
    Enter(dialogs, {.Name = "Pier"});
    manager.AddNew();
    QCOMPARE(host.elements.List.size(), std::size_t(2));
    QCOMPARE(dialogs.unexpected, 0);
}

void TestElementDialogs::editRenamesAndDeleteAsks()
{
    ScriptedDialogs dialogs;
    FakeHost host;
    host.rows[0].Append(MakeRecord({}), 0, LangRus);
    const QString key = RecordCommentKeyOf(host.rows[0].At(0).Record);
    const int slab = host.Add("Slab");
    const int wall = host.Add("Wall");
    AssignRecords(host.elements, CommentBox::H, std::vector{key}, slab);
    // Scan has no rows in this host: an assignment is kept by key alone and needs no matching row.
    // This one belongs to the wall and must survive the deletion of the slab.
    AssignRecords(host.elements, CommentBox::Scan, std::vector{QStringLiteral("N1")}, wall);
    ElementManager manager(host);
    manager.show();
    // The mouse events below are aimed at a cell's position on screen, so the window must be shown
    // and laid out first.
    QVERIFY(QTest::qWaitForWindowExposed(&manager));
    // Column 8 counts the element's readings in table H; column 9, checked in the test of
    // assignments, does so for table D.
    QCOMPARE(CellText(manager, 0, 8), QStringLiteral("1"));

    // A rename in another case keeps its own name; the id and assignments stay.
    manager.SelectElement(slab);
    Enter(dialogs, {.Name = "SLAB", .Kind = ElementKind::Beam});
    const QPoint at = manager.List()->visualItemRect(manager.List()->item(0, 0)).center();
    // visualItemRect gives viewport coordinates, so the events go to the viewport and not to the
    // table widget. The click and double click together must open the dialog once, as the single
    // logged step confirms.
    QTest::mouseClick(manager.List()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(manager.List()->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(host.applied, QList<const UndoTexts *>{&UndoTextsElementEdit});
    QCOMPARE(host.elements.Find(slab)->Name, QStringLiteral("SLAB"));
    QCOMPARE(host.elements.Find(slab)->Kind, ElementKind::Beam);
    // Assignments refer to the element's id, not its name, so the renamed element is still found
    // through the same key.
    QCOMPARE(host.elements.ElementOf(CommentBox::H, key)->Id, slab);
    QCOMPARE(CellText(manager, 0, 0), QStringLiteral("SLAB"));
    // OK without a change is no step.
    Enter(dialogs, {});
    // The empty entry types nothing, so OK returns the element unchanged and the count of steps
    // stays at one.
    manager.EditCurrent();
    QCOMPARE(host.applied.size(), 1);

    // Delete asks; No keeps it, Yes leaves its readings without element.
    dialogs.answers = {DialogButton::No, DialogButton::Yes};
    manager.DeleteButton()->click();
    QCOMPARE(host.applied.size(), 1);
    QCOMPARE(dialogs.messages.last().icon, DialogIcon::Question);
    QVERIFY(dialogs.messages.last().text.contains(QStringLiteral("“SLAB”")));
    QVERIFY(dialogs.messages.last().text.contains(QStringLiteral("readings are left without element")));
    manager.DeleteButton()->click();
    QCOMPARE(host.applied.last(), &UndoTextsElementDelete);
    QCOMPARE(host.elements.Find(slab), nullptr);
    QCOMPARE(host.elements.ElementOf(CommentBox::H, key), nullptr);
    QCOMPARE(host.elements.ElementOf(CommentBox::Scan, QStringLiteral("N1"))->Id, wall);
    QCOMPARE(manager.List()->rowCount(), 1);
    QCOMPARE(manager.ElementChoice()->count(), 2); // Wall and No element
    QCOMPARE(dialogs.unexpected, 0);
}

void TestElementDialogs::assignsByNumbersAndByTime()
{
    ScriptedDialogs dialogs;
    FakeHost host;
    // Table D: numbers 1 to 6, one a minute from 10:00; number 4 twice.
    const std::uint32_t numbers[] = {1, 2, 3, 4, 5, 6, 4};
    // Rows 0 to 5 carry numbers 1 to 6 at 10:00 to 10:05, and row 6 carries number 4 again at
    // 10:06. The repeated number lets the two ways of choosing rows give different results.
    for (std::uint8_t i = 0; i < 7; ++i) {
        RecordFields f;
        f.Number = numbers[i];
        f.Minute = i;
        f.Kind = 1;
        host.rows[1].Append(MakeRecord(f), i, LangRus);
    }
    const TableRows &rows = host.rows[1];
    const int pier = host.Add("Pier");
    ElementManager manager(host);
    // Choosing the table also sets the time span to its first and last record, here 10:00 and
    // 10:06, so the rows must be in place before this.
    manager.TableChoice()->setCurrentIndex(1);
    QCOMPARE(manager.FromEdit()->dateTime(), QDateTime(QDate(2024, 1, 1), QTime(10, 0), QTimeZone::utc()));
    QCOMPARE(manager.ToEdit()->dateTime(), QDateTime(QDate(2024, 1, 1), QTime(10, 6), QTimeZone::utc()));

    manager.ElementChoice()->setCurrentIndex(manager.ElementChoice()->findData(pier));
    // Spaces, single numbers and ranges may be mixed. The list means 2, 4 and 5; as number 4
    // occurs twice, it matches four rows, at positions 1, 3, 4 and 6.
    manager.NumbersEdit()->setText(QStringLiteral("2, 4-5"));
    manager.AssignButton()->click();
    QCOMPARE(host.applied, QList<const UndoTexts *>{&UndoTextsElementAssign});
    auto expected = Keys(rows, {1, 3, 4, 6});
    std::sort(expected.begin(), expected.end());
    QCOMPARE(AssignedTo(host, CommentBox::D, pier), expected);
    QCOMPARE(manager.AssignResult()->text(), QStringLiteral("Rows assigned to “Pier”: 4"));
    QCOMPARE(CellText(manager, 0, 9), QStringLiteral("4"));
    // Again: they belong there already, no step.
    manager.AssignButton()->click();
    QCOMPARE(host.applied.size(), 1);

    // 10:01 to 10:03, both included, back to no element: rows of 2 and 3 and the first of 4.
    manager.ByTime()->setChecked(true);
    manager.FromEdit()->setDateTime(*ParseRecordTime(QStringLiteral("01.01.24 10:01:00")));
    manager.ToEdit()->setDateTime(*ParseRecordTime(QStringLiteral("01.01.24 10:03:00")));
    // The entry for no element carries the id 0 as its data, which makes taking rows away an
    // ordinary assignment.
    manager.ElementChoice()->setCurrentIndex(manager.ElementChoice()->findData(0));
    manager.AssignButton()->click();
    QCOMPARE(host.applied.size(), 2);
    QCOMPARE(host.applied.last(), &UndoTextsElementAssign);
    expected = Keys(rows, {4, 6});
    std::sort(expected.begin(), expected.end());
    QCOMPARE(AssignedTo(host, CommentBox::D, pier), expected);
    QCOMPARE(manager.AssignResult()->text(), QStringLiteral("Rows left without element: 3"));

    // Nothing matches, a list that cannot be read, a reversed span: no step.
    manager.FromEdit()->setDateTime(*ParseRecordTime(QStringLiteral("02.01.24 00:00:00")));
    manager.ToEdit()->setDateTime(*ParseRecordTime(QStringLiteral("03.01.24 00:00:00")));
    manager.AssignButton()->click();
    QCOMPARE(manager.AssignResult()->text(), QStringLiteral("No row matches."));
    // The end still stands at 3 January, so moving the start to the 4th reverses the span.
    manager.FromEdit()->setDateTime(*ParseRecordTime(QStringLiteral("04.01.24 00:00:00")));
    // One answer for the reversed span, one for the reversed number range "5-2" further down.
    dialogs.answers = {DialogButton::Ok, DialogButton::Ok};
    manager.AssignButton()->click();
    QCOMPARE(dialogs.messages.last().text, QStringLiteral("The start lies after the end."));
    manager.ByNumbers()->setChecked(true);
    manager.NumbersEdit()->setText(QStringLiteral("5-2"));
    manager.AssignButton()->click();
    QCOMPARE(dialogs.messages.last().text,
             ElementText::NumbersReversed.Text(LangEng) + QStringLiteral("5-2"));
    QCOMPARE(host.applied.size(), 2);
    QCOMPARE(dialogs.unexpected, 0);
}

void TestElementDialogs::exclusionNeedsAReason()
{
    ScriptedDialogs dialogs;
    // Empty, then too long, then a reason: two warnings, the reason as it is kept.
    dialogs.answers = {DialogButton::Ok, DialogButton::Ok};
    dialogs.dialogScript.push_back([](QDialog &d) {
        auto *reason = d.findChild<QLineEdit *>(QStringLiteral("EditReason"));
        if (!reason || d.windowTitle() != QStringLiteral("Исключить из оценки") || reason->text() != "old")
            return int(QDialog::Rejected);
        // The same dialog is accepted three times. Blank text and 201 characters each raise a
        // warning and leave it open; the third text is taken, with its outer spaces removed and
        // the inner run of three reduced to one.
        for (const QString &text : {QStringLiteral("  "), QString(201, QLatin1Char('x')),
                                    QStringLiteral(" зонд на   проволоке ")}) {
            reason->setText(text);
            d.accept();
        }
        return d.result();
    });
    // Had the script found a wrong title or starting text, it would have cancelled, and this would
    // return no value instead of the cleaned reason.
    QCOMPARE(AskExclusionReason(nullptr, LangRus, QStringLiteral("old")),
             std::optional(QStringLiteral("зонд на проволоке")));
    QCOMPARE(dialogs.messages.size(), 2);
    QCOMPARE(dialogs.messages[0].text, ElementText::ReasonEmpty.Text(LangRus));
    QCOMPARE(dialogs.messages[1].text, ElementText::ReasonTooLong.Text(LangRus));
    // Cancelling gives no value at all, which a caller can tell apart from a reason.
    dialogs.dialogScript.push_back([](QDialog &) { return int(QDialog::Rejected); });
    QCOMPARE(AskExclusionReason(nullptr, LangEng), std::nullopt);
    QCOMPARE(dialogs.unexpected, 0);
}

// The grid of an element comes into the dialog, is changed there, and stays as it was through an
// edit of other fields; a spacing of 0, or one beyond the bounds, is refused with the dialog left
// open.
void TestElementDialogs::gridIsShownEditedAndKept()
{
    ScriptedDialogs dialogs;
    FakeHost host;
    const int wall = host.Add("Wall");
    // A copy, so each dialog below starts from the same 4 by 6 grid whatever the earlier ones did.
    Element withGrid = *host.elements.Find(wall);
    withGrid.Grid =
        ElementGrid{4, 6, 500, 250.5, GridOrigin::BottomRight, GridPath::Serpentine, GridAlong::Y};
    // ChangeElement returns something that tests false on success. It acts on the element data
    // directly, so no step is logged.
    QVERIFY(!ChangeElement(host.elements, withGrid));
    {
        // Here the dialogs are built and accepted without being run, so no script is needed;
        // Result() gives the edited element and the host is not changed.
        ElementDialog d(host, withGrid);
        QVERIFY(d.OnGrid()->isChecked());
        QCOMPARE(d.GridRowsBox()->value(), 4);
        QCOMPARE(d.GridDyEdit()->text(), QStringLiteral("250,5"));
        QCOMPARE(d.GridOriginChoice()->currentIndex(), int(GridOrigin::BottomRight));
        d.NameEdit()->setText(QStringLiteral("Wall W1"));
        d.accept();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.Result().Grid, withGrid.Grid);
    }
    {
        ElementDialog d(host, withGrid);
        // The row count and the spacing in y are left alone, so the result must keep 4 and 250.5
        // beside the new values.
        d.GridColsBox()->setValue(3);
        d.GridDxEdit()->setText(QStringLiteral("1000"));
        d.GridPathChoice()->setCurrentIndex(int(GridPath::Rows));
        d.GridAlongChoice()->setCurrentIndex(int(GridAlong::X));
        d.GridOriginChoice()->setCurrentIndex(int(GridOrigin::TopLeft));
        d.accept();
        QCOMPARE(d.Result().Grid,
                 (ElementGrid{4, 3, 1000, 250.5, GridOrigin::TopLeft, GridPath::Rows, GridAlong::X}));
    }
    {
        ElementDialog d(host, withGrid);
        d.GridDxEdit()->setText(QStringLiteral("0"));
        // A refused spacing raises a warning even though the dialog was never shown, so an answer
        // must be waiting before accept().
        dialogs.answers.push_back(DialogButton::Ok);
        d.accept();
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(dialogs.messages.last().text.contains(QStringLiteral("spacing")));
        // With the grid switched off, the 0 still standing in the disabled field is no longer
        // checked, and the same dialog can be accepted.
        d.OnGrid()->setChecked(false);
        QVERIFY(!d.GridDxEdit()->isEnabled());
        d.accept();
        QCOMPARE(d.Result().Grid, std::nullopt);
    }
    // Spacings below a millimetre (the map's scale would have no bound) or above 100 m are
    // refused alike; the bounds themselves are taken.
    for (const char *spacing : {"1e-320", "0,5", "100001"}) {
        ElementDialog d(host, withGrid);
        d.GridDyEdit()->setText(QString::fromLatin1(spacing));
        dialogs.answers.push_back(DialogButton::Ok);
        d.accept();
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY2(dialogs.messages.last().text.contains(
                     QStringLiteral("The grid's spacing must be 1 to 100000 mm.")),
                 spacing);
    }
    {
        ElementDialog d(host, withGrid);
        // Both ends of the permitted range are tried in one dialog, one for each direction, to
        // show that the limits are inclusive.
        d.GridDxEdit()->setText(QStringLiteral("1"));
        d.GridDyEdit()->setText(QStringLiteral("100000"));
        d.accept();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.Result().Grid->Dx, 1.0);
        QCOMPARE(d.Result().Grid->Dy, 100000.0);
    }
    // A new element has no grid unless asked for.
    ElementDialog fresh(host, Element{});
    QVERIFY(!fresh.OnGrid()->isChecked());
    fresh.NameEdit()->setText(QStringLiteral("Slab"));
    fresh.accept();
    QCOMPARE(fresh.Result().Grid, std::nullopt);
    QCOMPARE(dialogs.unexpected, 0);
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestElementDialogs)
#include "TestElementDialogs.moc"
