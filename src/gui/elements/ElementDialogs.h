#pragma once

#include "elements/Elements.h"

#include <QDialog>

#include <optional>

class ElementsHost;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace ElementDialogText
{
inline constexpr TextPair NewCaption{"Новый элемент", "New element"};
inline constexpr TextPair EditCaption{"Элемент", "Element"};
inline constexpr TextPair Name{"Название:", "Name:"};
inline constexpr TextPair Kind{"Вид:", "Kind:"};
inline constexpr TextPair Location{"Расположение:", "Location:"};
inline constexpr TextPair Own{"Свой требуемый слой", "Own required cover"};
inline constexpr TextPair DevMinus{"Отклонение вниз Δc_minus, мм:", "Deviation below Δc_minus, mm:"};
inline constexpr TextPair DevPlus{"Отклонение вверх Δc_plus, мм:", "Deviation above Δc_plus, mm:"};
inline constexpr TextPair ProjectHint{"Без своего требуемого слоя действует слой проекта.",
                                      "Without a required cover of its own the project's applies."};
inline constexpr TextPair MeasuredOnGrid{"Измерен по сетке", "Measured on a grid"};
inline constexpr TextPair GridRows{"Рядов:", "Rows:"};
inline constexpr TextPair GridCols{"Столбцов:", "Columns:"};
inline constexpr TextPair GridDx{"Шаг по x (между столбцами), мм:", "Spacing along x (between columns), mm:"};
inline constexpr TextPair GridDy{"Шаг по y (между рядами), мм:", "Spacing along y (between rows), mm:"};
inline constexpr TextPair OriginLabel{"Первое показание:", "First reading:"};
inline constexpr TextPair AlongLabel{"Показания идут:", "Readings walk:"};
inline constexpr TextPair PathLabel{"Путь:", "Path:"};
inline constexpr TextPair TopLeft{"вверху слева", "top left"};
inline constexpr TextPair TopRight{"вверху справа", "top right"};
inline constexpr TextPair BottomLeft{"внизу слева", "bottom left"};
inline constexpr TextPair BottomRight{"внизу справа", "bottom right"};
inline constexpr TextPair AlongX{"вдоль x: по ряду карты", "along x: a row of the map"};
inline constexpr TextPair AlongY{"вдоль y: по столбцу карты", "along y: a column of the map"};
inline constexpr TextPair PathRows{"все ряды в одну сторону", "every row the same way"};
inline constexpr TextPair PathSerpentine{"змейкой: каждый второй ряд обратно",
                                         "serpentine: every other row back"};
inline constexpr TextPair ExclusionCaption{"Исключить из оценки", "Exclude from evaluation"};
inline constexpr TextPair ReasonLabel{"Причина:", "Reason:"};
} // namespace ElementDialogText

// Entry of an element: name, kind, location and, when it has one of its own, its required cover;
// without one the project's values are shown greyed; and the grid it was measured on, if any. OK is refused,
// with a warning and the dialog staying open, for a name another element has or the file cannot keep and for
// a requirement that cannot hold (c_min above c_nom − Δc_minus). Numbers with a point or a comma.
class ElementDialog : public QDialog
{
    Q_OBJECT
public:
    // element: the one edited, or one of id 0 for a new element.
    ElementDialog(const ElementsHost &host, const Element &element, QWidget *parent = nullptr);

    // The element entered (its id the one given); valid after the dialog was accepted.
    const Element &Result() const { return result_; }

    QLineEdit *NameEdit() const { return name_; }
    QComboBox *KindChoice() const { return kind_; }
    QLineEdit *LocationEdit() const { return location_; }
    QCheckBox *OwnRequirement() const { return own_; }
    QLineEdit *CMinEdit() const { return numbers_[0]; }
    QLineEdit *CNomEdit() const { return numbers_[1]; }
    QLineEdit *DevMinusEdit() const { return numbers_[2]; }
    QLineEdit *DevPlusEdit() const { return numbers_[3]; }
    QComboBox *FitChoice() const { return fit_; }
    QCheckBox *OnGrid() const { return onGrid_; }
    QSpinBox *GridRowsBox() const { return gridRows_; }
    QSpinBox *GridColsBox() const { return gridCols_; }
    QLineEdit *GridDxEdit() const { return gridDx_; }
    QLineEdit *GridDyEdit() const { return gridDy_; }
    QComboBox *GridOriginChoice() const { return gridOrigin_; }
    QComboBox *GridAlongChoice() const { return gridAlong_; }
    QComboBox *GridPathChoice() const { return gridPath_; }

    void accept() override;

private:
    void ShowRequirement(bool own);

    const ElementsHost &host_;
    Element result_;
    QString decimalPoint_;
    QLineEdit *name_, *location_;
    QComboBox *kind_, *fit_;
    QCheckBox *own_;
    QLineEdit *numbers_[4];
    // What the user entered for an own requirement while the project's is shown.
    QString ownTexts_[4];
    int ownFit_ = 0;
    QCheckBox *onGrid_;
    QSpinBox *gridRows_, *gridCols_;
    QLineEdit *gridDx_, *gridDy_;
    QComboBox *gridOrigin_, *gridAlong_, *gridPath_;
};

// Asks for a new element and adds it to the host's elements as one undo step. Its id; none when
// the dialog was cancelled or the elements could not be stored.
std::optional<int> AskNewElement(QWidget *parent, ElementsHost &host);

// Asks for the reason to leave readings out of the evaluation. A reason is required, at most 200
// characters the project file can keep; otherwise the dialog tells so and stays open. The reason
// as it is kept; none when the dialog was cancelled.
std::optional<QString> AskExclusionReason(QWidget *parent, std::uint8_t lang, const QString &initial = {});
