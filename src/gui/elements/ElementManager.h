#pragma once

#include "elements/Elements.h"

#include <QDialog>

class ElementsHost;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace ElementManagerText
{
inline constexpr TextPair Caption{"Элементы", "Elements"};
inline constexpr TextPair Name{"Название", "Name"};
inline constexpr TextPair Kind{"Вид", "Kind"};
inline constexpr TextPair Location{"Расположение", "Location"};
inline constexpr TextPair CMin{"c_min", "c_min"};
inline constexpr TextPair CNom{"c_nom", "c_nom"};
inline constexpr TextPair DevMinus{"Δc_minus", "Δc_minus"};
inline constexpr TextPair DevPlus{"Δc_plus", "Δc_plus"};
inline constexpr TextPair Fit{"Распределение", "Distribution"};
inline constexpr TextPair RowsH{"Строк H", "Rows H"};
inline constexpr TextPair RowsD{"Строк D", "Rows D"};
inline constexpr TextPair RowsScan{"Сканов", "Scans"};
inline constexpr TextPair ProjectRequirement{"проекта", "project's"};
inline constexpr TextPair ProjectTip{"Действует требуемый слой проекта",
                                     "The project's required cover applies"};
inline constexpr TextPair Add{"Добавить...", "Add..."};
inline constexpr TextPair Edit{"Изменить...", "Edit..."};
inline constexpr TextPair Delete{"Удалить", "Delete"};
inline constexpr TextPair DeleteQuestion{"Удалить элемент «%1»?\nЕго показания останутся без элемента.",
                                         "Delete the element “%1”?\nIts readings are left without element."};
inline constexpr TextPair AssignGroup{"Назначить показания", "Assign readings"};
inline constexpr TextPair Table{"Таблица:", "Table:"};
inline constexpr TextPair TableH{"H — толщина защитного слоя", "H — cover"};
inline constexpr TextPair TableD{"D — диаметр", "D — diameter"};
inline constexpr TextPair TableScan{"Сканирование", "Scanning"};
inline constexpr TextPair NumbersLabel{"Номера:", "Numbers:"};
inline constexpr TextPair NumbersHint{"например 3,5,10-20", "for example 3,5,10-20"};
inline constexpr TextPair TimeFrom{"Дата и время с:", "Date and time from:"};
inline constexpr TextPair TimeTo{"по:", "to:"};
inline constexpr TextPair ToElement{"Элемент:", "Element:"};
inline constexpr TextPair NoElement{"Без элемента", "No element"};
inline constexpr TextPair Assign{"Назначить", "Assign"};
inline constexpr TextPair TimeReversed{"Начало позже конца.", "The start lies after the end."};
inline constexpr TextPair NoneMatched{"Ни одна строка не подходит.", "No row matches."};
inline constexpr TextPair Assigned{"Назначено элементу «%2» строк: %1", "Rows assigned to “%2”: %1"};
inline constexpr TextPair Unassigned{"Оставлено без элемента строк: %1", "Rows left without element: %1"};
} // namespace ElementManagerText

// The elements of the open project: their list with add, edit (a rename included) and delete, and
// the assignment of the rows of a table, chosen by record numbers or by date and time, to an
// element or to none. Every change is stored through the host at once, each its own undo step,
// and the list shows the host's elements afterwards.
class ElementManager : public QDialog
{
    Q_OBJECT
public:
    explicit ElementManager(ElementsHost &host, QWidget *parent = nullptr);

    // The list again from the host.
    void Refresh();
    // The element of the list's current row (0: none).
    int CurrentId() const;
    void SelectElement(int id);

    // The commands of the buttons.
    void AddNew();
    void EditCurrent();
    void DeleteCurrent();
    void AssignRows();

    QTableWidget *List() const { return list_; }
    QPushButton *AddButton() const { return add_; }
    QPushButton *EditButton() const { return edit_; }
    QPushButton *DeleteButton() const { return delete_; }
    QComboBox *TableChoice() const { return table_; }
    QRadioButton *ByNumbers() const { return byNumbers_; }
    QRadioButton *ByTime() const { return byTime_; }
    QLineEdit *NumbersEdit() const { return numbers_; }
    QDateTimeEdit *FromEdit() const { return from_; }
    QDateTimeEdit *ToEdit() const { return to_; }
    // The element the rows go to; its data is the id (0: no element).
    QComboBox *ElementChoice() const { return element_; }
    QPushButton *AssignButton() const { return assign_; }
    // What the last assignment did.
    QLabel *AssignResult() const { return result_; }

private:
    CommentBox ChosenTable() const;
    // The span of date and time of the chosen table's rows.
    void ShowTimeSpan();
    void ShowMode();

    ElementsHost &host_;
    std::uint8_t lang_;
    QTableWidget *list_;
    QPushButton *add_, *edit_, *delete_, *assign_;
    QComboBox *table_, *element_;
    QRadioButton *byNumbers_, *byTime_;
    QLineEdit *numbers_;
    QDateTimeEdit *from_, *to_;
    QLabel *result_;
};
