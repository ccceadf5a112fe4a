/*
 * Shows local help pages in one shared window with its own history and find bar. ShowPage is the
 * way in: it creates the window or moves it under the running modal dialog, refreshes the texts,
 * loads the page and brings the window to the front. Link clicks come back through FollowLink,
 * which keeps local targets in the window and hands others to the desktop. The find field, its
 * buttons and the shortcuts all end in FindText, which reports a miss in the find bar.
 */
#include "HelpWindow.h"

#include "AppPaths.h"
#include "Dialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// The one shared window. The QPointer turns null by itself when the window is destroyed, for
// example together with a dialog that was its parent, and the next ShowPage then creates a new
// one.
QPointer<HelpWindow> &OpenWindow()
{
    static QPointer<HelpWindow> window;
    return window;
}

// The parent owns the button. The text is left empty here, as Retranslate sets it in the current
// language.
QToolButton *NewButton(QWidget *parent, const char *name, QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}
} // namespace

// Qt::Window makes this a window of its own even when it has a parent.
HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    resize(800, 640);

    BackButton = NewButton(this, "BackButton", QStyle::SP_ArrowBack);
    ForwardButton = NewButton(this, "ForwardButton", QStyle::SP_ArrowForward);
    HomeButton = NewButton(this, "HomeButton", QStyle::SP_DirHomeIcon);
    FindButton = NewButton(this, "FindButton", QStyle::SP_FileDialogContentsView);
    BrowserButton = NewButton(this, "BrowserButton", QStyle::SP_DesktopIcon);
    // Both stay off until the browser's history signals, connected below, switch them on.
    BackButton->setEnabled(false);
    ForwardButton->setEnabled(false);

    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("Browser"));
    // Links are followed here: within the help, in this window; anything else in the browser.
    Browser->setOpenLinks(false);

    FindBar = new QWidget(this);
    FindBar->setObjectName(QStringLiteral("FindBar"));
    FindEdit = new QLineEdit(FindBar);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    FindEdit->setClearButtonEnabled(true);
    FindPreviousButton = NewButton(FindBar, "FindPreviousButton", QStyle::SP_ArrowUp);
    FindNextButton = NewButton(FindBar, "FindNextButton", QStyle::SP_ArrowDown);
    FindStatus = new QLabel(FindBar);
    FindStatus->setObjectName(QStringLiteral("FindStatus"));
    auto *closeFind = NewButton(FindBar, "FindCloseButton", QStyle::SP_DialogCloseButton);
    closeFind->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto *findRow = new QHBoxLayout(FindBar);
    findRow->setContentsMargins(0, 0, 0, 0);
    findRow->addWidget(FindEdit, 1);
    findRow->addWidget(FindPreviousButton);
    findRow->addWidget(FindNextButton);
    findRow->addWidget(FindStatus);
    findRow->addWidget(closeFind);
    FindBar->hide();

    auto *bar = new QHBoxLayout;
    bar->addWidget(BackButton);
    bar->addWidget(ForwardButton);
    bar->addWidget(HomeButton);
    bar->addStretch(1);
    bar->addWidget(FindButton);
    bar->addWidget(BrowserButton);
    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(6, 6, 6, 6);
    all->addLayout(bar);
    all->addWidget(Browser, 1);
    all->addWidget(FindBar);

    connect(Browser, &QTextBrowser::backwardAvailable, BackButton, &QWidget::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, ForwardButton, &QWidget::setEnabled);
    connect(Browser, &QTextBrowser::anchorClicked, this, &HelpWindow::FollowLink);
    connect(BackButton, &QToolButton::clicked, Browser, &QTextBrowser::backward);
    connect(ForwardButton, &QToolButton::clicked, Browser, &QTextBrowser::forward);
    connect(HomeButton, &QToolButton::clicked, Browser, &QTextBrowser::home);
    connect(FindButton, &QToolButton::clicked, this, &HelpWindow::ShowFindBar);
    connect(BrowserButton, &QToolButton::clicked, this, [] { OpenHelpFileInBrowser(); });
    // The message belongs to the text searched last, so it goes as soon as the text is edited.
    connect(FindEdit, &QLineEdit::textChanged, this, [this] { FindStatus->clear(); });
    // Enter searches forward, Shift+Enter backward.
    connect(FindEdit, &QLineEdit::returnPressed, this,
            [this] { FindText(FindEdit->text(), QApplication::keyboardModifiers() & Qt::ShiftModifier); });
    connect(FindNextButton, &QToolButton::clicked, this, [this] { FindText(FindEdit->text()); });
    connect(FindPreviousButton, &QToolButton::clicked, this, [this] { FindText(FindEdit->text(), true); });
    connect(closeFind, &QToolButton::clicked, this, [this] {
        FindBar->hide();
        Browser->setFocus();
    });

    auto *find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, &HelpWindow::ShowFindBar);
    auto *findNext = new QShortcut(QKeySequence::FindNext, this);
    connect(findNext, &QShortcut::activated, this, [this] { FindText(FindEdit->text()); });
    auto *findPrevious = new QShortcut(QKeySequence::FindPrevious, this);
    connect(findPrevious, &QShortcut::activated, this, [this] { FindText(FindEdit->text(), true); });
    auto *hideFind = new QShortcut(QKeySequence(Qt::Key_Escape), FindBar);
    // Escape closes the bar only while the focus is inside it; the other shortcuts work in the
    // whole window.
    hideFind->setContext(Qt::WidgetWithChildrenShortcut);
    // Going through the button gives Escape the same effect as a click: the bar is hidden and the
    // page gets the focus back.
    connect(hideFind, &QShortcut::activated, closeFind, &QToolButton::click);

    Retranslate();
}

