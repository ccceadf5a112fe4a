#include "app/FormMain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZARNEX"));
    TForm1 form;
    form.show();
    return app.exec();
}
