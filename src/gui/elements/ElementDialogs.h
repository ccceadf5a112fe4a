#pragma once

#include "elements/Elements.h"

#include <QDialog>

#include <optional>

class ElementsHost;
class QCheckBox;
class QComboBox;
class QLineEdit;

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
inline constexpr TextPair ExclusionCaption{"Исключить из оценки", "Exclude from evaluation"};
inline constexpr TextPair ReasonLabel{"Причина:", "Reason:"};
} // namespace ElementDialogText

// Entry of an element: name, kind, location and, when it has one of its own, its required cover;
// without one the project's values are shown greyed. OK is refused, with a warning and the
// dialog staying open, for a name another element has or the file cannot keep and for a
// requirement that cannot hold (c_min above c_nom − Δc_minus). Numbers with a point or a comma.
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
};

// Asks for a new element and adds it to the host's elements as one undo step. Its id; none when
// the dialog was cancelled or the elements could not be stored.
std::optional<int> AskNewElement(QWidget *parent, ElementsHost &host);

// Asks for the reason to leave readings out of the evaluation. A reason is required, at most 200
// characters the project file can keep; otherwise the dialog tells so and stays open. The reason
// as it is kept; none when the dialog was cancelled.
std::optional<QString> AskExclusionReason(QWidget *parent, std::uint8_t lang, const QString &initial = {});
