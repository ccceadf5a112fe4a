/*
 * Asks for the program's language with two radio buttons and acts on the first click: the matching
 * callback runs, then the dialog closes as accepted, so there is no OK button. The constructor
 * builds the controls and fixes the size; showEvent then places the dialog, since its position
 * depends on the frame and the screen at that moment.
 */
#include "Language.h"

#include "AppPaths.h"
#include "ShellTexts.h"
#include "WindowRules.h"

#include <QGuiApplication>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

// CustomizeWindowHint drops the default title bar buttons and leaves just the caption. Escape
// still rejects the dialog, and then neither callback runs.
TfrmLanguage::TfrmLanguage(std::function<void()> chooseRus, std::function<void()> chooseEng, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      chooseRus_(std::move(chooseRus)), chooseEng_(std::move(chooseEng))
{
    setObjectName(QStringLiteral("frmLanguage"));
    setWindowTitle(QString::fromUtf8(ShellText::LanguageCaption));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(10);
    rbRus = new QRadioButton(QString::fromUtf8(ShellText::LanguageRus), this);
    rbRus->setObjectName(QStringLiteral("RadioButtonRus"));
    rbEng = new QRadioButton(QString::fromUtf8(ShellText::LanguageEng), this);
    rbEng->setObjectName(QStringLiteral("RadioButtonEng"));
    layout->addWidget(rbRus);
    layout->addWidget(rbEng);
    // Fixed size, wide enough for the caption in the title bar.
    const QSize hint = sizeHint();
    setFixedSize(qMax(hint.width(), fontMetrics().horizontalAdvance(windowTitle()) + 160), hint.height());

    // The clicked signal comes from a click, not from setChecked, so preselecting a button through
    // RadioRus or RadioEng neither runs a command nor closes the dialog.
    connect(rbRus, &QRadioButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a missing callback is skipped and the dialog
        // still closes.
        if (chooseRus_)
            chooseRus_();
        accept();
    });
    connect(rbEng, &QRadioButton::clicked, this, [this] {
        if (chooseEng_)
            chooseEng_();
        accept();
    });
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [] { OpenHelpFile(); });
}

void TfrmLanguage::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize s = screen->geometry().size();
        // Centred on the screen, then kept on it.
        const QRect outer = frameGeometry();
        // A 400 x 200 frame on a 1920 x 1080 screen gets (760, 440). A frame larger than the
        // screen gives negative values here, before the position is corrected.
        QPoint centred((s.width() - outer.width()) / 2, (s.height() - outer.height()) / 2);
        const QPoint kept = KeepLanguageDialogOnScreen(centred, s);
        move(kept);
    }
}
