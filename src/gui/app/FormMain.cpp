#include "FormMain.h"

#include "app/TextPair.h"

TForm1::TForm1(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(ProductName.Text());
    setMinimumSize(300, 200);
    resize(500, 400);
}
