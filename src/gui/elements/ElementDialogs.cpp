/*
 * Modal entry forms for one element and for an exclusion reason, plus the Ask functions that run
 * them and hand back an optional result. ElementDialog fills its widgets from a copy of the
 * element, and its accept override reads them back, tests the entry on a copy of the host's list
 * and closes only when nothing is refused. The dialog itself never changes the host: the caller
 * takes Result() and applies it, as AskNewElement does for a new element. ExclusionDialog follows
 * the same pattern, with accept as the gate and the text read after the dialog has closed.
 */
#include "ElementDialogs.h"

#include "ElementsHost.h"
#include "app/Dialogs.h"
#include "stats/StatsPane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace
{

// An absent value becomes an empty field. A present one is formatted with a point, which is then
// exchanged for the host's decimal sign: with a comma, "2.5" is shown as "2,5".
QString NumberText(const std::optional<double> &v, const QString &decimalPoint)
{
    return v ? AcceptanceNumberText(*v).replace(QLatin1Char('.'), decimalPoint) : QString();
}

// Both signals go to QDialog's virtual slots, so OK runs the accept override of the dialog passed
// in, which may refuse to close. The dialog owns the box.
QDialogButtonBox *OkCancel(QDialog *dialog)
{
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

} // namespace

ElementDialog::ElementDialog(const ElementsHost &host, const Element &element, QWidget *parent)
    : QDialog(parent), host_(host), result_(element), decimalPoint_(host.DecimalPoint())
{
    using namespace ElementDialogText;
    const std::uint8_t lang = host.Language();
    setObjectName(QStringLiteral("ElementDialog"));
    setWindowTitle((element.Id == 0 ? NewCaption : EditCaption).Text(lang));

    name_ = new QLineEdit(element.Name, this);
    name_->setObjectName(QStringLiteral("EditName"));
    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("ComboKind"));
    // Items are added in enumerator order, so that the index equals the ElementKind value; accept
    // casts the index straight back. Other has to stay the last enumerator for the loop to cover
    // the whole list.
    for (int k = 0; k <= int(ElementKind::Other); ++k)
        kind_->addItem(ElementKindName(ElementKind(k)).Text(lang));
    kind_->setCurrentIndex(int(element.Kind));
    location_ = new QLineEdit(element.Location, this);
    location_->setObjectName(QStringLiteral("EditLocation"));

    own_ = new QCheckBox(Own.Text(lang), this);
    own_->setObjectName(QStringLiteral("CheckOwnRequirement"));
    // The order c_min, c_nom, minus, plus is shared by numbers_, ownTexts_, the value arrays below
    // and the targets in accept, as well as by the accessors such as CNomEdit(). A change in one
    // place must be made in all of them.
    const char *const numberNames[4] = {"EditCMin", "EditCNom", "EditDevMinus", "EditDevPlus"};
    for (int i = 0; i < 4; ++i) {
        numbers_[i] = new QLineEdit(this);
        numbers_[i]->setObjectName(QLatin1String(numberNames[i]));
    }
    fit_ = new QComboBox(this);
    fit_->setObjectName(QStringLiteral("ComboFit"));
    fit_->addItems({AcceptanceDialogText::Normal.Text(lang), AcceptanceDialogText::LogNormal.Text(lang)});

    // An own requirement starts from the project's values.
    const ElementRequirement own = element.Requirement.value_or(RequirementOf(host.ProjectRequirement()));
    const std::optional<double> ownValues[4] = {own.CMin, own.CNom, own.DevMinus, own.DevPlus};
    // These texts have to be ready before ShowRequirement runs, which copies them into the fields
    // when the element has a requirement of its own.
    for (int i = 0; i < 4; ++i)
        ownTexts_[i] = NumberText(ownValues[i], decimalPoint_);
    // The index follows the order in which fit_ was filled: 0 for normal, 1 for log-normal.
    ownFit_ = own.Fit == FitKind::LogNormal ? 1 : 0;
    own_->setChecked(element.Requirement.has_value());
    // Called directly because the signal is connected only on the next line, and setting an
    // unchecked box to unchecked would emit nothing anyway.
    ShowRequirement(own_->isChecked());
    connect(own_, &QCheckBox::toggled, this, &ElementDialog::ShowRequirement);

    // The grid: the element's, or a square metre grid to start from.
    const ElementGrid grid = element.Grid.value_or(ElementGrid{});
    onGrid_ = new QCheckBox(MeasuredOnGrid.Text(lang), this);
    onGrid_->setObjectName(QStringLiteral("CheckOnGrid"));
    onGrid_->setChecked(element.Grid.has_value());
    gridRows_ = new QSpinBox(this);
    gridCols_ = new QSpinBox(this);
    // The range comes before the values, since a spin box clamps what it is given to its current
    // range and starts out with 0 to 99.
    for (QSpinBox *box : {gridRows_, gridCols_})
        box->setRange(1, GridMaxSide);
    gridRows_->setValue(grid.Rows);
    gridCols_->setValue(grid.Cols);
    gridDx_ = new QLineEdit(NumberText(grid.Dx, decimalPoint_), this);
    gridDy_ = new QLineEdit(NumberText(grid.Dy, decimalPoint_), this);
    gridOrigin_ = new QComboBox(this);
    // The corners, like the walking directions and paths below, must stand in the order of their
    // enumerators: setCurrentIndex and accept convert between index and enum by a plain cast.
    for (const TextPair &corner : {TopLeft, TopRight, BottomLeft, BottomRight})
        gridOrigin_->addItem(corner.Text(lang));
    gridOrigin_->setCurrentIndex(int(grid.Origin));
    gridAlong_ = new QComboBox(this);
    gridAlong_->addItems({AlongX.Text(lang), AlongY.Text(lang)});
    gridAlong_->setCurrentIndex(int(grid.Along));
    gridPath_ = new QComboBox(this);
    gridPath_->addItems({PathRows.Text(lang), PathSerpentine.Text(lang)});
    gridPath_->setCurrentIndex(int(grid.Path));
    auto *gridForm = new QFormLayout;
    gridForm->addRow(GridRows.Text(lang), gridRows_);
    gridForm->addRow(GridCols.Text(lang), gridCols_);
    gridForm->addRow(GridDx.Text(lang), gridDx_);
    gridForm->addRow(GridDy.Text(lang), gridDy_);
    gridForm->addRow(OriginLabel.Text(lang), gridOrigin_);
    gridForm->addRow(AlongLabel.Text(lang), gridAlong_);
    gridForm->addRow(PathLabel.Text(lang), gridPath_);
    // Only the enabled state changes, so grid entries survive unchecking and checking the box
    // again.
    const auto enableGrid = [this](bool on) {
        for (QWidget *w : std::initializer_list<QWidget *>{gridRows_, gridCols_, gridDx_, gridDy_,
                                                           gridOrigin_, gridAlong_, gridPath_})
            w->setEnabled(on);
    };
    enableGrid(onGrid_->isChecked());
    connect(onGrid_, &QCheckBox::toggled, this, enableGrid);

    auto *form = new QFormLayout;
    form->addRow(Name.Text(lang), name_);
    form->addRow(Kind.Text(lang), kind_);
    form->addRow(Location.Text(lang), location_);
    auto *requirement = new QFormLayout;
    requirement->addRow(AcceptanceDialogText::CMin.Text(lang), CMinEdit());
    requirement->addRow(AcceptanceDialogText::CNom.Text(lang), CNomEdit());
    requirement->addRow(DevMinus.Text(lang), DevMinusEdit());
    requirement->addRow(DevPlus.Text(lang), DevPlusEdit());
    requirement->addRow(AcceptanceDialogText::Fit.Text(lang), fit_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(own_);
    layout->addLayout(requirement);
    layout->addWidget(
        new QLabel(ProjectHint.Text(lang) + QLatin1Char(' ') + AcceptanceDialogText::Empty.Text(lang), this));
    layout->addWidget(onGrid_);
    layout->addLayout(gridForm);
    layout->addWidget(OkCancel(this));
}

// Switches the four fields and the fit between the element's own values, editable, and the
// project's values, which are read from the host at each switch and shown disabled.
void ElementDialog::ShowRequirement(bool own)
{
    if (own) {
        for (int i = 0; i < 4; ++i)
            numbers_[i]->setText(ownTexts_[i]);
        fit_->setCurrentIndex(ownFit_);
    } else {
        // The entries are kept for the user who checks the box again.
        if (numbers_[0]->isEnabled()) {
            for (int i = 0; i < 4; ++i)
                ownTexts_[i] = numbers_[i]->text();
            ownFit_ = fit_->currentIndex();
        }
        const ElementRequirement project = RequirementOf(host_.ProjectRequirement());
        const std::optional<double> values[4] = {project.CMin, project.CNom, project.DevMinus,
                                                 project.DevPlus};
        for (int i = 0; i < 4; ++i)
            numbers_[i]->setText(NumberText(values[i], decimalPoint_));
        fit_->setCurrentIndex(project.Fit == FitKind::LogNormal ? 1 : 0);
    }
    // The enabled state is changed last, because the branch above tests it as it was before the
    // switch.
    for (QLineEdit *edit : numbers_)
        edit->setEnabled(own);
    fit_->setEnabled(own);
}

// Each refusal returns before QDialog::accept, so the dialog stays open with its entries, and
// result_ is untouched until every check has passed.
void ElementDialog::accept()
{
    const std::uint8_t lang = host_.Language();
    // Built from a fresh Element with only the id carried over, so an unchecked box leaves
    // Requirement or Grid without a value, even if the edited element had one.
    Element entered;
    entered.Id = result_.Id;
    entered.Name = name_->text();
    entered.Kind = ElementKind(kind_->currentIndex());
    entered.Location = location_->text();
    if (own_->isChecked()) {
        ElementRequirement r;
        std::optional<double> *const targets[4] = {&r.CMin, &r.CNom, &r.DevMinus, &r.DevPlus};
        for (int i = 0; i < 4; ++i) {
            bool ok = true;
            *targets[i] = ParseEnteredNumber(numbers_[i]->text(), &ok);
            // Only text that fails to parse is refused here. An entry that yields no value is
            // stored as such, and the limit simply stays unset.
            if (!ok) {
                Dialogs::Warning(this,
                                 AcceptanceDialogText::NotNumber.Text(lang) + numbers_[i]->text().trimmed());
                return;
            }
        }
        r.Fit = fit_->currentIndex() == 1 ? FitKind::LogNormal : FitKind::Normal;
        entered.Requirement = r;
    }
    if (onGrid_->isChecked()) {
        ElementGrid g;
        g.Rows = gridRows_->value();
        g.Cols = gridCols_->value();
        for (const auto &[edit, target] : {std::pair{gridDx_, &g.Dx}, std::pair{gridDy_, &g.Dy}}) {
            bool ok = true;
            const std::optional<double> v = ParseEnteredNumber(edit->text(), &ok);
            // Unlike the requirement's numbers, a spacing must have a value: a result without one
            // is refused as well.
            if (!ok || !v) {
                Dialogs::Warning(this, AcceptanceDialogText::NotNumber.Text(lang) + edit->text().trimmed());
                return;
            }
            *target = *v;
        }
        g.Origin = GridOrigin(gridOrigin_->currentIndex());
        g.Along = GridAlong(gridAlong_->currentIndex());
        g.Path = GridPath(gridPath_->currentIndex());
        entered.Grid = g;
    }
    // The checks of the list itself, made on a copy: a name taken by another element, one the file
    // cannot keep, a requirement that cannot hold.
    ProjectElements trial = host_.Elements();
    // Id 0 marks a new element. The trial list is dropped afterwards, so the caller has to repeat
    // the operation on the list it applies.
    const auto refusal = entered.Id == 0 ? AddElement(trial, entered) : ChangeElement(trial, entered);
    if (refusal) {
        Dialogs::Warning(this, refusal->Text(lang));
        return;
    }
    // Done after the checks, so that Result() carries the name in its normal form and callers can
    // compare it with a stored element.
    entered.Name = NormalElementName(entered.Name);
    result_ = entered;
    QDialog::accept();
}

std::optional<int> AskNewElement(QWidget *parent, ElementsHost &host)
{
    ElementDialog dialog(host, Element{}, parent);
    if (Dialogs::Exec(dialog) != QDialog::Accepted)
        return std::nullopt;
    // The list is copied only after the dialog has closed, and the add is made again here, this
    // time to obtain the new id and a list to hand to the host.
    ProjectElements changed = host.Elements();
    int id = 0;
    if (const auto refusal = AddElement(changed, dialog.Result(), &id)) {
        Dialogs::Warning(parent, refusal->Text(host.Language()));
        return std::nullopt;
    }
    // The id is returned only when the host took the changed list; otherwise the element does not
    // exist there.
    if (!host.ApplyElements(changed, UndoTextsElementEdit))
        return std::nullopt;
    return id;
}

namespace
{

// The reason for leaving readings out; OK only with a reason the project file can keep.
class ExclusionDialog : public QDialog
{
public:
    ExclusionDialog(std::uint8_t lang, const QString &initial, QWidget *parent) : QDialog(parent), lang_(lang)
    {
        using namespace ElementDialogText;
        setObjectName(QStringLiteral("ExclusionDialog"));
        setWindowTitle(ExclusionCaption.Text(lang));
        reason_ = new QLineEdit(initial, this);
        reason_->setObjectName(QStringLiteral("EditReason"));
        reason_->setMinimumWidth(360);
        auto *form = new QFormLayout;
        form->addRow(ReasonLabel.Text(lang), reason_);
        auto *layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(OkCancel(this));
    }

    // Whitespace is trimmed at the ends and runs inside are reduced to one space: "  wet   surface
    // " becomes "wet surface".
    QString Reason() const { return reason_->text().simplified(); }

    void accept() override
    {
        if (const auto refusal = CheckExclusionReason(reason_->text())) {
            Dialogs::Warning(this, refusal->Text(lang_));
            return;
        }
        QDialog::accept();
    }

private:
    std::uint8_t lang_;
    QLineEdit *reason_;
};

} // namespace

std::optional<QString> AskExclusionReason(QWidget *parent, std::uint8_t lang, const QString &initial)
{
    ExclusionDialog dialog(lang, initial, parent);
    if (Dialogs::Exec(dialog) != QDialog::Accepted)
        return std::nullopt;
    // The text is read while the dialog object still exists; closing it only hides the window, and
    // its line edit lives until this function returns.
    return dialog.Reason();
}
