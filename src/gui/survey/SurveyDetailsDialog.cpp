/*
 * Lets the user edit a project's survey details and stores the accepted result. EditSurveyDetails
 * reads the details from the project, fills in missing names from the settings, runs the dialog
 * and hands its result to ChangeSurveyDetails. The dialog takes its fields from the details it is
 * given, and Entered() reads them back. Only a passed check in accept() moves the entered values
 * into result_, which is what Result() returns. A null date stands for "taken from the readings"
 * throughout.
 */
#include "SurveyDetailsDialog.h"

#include "app/Dialogs.h"
#include "app/Profile.h"
#include "project/Project.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

SurveyDetailsDialog::SurveyDetailsDialog(const SurveyDetails &details, std::pair<QDate, QDate> readingDates,
                                         std::uint8_t lang, QWidget *parent)
    : QDialog(parent), lang_(lang), result_(details)
{
    setObjectName(QStringLiteral("SurveyDetailsDialog"));
    setWindowTitle(SurveyDialogText::Caption.Text(lang));
    auto line = [this](const QString &text, const char *name) {
        auto *edit = new QLineEdit(text, this);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    auto block = [this](const QString &text, const char *name) {
        auto *edit = new QPlainTextEdit(text, this);
        edit->setObjectName(QLatin1String(name));
        // Tab moves on to the next field instead of being typed into the text.
        edit->setTabChangesFocus(true);
        return edit;
    };
    client_ = line(details.Client, "EditClient");
    object_ = line(details.Object, "EditObject");
    location_ = line(details.Location, "EditLocation");
    order_ = line(details.Order, "EditOrder");
    operator_ = line(details.Operator, "EditOperator");
    checkedBy_ = line(details.CheckedBy, "EditCheckedBy");
    requirement_ = block(details.Requirement, "EditRequirement");
    remarks_ = block(details.Remarks, "EditRemarks");

    auto *form = new QFormLayout;
    form->addRow(SurveyText::Client.Text(lang) + QLatin1Char(':'), client_);
    form->addRow(SurveyText::Object.Text(lang) + QLatin1Char(':'), object_);
    form->addRow(SurveyText::Location.Text(lang) + QLatin1Char(':'), location_);
    form->addRow(SurveyText::Order.Text(lang) + QLatin1Char(':'), order_);
    // Index 0 is the start date and 1 the end date in all of these arrays, as in dates_ and
    // automatic_.
    const QDate stored[2] = {details.From, details.To};
    const QDate shown[2] = {readingDates.first, readingDates.second};
    const TextPair *captions[2] = {&SurveyText::From, &SurveyText::To};
    for (int i = 0; i < 2; ++i) {
        dates_[i] = new QDateEdit(this);
        dates_[i]->setObjectName(i == 0 ? QStringLiteral("EditFrom") : QStringLiteral("EditTo"));
        dates_[i]->setCalendarPopup(true);
        dates_[i]->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        dates_[i]->setDateRange(QDate(SurveyFirstYear, 1, 1), QDate(SurveyLastYear, 12, 31));
        // The date shown while the box is ticked. With readings from 3 May to 7 June and no stored
        // dates, the fields show 3 May and 7 June, both greyed; without readings they show today.
        const QDate fallback = shown[i].isValid() ? shown[i] : QDate::currentDate();
        dates_[i]->setDate(stored[i].isValid() ? stored[i] : fallback);
        automatic_[i] = new QCheckBox(SurveyDialogText::FromReadings.Text(lang), this);
        automatic_[i]->setObjectName(i == 0 ? QStringLiteral("CheckFromReadings")
                                            : QStringLiteral("CheckToReadings"));
        // Set before the signal is connected, so the handler below does not run during setup and
        // the enabled state has to be set separately on the next line.
        automatic_[i]->setChecked(!stored[i].isValid());
        dates_[i]->setEnabled(stored[i].isValid());
        QDateEdit *edit = dates_[i];
        // The field and its fallback are captured by value because both are locals of this loop
        // pass, while the handler runs long after it. Ticking the box replaces a typed date with
        // the fallback; clearing it leaves the fallback in place as the starting point for typing.
        connect(automatic_[i], &QCheckBox::toggled, this, [edit, fallback](bool automatic) {
            edit->setEnabled(!automatic);
            if (automatic)
                edit->setDate(fallback);
        });
        auto *row = new QHBoxLayout;
        row->addWidget(dates_[i]);
        row->addWidget(automatic_[i]);
        row->addStretch();
        form->addRow(captions[i]->Text(lang) + QLatin1Char(':'), row);
    }
    form->addRow(SurveyText::Operator.Text(lang) + QLatin1Char(':'), operator_);
    form->addRow(SurveyText::CheckedBy.Text(lang) + QLatin1Char(':'), checkedBy_);
    form->addRow(SurveyText::Requirement.Text(lang) + QLatin1Char(':'), requirement_);
    form->addRow(SurveyText::Remarks.Text(lang) + QLatin1Char(':'), remarks_);

    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &SurveyDetailsDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &SurveyDetailsDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(box);
}

SurveyDetails SurveyDetailsDialog::Entered() const
{
    SurveyDetails d;
    d.Client = client_->text().trimmed();
    d.Object = object_->text().trimmed();
    d.Location = location_->text().trimmed();
    d.Order = order_->text().trimmed();
    d.Operator = operator_->text().trimmed();
    d.CheckedBy = checkedBy_->text().trimmed();
    d.Requirement = requirement_->toPlainText().trimmed();
    d.Remarks = remarks_->toPlainText().trimmed();
    // A ticked box gives a null date, so the greyed date in the field is only a display and does
    // not become a stored one.
    d.From = automatic_[0]->isChecked() ? QDate() : dates_[0]->date();
    d.To = automatic_[1]->isChecked() ? QDate() : dates_[1]->date();
    return d;
}

void SurveyDetailsDialog::accept()
{
    const SurveyDetails entered = Entered();
    // An empty refusal means that the details can be kept. Otherwise the base accept() is not
    // reached, so the dialog stays open with the entries as typed.
    if (const QString refusal = CheckSurveyDetails(entered, lang_); !refusal.isEmpty()) {
        Dialogs::Warning(this, refusal);
        return;
    }
    // Assigned only after the check has passed; until then, and after Cancel, result_ holds the
    // details given to the constructor.
    result_ = entered;
    QDialog::accept();
}

CommentPartChange EditSurveyDetails(QWidget *parent, ProjectStore &store, ProfileFile &settings,
                                    const std::vector<QDate> &readingDates, std::uint8_t lang)
{
    const QString section = QStringLiteral("Survey");
    const QString operatorKey = QStringLiteral("LastOperator"),
                  checkedByKey = QStringLiteral("LastCheckedBy");
    SurveyDetails details = ReadSurveyDetails(store.CommentPath());
    // Only an empty name is filled in, so a name in the project wins over the remembered one. The
    // filled-in name is part of the details from here on: pressing OK without touching anything
    // passes it to ChangeSurveyDetails like a typed one.
    if (details.Operator.isEmpty())
        details.Operator = settings.Read(section, operatorKey, {}, 1024);
    if (details.CheckedBy.isEmpty())
        details.CheckedBy = settings.Read(section, checkedByKey, {}, 1024);
    // The first argument is left empty, so no stored date goes into the pair and the dialog gets
    // the dates of the readings alone.
    SurveyDetailsDialog dialog(details, SurveyDates({}, readingDates), lang, parent);
    if (Dialogs::Exec(dialog) != QDialog::Accepted)
        return CommentPartChange::Unchanged;
    const SurveyDetails &result = dialog.Result();
    QList<ProfileChange> last;
    // A cleared name is left out of the list, so the last one used stays in the settings. With an
    // operator entered and "checked by" empty, only LastOperator is written.
    if (!result.Operator.isEmpty())
        last.append({section, operatorKey, result.Operator});
    if (!result.CheckedBy.isEmpty())
        last.append({section, checkedByKey, result.CheckedBy});
    // Written before the project is changed, so the names are remembered whatever
    // ChangeSurveyDetails returns.
    if (!last.isEmpty())
        settings.WriteMany(last);
    return ChangeSurveyDetails(store, result);
}
