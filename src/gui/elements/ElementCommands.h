#pragma once

#include "elements/Elements.h"
#include "elements/ElementsHost.h"

#include <QObject>

#include <functional>
#include <memory>

class ProjectStore;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QWidget;
class StringGrid;

namespace ElementMenuText
{
inline constexpr TextPair Element{"Элемент", "Element"};
inline constexpr TextPair NewElement{"Новый элемент...", "New element..."};
inline constexpr TextPair NoElement{"Без элемента", "No element"};
inline constexpr TextPair Exclude{"Исключить из оценки...", "Exclude from evaluation..."};
inline constexpr TextPair Include{"Включить снова", "Include again"};
inline constexpr TextPair Manager{"Элементы...", "Elements..."};
inline constexpr TextPair Assigned{"Строк назначено элементу \"%2\": %1", "Rows assigned to \"%2\": %1"};
inline constexpr TextPair Unassigned{"Строк без элемента: %1", "Rows left without element: %1"};
inline constexpr TextPair Excluded{"Строк исключено из оценки: %1", "Rows excluded from the evaluation: %1"};
inline constexpr TextPair Included{"Строк снова в оценке: %1", "Rows taken into the evaluation again: %1"};
inline constexpr TextPair NotStored{"Элементы не удалось сохранить в проекте",
                                    "The elements could not be stored in the project"};
inline constexpr TextPair FilterLabel{"Элемент:", "Element:"};
inline constexpr TextPair FilterAll{"все", "all"};
inline constexpr TextPair FilterWithout{"без элемента", "without element"};
} // namespace ElementMenuText

// What the element commands use of the main window. Every member is set.
struct ElementWindow {
    QWidget *Window = nullptr;
    // The open project's store; nullptr when there is none.
    std::function<ProjectStore *()> Store;
    // False while the project may not be changed (read-only, a command waits).
    std::function<bool()> MayChange;
    // The project was changed (title, undo button).
    std::function<void()> Changed;
    std::function<void(const QString &)> Status;
    // The project's required cover.
    std::function<AcceptanceSettings()> ProjectRequirement;
    StringGrid *GridH = nullptr, *GridD = nullptr, *GridScan = nullptr;
};

// The elements of the open project on the screen: the tables' element column and filter, the
// "Element" and exclusion commands of the tables' context menus and the manager. The elements are
// read from the project's comment file after every open, close, undo and redo; each change made
// here is one undo step.
class ElementCommands : public QObject, public ElementsHost
{
    Q_OBJECT
public:
    ElementCommands(const ElementWindow &window, QObject *parent = nullptr);

    // Parameters > Elements...: the manager.
    QAction *ManagerAction() const { return managerAction_; }
    void OpenManager();

    // ElementsHost
    const ProjectElements &Elements() const override { return *current_; }
    AcceptanceSettings ProjectRequirement() const override { return window_.ProjectRequirement(); }
    const TableRows &AllRows(CommentBox table) const override;
    bool ApplyElements(const ProjectElements &changed, const UndoTexts &texts) override
    {
        return Apply(changed, texts);
    }
    std::uint8_t Language() const override { return lang_; }
    QString DecimalPoint() const override;

    // Reads the open project's elements (none without a project) and hands them to the tables.
    void Reload();
    const std::shared_ptr<const ProjectElements> &Current() const { return current_; }
    // The elements become these, as one undo step under the texts; false when they could not be
    // stored (the user is told) or the project may not be changed.
    bool Apply(const ProjectElements &changed, const UndoTexts &texts);

    // The selected rows of the table belong to the element id (0: to none) / are left out of the
    // evaluation with the reason / are taken back in. The user is told how many rows changed.
    void AssignSelected(StringGrid *grid, int id);
    void ExcludeSelected(StringGrid *grid, const QString &reason);
    void IncludeSelected(StringGrid *grid);

    // Adds "Element" (each element, "New element...", "No element") and the exclusion commands to
    // a table's context menu; SetLanguage gives them their texts.
    void AddToMenu(QMenu *menu, StringGrid *grid);
    // A label and a choice "Element: all / without element / each name" that filters the table;
    // hidden while the project has no elements.
    QWidget *MakeFilterBar(StringGrid *grid);

    void SetLanguage(std::uint8_t lang);

signals:
    // The elements were read anew.
    void Reloaded();
    void LanguageChanged();

private:
    CommentBox TableOf(const StringGrid *grid) const;
    // Record keys of the selected rows that show a record.
    std::vector<QString> SelectedKeys(const StringGrid *grid) const;
    void FillElementMenu(QMenu *menu, StringGrid *grid);
    void FillFilter(QComboBox *choice, QLabel *label, QWidget *bar, StringGrid *grid);
    bool MayChange() const;

    struct MenuItems {
        QMenu *Element;
        QAction *Exclude, *Include;
    };

    ElementWindow window_;
    QAction *managerAction_;
    std::vector<MenuItems> menus_;
    std::shared_ptr<const ProjectElements> current_;
    std::uint8_t lang_;
};
