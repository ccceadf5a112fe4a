/*
 * Creates the menu actions for the survey details and the company block and runs their commands
 * through the callbacks in SurveyWindow. A trigger opens the matching dialog in the language held
 * here, and the outcome of a details edit goes back through Status and Changed.
 */
#include "SurveyCommands.h"

#include "app/Dialogs.h"
#include "project/Project.h"
#include "survey/CompanyDialog.h"
#include "survey/SurveyDetailsDialog.h"

#include <QAction>

SurveyCommands::SurveyCommands(const SurveyWindow &window, QObject *parent)
    : QObject(parent), window_(window), lang_(LangIndex.load(std::memory_order_relaxed))
{
    detailsAction_ = new QAction(this);
    detailsAction_->setObjectName(QStringLiteral("ActionSurveyDetails"));
    companyAction_ = new QAction(this);
    companyAction_->setObjectName(QStringLiteral("ActionCompany"));
    connect(detailsAction_, &QAction::triggered, this, &SurveyCommands::EditDetails);
    connect(companyAction_, &QAction::triggered, this, &SurveyCommands::EditCompany);
    // Sets the first texts, so both actions must exist by now.
    SetLanguage(lang_);
}

bool SurveyCommands::MayEditDetails() const
{
    const ProjectStore *store = window_.Store();
    return store && store->IsOpen() && !store->ReadOnly() && window_.MayChange();
}

void SurveyCommands::EditDetails()
{
    // Checked here too because the method is public and can be called without the action; it also
    // ensures that Store() is not null before it is dereferenced.
    if (!MayEditDetails())
        return;
    ProjectStore &store = *window_.Store();
    const CommentPartChange change =
        EditSurveyDetails(window_.Window, store, *window_.Settings, window_.ReadingDates(), lang_);
    if (change == CommentPartChange::Failed) {
        window_.Status(SurveyMenuText::NotStored.Text(lang_));
        Dialogs::Warning(window_.Window, SurveyMenuText::NotStored.Text(lang_));
    }
    // Failed gets here as well, so Changed follows the warning.
    if (change != CommentPartChange::Unchanged)
        window_.Changed();
}

void SurveyCommands::EditCompany()
{
    EditCompanyBlock(window_.Window, *window_.Settings, window_.DataFolder(), lang_);
}

void SurveyCommands::SetLanguage(std::uint8_t lang)
{
    lang_ = lang;
    detailsAction_->setText(SurveyMenuText::Details.Text(lang));
    companyAction_->setText(SurveyMenuText::Company.Text(lang));
}
