#pragma once

#include "app/TextPair.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QTextBrowser;
class QToolButton;

namespace HelpText
{
inline constexpr TextPair Caption{"Помощь", "Help"};
inline constexpr TextPair Back{"Назад", "Back"};
inline constexpr TextPair Forward{"Вперёд", "Forward"};
inline constexpr TextPair Contents{"Содержание", "Contents"};
inline constexpr TextPair Find{"Найти (Ctrl+F)", "Find (Ctrl+F)"};
inline constexpr TextPair FindNext{"Следующее", "Next"};
inline constexpr TextPair FindPrevious{"Предыдущее", "Previous"};
inline constexpr TextPair NotFound{"Не найдено", "Not found"};
inline constexpr TextPair OpenInBrowser{"Открыть в браузере", "Open in browser"};
} // namespace HelpText

// The program's own help window: the help page of the current language, its links, back and
// forward, and a find bar (Ctrl+F). Links out of the page go to the desktop's browser, and so
// does the whole page on request.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    // Shows the page in the window, raised when it is open already. The window opens over the
    // modal dialog that is running, if any, so that it takes input.
    static HelpWindow *ShowPage(const QString &file);
    // The window when it is open.
    static HelpWindow *Instance();

    void Load(const QString &file);
    void Retranslate();
    // Finds the text from the cursor on (backward from it), going round the page once. False
    // when the page does not hold the text; the find bar then says so.
    bool FindText(const QString &text, bool backward = false);
    void ShowFindBar();

    QTextBrowser *Browser;
    QToolButton *BackButton, *ForwardButton, *HomeButton, *FindButton, *BrowserButton;
    QWidget *FindBar;
    QLineEdit *FindEdit;
    QToolButton *FindNextButton, *FindPreviousButton;
    QLabel *FindStatus;

private:
    void FollowLink(const QUrl &url);
    QString file_;
};