HelpWindow *HelpWindow::Instance()
{
    return OpenWindow();
}

HelpWindow *HelpWindow::ShowPage(const QString &file)
{
    // A window outside a running modal dialog would take no input while the dialog runs.
    QWidget *modal = QApplication::activeModalWidget();
    QPointer<HelpWindow> &window = OpenWindow();
    if (!window) {
        // Without a running modal dialog the parent is null and the window stands alone.
        window = new HelpWindow(modal);
        // The help does not keep the program running once the main window is closed.
        window->setAttribute(Qt::WA_QuitOnClose, false);
        // A window without a parent has nobody to delete it, so it is deleted when the application
        // quits.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
    } else if (window->parentWidget() != modal) {
        // Changing the parent hides the window and may lose its place, so both are noted first.
        // The show() below brings it back.
        const QRect place = window->geometry();
        const bool wasVisible = window->isVisible();
        // The window flag has to be given again, or the help would become a plain child drawn
        // inside the dialog.
        window->setParent(modal, Qt::Window);
        if (wasVisible)
            window->setGeometry(place);
    }
    // An existing window may still carry the texts of the language it was last shown in.
    window->Retranslate();
    window->Load(file);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

// Asking for the page loaded last does nothing, so the reader keeps the history and the place,
// even after following links to another page: file_ is not changed by links.
void HelpWindow::Load(const QString &file)
{
    if (file == file_)
        return;
    file_ = file;
    // The history starts anew at the page, and so does Contents.
    Browser->setSource(QUrl::fromLocalFile(file));
    // This has to follow setSource, because clearing keeps the current page as the start of the
    // history.
    Browser->clearHistory();
}

void HelpWindow::Retranslate()
{
    setWindowTitle(HelpText::Caption.Text());
    BackButton->setText(HelpText::Back.Text());
    ForwardButton->setText(HelpText::Forward.Text());
    HomeButton->setText(HelpText::Contents.Text());
    FindButton->setText(HelpText::Find.Text());
    BrowserButton->setText(HelpText::OpenInBrowser.Text());
    FindNextButton->setText(HelpText::FindNext.Text());
    FindPreviousButton->setText(HelpText::FindPrevious.Text());
    // The label holds either nothing or the "not found" message, so a text in it can simply be
    // replaced by the same message in the new language.
    if (!FindStatus->text().isEmpty())
        FindStatus->setText(HelpText::NotFound.Text());
}

void HelpWindow::ShowFindBar()
{
    FindBar->show();
    FindEdit->setFocus();
    // With the old text selected, typing replaces it.
    FindEdit->selectAll();
}

// A hit is selected and moves the cursor, so repeating the call goes on to the next one. An empty
// text gives false and leaves the message as it is.
bool HelpWindow::FindText(const QString &text, bool backward)
{
    if (text.isEmpty())
        return false;
    const QTextDocument::FindFlags flags =
        backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    bool found = Browser->find(text, flags);
    if (!found) {
        // Round the page once: from the other end.
        const QTextCursor before = Browser->textCursor();
        // With the cursor behind the only match, the forward search fails first, then starts at
        // the top and finds it.
        Browser->moveCursor(backward ? QTextCursor::End : QTextCursor::Start);
        found = Browser->find(text, flags);
        // After a miss in both passes the reader's cursor and selection are put back, since the
        // move to the page's end or start has changed them.
        if (!found)
            Browser->setTextCursor(before);
    }
    FindStatus->setText(found ? QString() : HelpText::NotFound.Text());
    return found;
}

// A relative link is resolved against the page shown, so "#part" becomes the same file with that
// anchor and stays in the window. Setting the source also enters the target in the history for
// Back.
void HelpWindow::FollowLink(const QUrl &url)
{
    const QUrl target = Browser->source().resolved(url);
    if (target.isLocalFile())
        Browser->setSource(target);
    else
        Dialogs::OpenUrl(target);
}
