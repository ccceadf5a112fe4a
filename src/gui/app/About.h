#pragma once

#include <QDialog>
#include <QLabel>

class QPushButton;

// The date text that follows the version: ", 2 Feb 2021" in English, " от 2 февраля 2021 г." in
// Russian, from a compiler date like "Feb  2 2021". Null when the date cannot be split in three.
QString BuildDateText(const QByteArray &compilerDate, int lang);
// "Version 1.0.0.0, 2 Feb 2021" / "Версия 1.0.0.0 от 2 февраля 2021 г.".
QString VersionText(const QString &version, const QString &dateText, int lang);

// A label that acts as a link.
class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LinkLabel(const QString &text, QWidget *parent = nullptr);
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// The About box: name, version and build date, legal notice and the maker's contacts.
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    // applicationTitle is the main window's title (with the project name when one is open).
    TAboutBox(const QString &applicationTitle, QWidget *parent = nullptr);

    QLabel *ProductName;
    QLabel *Version;
    QLabel *txtCopyright;
    QLabel *LabelFax;
    QLabel *Comments;
    QLabel *LabelMulti;
    QLabel *LabelMulti2;
    QLabel *LabelSite;
    LinkLabel *LabelWWW;
    LinkLabel *Label2;
    QLabel *LabelInfo;
    LinkLabel *LabelEMail;
    QLabel *LabelTech;
    LinkLabel *Label1;
    QLabel *LabelService;
    LinkLabel *LabelEMailService;
    LinkLabel *ProgramIcon;
    QPushButton *OKButton;

    void OpenMail(const QLabel *label);
    void OpenSite();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString title_;
};
