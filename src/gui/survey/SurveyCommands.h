#pragma once

#include "app/TextPair.h"

#include <QDate>
#include <QObject>

#include <cstdint>
#include <functional>
#include <vector>

class ProfileFile;
class ProjectStore;
class QAction;
class QWidget;

namespace SurveyMenuText
{
inline constexpr TextPair Details{"Данные обследования...", "Survey details..."};
inline constexpr TextPair Company{"Организация...", "Company..."};
inline constexpr TextPair NotStored{"Данные обследования не удалось сохранить в проекте",
                                    "The survey details could not be stored in the project"};
} // namespace SurveyMenuText

// What the survey commands use of the main window. Every member is set.
struct SurveyWindow {
    QWidget *Window = nullptr;
    // The open project's store; nullptr when there is none.
    std::function<ProjectStore *()> Store;
    // False while the project may not be changed (a command waits).
    std::function<bool()> MayChange;
    // The project was changed (title, undo button).
    std::function<void()> Changed;
    std::function<void(const QString &)> Status;
    // The dates of the project's readings.
    std::function<std::vector<QDate>()> ReadingDates;
    ProfileFile *Settings = nullptr;
    // The program's data folder, where the copy of the company's logo is kept.
    std::function<QString()> DataFolder;
};

// File > Survey details... (the open project's, one undo step each) and Parameters > Company...
// (the program's settings).
class SurveyCommands : public QObject
{
    Q_OBJECT
public:
    SurveyCommands(const SurveyWindow &window, QObject *parent = nullptr);

    QAction *DetailsAction() const { return detailsAction_; }
    QAction *CompanyAction() const { return companyAction_; }
    // Whether the details may be edited now: a project is open, not read-only, and may change.
    bool MayEditDetails() const;

    void EditDetails();
    void EditCompany();
    void SetLanguage(std::uint8_t lang);

private:
    SurveyWindow window_;
    QAction *detailsAction_, *companyAction_;
    std::uint8_t lang_;
};
