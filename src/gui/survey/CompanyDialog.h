#pragma once

#include "survey/CompanyLogo.h"
#include "survey/SurveyDetails.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace CompanyDialogText
{
inline constexpr TextPair Caption{"Организация", "Company"};
inline constexpr TextPair Name{"Название:", "Name:"};
inline constexpr TextPair Address{"Адрес:", "Address:"};
inline constexpr TextPair Logo{"Логотип:", "Logo:"};
inline constexpr TextPair NoLogo{"(нет)", "(none)"};
inline constexpr TextPair ChooseLogo{"Выбрать логотип...", "Choose logo..."};
inline constexpr TextPair RemoveLogo{"Удалить логотип", "Remove logo"};
inline constexpr TextPair LogoFilter{"Изображения (*.png;*.jpg;*.jpeg;*.svg)|*.png;*.jpg;*.jpeg;*.svg|"
                                     "Все файлы (*)|*",
                                     "Images (*.png;*.jpg;*.jpeg;*.svg)|*.png;*.jpg;*.jpeg;*.svg|"
                                     "All files (*)|*"};
inline constexpr TextPair NotWritten{"Данные организации не удалось записать в файл настроек",
                                     "The company block could not be written into the settings file"};
} // namespace CompanyDialogText

// The company block of the reports: name, address and logo, with a preview of the logo. A logo
// chosen is read and checked at once (a file that is no image it can draw, or one beyond the bounds
// of a logo, is told, and the logo stays as it was); it is copied into the program's data folder
// only when OK is pressed. A kept logo that cannot be shown says why in place of its preview.
class CompanyDialog : public QDialog
{
    Q_OBJECT
public:
    CompanyDialog(const CompanyBlock &company, std::uint8_t lang, QWidget *parent = nullptr);

    QLineEdit *NameEdit() const { return name_; }
    QPlainTextEdit *AddressEdit() const { return address_; }
    QLabel *Preview() const { return preview_; }
    QPushButton *ChooseButton() const { return choose_; }
    QPushButton *RemoveButton() const { return remove_; }

    // The logo chosen in the dialog: none when it was left as it was, a logo of format None when
    // it was removed.
    const std::optional<CompanyLogo> &NewLogo() const { return newLogo_; }
    // The name and address entered; the logo as it was given.
    CompanyBlock Entered() const;

    void ChooseLogo();
    void RemoveLogo();

private:
    // Shows the logo read from source, or, without one, the fault that kept it out.
    void ShowPreview(const QImage &image, const QString &fault = {});

    std::uint8_t lang_;
    CompanyBlock company_;
    std::optional<CompanyLogo> newLogo_;
    QLineEdit *name_;
    QPlainTextEdit *address_;
    QLabel *preview_;
    QPushButton *choose_, *remove_;
};

// Parameters > Company...: the dialog on the company block kept in the settings; the logo is
// copied into the folder (the program's data folder). The user is told what could not be done.
void EditCompanyBlock(QWidget *parent, ProfileFile &settings, const QString &folder, std::uint8_t lang);
