#include "app/FormMain.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char *argv[])
{
    // In a Wayland session windows cannot place themselves, which the history window's docking
    // needs; the X11 server of the session (XWayland) can, so it is preferred when present.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZARNEX"));
    QApplication::setOrganizationName(QStringLiteral("ZARNEX"));

    TForm1 form;
    if (!form.FormCreate())
        return 1;
    form.CreateStatusWindow();
    form.ShowAtStart();

    // All parameters together name one project file, so that a path with blanks may come unquoted.
    const QStringList args = QApplication::arguments().mid(1);
    // A project named on the command line is opened (and its recovery copy offered then);
    // otherwise what programs left when they ended without saving is offered.
    if (!args.isEmpty())
        form.OpenProjectAtStart(args.join(QLatin1Char(' ')));
    else
        form.OfferRecoveryAtStart();

    return app.exec();
}
