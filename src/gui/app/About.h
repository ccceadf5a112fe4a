#pragma once

#include <QDialog>
#include <QLabel>
#include <QList>

#include "app/TextPair.h"

class QPushButton;

// The date text that follows the version: ", 2 Feb 2021" in English, " от 2 февраля 2021 г." in
// Russian, from a compiler date like "Feb  2 2021". Null when the date cannot be split in three.
QString BuildDateText(const QByteArray &compilerDate, int lang);
// "Version 1.0.0.0, 2 Feb 2021" / "Версия 1.0.0.0 от 2 февраля 2021 г.".
QString VersionText(const QString &version, const QString &dateText, int lang);

namespace AboutText
{
inline constexpr TextPair QtVersion{"Qt:", "Qt:"};
inline constexpr TextPair System{"Система:", "System:"};
inline constexpr TextPair UsbLibrary{"Библиотека USB:", "USB library:"};
inline constexpr TextPair UsbNotLoaded{"%1 (не загружена)", "%1 (not loaded)"};
inline constexpr TextPair DataFolder{"Папка данных:", "Data folder:"};
inline constexpr TextPair SettingsFile{"Файл настроек:", "Settings file:"};
inline constexpr TextPair HelpFile{"Файл справки:", "Help file:"};
inline constexpr TextPair Copy{"&Копировать", "&Copy"};
inline constexpr TextPair CopyHint{"Скопировать эти сведения в буфер обмена для обращения в поддержку",
                                   "Copy this information to the clipboard for a support request"};
} // namespace AboutText

// One line of the build and system details: caption and value.
struct AboutDetail {
    QString caption;
    QString value;
};
// The Qt, system and USB library versions and the program's folders, in the given language.
QList<AboutDetail> AboutDetails(std::uint8_t lang);

// The About box: name, version and build date, legal notice, the build and system details, and
// Copy, which puts all of it on the clipboard as plain text for a support request.
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    // applicationTitle is the main window's title (with the project name when one is open).
    TAboutBox(const QString &applicationTitle, QWidget *parent = nullptr);

    // Everything the box shows, one line each.
    QString SupportText() const;
    void CopyToClipboard() const;

    QLabel *ProductName;
    QLabel *Version;
    QLabel *txtCopyright;
    QLabel *Details;
    QLabel *ProgramIcon;
    QPushButton *CopyButton;
    QPushButton *OKButton;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<AboutDetail> details_;
};
