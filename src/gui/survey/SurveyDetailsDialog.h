#pragma once

#include "survey/SurveyDetails.h"

#include <QDialog>

#include <utility>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;

namespace SurveyDialogText
{
inline constexpr TextPair Caption{"Данные обследования", "Survey details"};
inline constexpr TextPair FromReadings{"по датам показаний", "from the readings"};
} // namespace SurveyDialogText

// Entry of a project's survey details. Each survey date may be left to the readings: it is then
// shown greyed with the first or last date of the readings and stays unset. OK is refused, with a
// warning and the dialog staying open, for details the project cannot keep (CheckSurveyDetails).
class SurveyDetailsDialog : public QDialog
{
    Q_OBJECT
public:
    // readingDates: the first and last date of the readings (null without readings).
    SurveyDetailsDialog(const SurveyDetails &details, std::pair<QDate, QDate> readingDates, std::uint8_t lang,
                        QWidget *parent = nullptr);

    // The details entered; valid after the dialog was accepted.
    const SurveyDetails &Result() const { return result_; }
    // The details as the fields hold them now.
    SurveyDetails Entered() const;

    QLineEdit *ClientEdit() const { return client_; }
    QLineEdit *ObjectEdit() const { return object_; }
    QLineEdit *LocationEdit() const { return location_; }
    QLineEdit *OrderEdit() const { return order_; }
    QLineEdit *OperatorEdit() const { return operator_; }
    QLineEdit *CheckedByEdit() const { return checkedBy_; }
    QPlainTextEdit *RequirementEdit() const { return requirement_; }
    QPlainTextEdit *RemarksEdit() const { return remarks_; }
    // 0: from, 1: to.
    QDateEdit *DateEdit(int i) const { return dates_[i]; }
    QCheckBox *FromReadings(int i) const { return automatic_[i]; }

    void accept() override;

private:
    std::uint8_t lang_;
    SurveyDetails result_;
    QLineEdit *client_, *object_, *location_, *order_, *operator_, *checkedBy_;
    QPlainTextEdit *requirement_, *remarks_;
    QDateEdit *dates_[2];
    QCheckBox *automatic_[2];
};

class ProfileFile;
class ProjectStore;

// File > Survey details...: the dialog on the open project's details. Operator and "checked by"
// the project does not name are offered as the last ones used (settings, section Survey, keys
// LastOperator and LastCheckedBy), which an accepted dialog updates. The change is one undo step;
// Unchanged when the dialog was cancelled or nothing changed.
CommentPartChange EditSurveyDetails(QWidget *parent, ProjectStore &store, ProfileFile &settings,
                                    const std::vector<QDate> &readingDates, std::uint8_t lang);
