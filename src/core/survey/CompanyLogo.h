#pragma once

#include "app/TextPair.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// The logo of the company block. The program keeps its own copy in its data folder, under a fixed
// name, so that the reports do not depend on the file the user once chose.

enum class LogoFormat { None, Png, Jpeg, Svg };

// The largest logo file that is read, in MB: a logo is printed a few centimetres wide.
inline constexpr int MaxLogoMegabytes = 4;

namespace CompanyLogoText
{
inline constexpr TextPair Unreadable{"Файл \"%1\" не удалось прочитать: %2",
                                     "The file \"%1\" could not be read: %2"};
inline constexpr TextPair NotAFile{"\"%1\" не является обычным файлом; логотип читается только из файла.",
                                   "\"%1\" is no regular file; a logo is read from a file only."};
inline constexpr TextPair TooLarge{"Файл \"%1\" больше %2 МБ, наибольшего размера логотипа.",
                                   "The file \"%1\" is larger than %2 MB, the most a logo may have."};
inline constexpr TextPair NotImage{"Файл \"%1\" не является изображением PNG, JPEG или SVG.",
                                   "The file \"%1\" is no PNG, JPEG or SVG image."};
inline constexpr TextPair Undrawable{"Изображение \"%1\" повреждено или не поддерживается.",
                                     "The image \"%1\" is damaged or not supported."};
inline constexpr TextPair NotStored{"Логотип не удалось сохранить в папке данных программы: %1",
                                    "The logo could not be stored in the program's data folder: %1"};
} // namespace CompanyLogoText

struct CompanyLogo {
    QByteArray Bytes;
    LogoFormat Format = LogoFormat::None;
};

// The format of an image by its first bytes (an SVG: an XML text whose root element is svg);
// None when it is none of the three.
LogoFormat LogoFormatOf(const QByteArray &bytes);

// Reads a logo file: the one the user chose, or the program's copy. A fault to tell (the file
// cannot be read, is no regular file, is larger than MaxLogoMegabytes, is no PNG, JPEG or SVG
// image) and nothing in *logo, or empty. A device or a pipe under the name is not read at all.
QString ReadCompanyLogo(const QString &source, std::uint8_t lang, CompanyLogo *logo);

// The program's copy of the logo in the folder: company-logo.png, .jpg or .svg.
QString CompanyLogoPath(const QString &folder, LogoFormat format);

// Writes the logo into the folder under its fixed name, replacing a copy kept there before (of any
// of the three formats); *copy is its path. A fault to tell, empty when it is stored. A copy that
// could not be written whole leaves the earlier one as it was.
QString StoreCompanyLogo(const CompanyLogo &logo, const QString &folder, std::uint8_t lang, QString *copy);

// Removes the program's copies of the logo from the folder; only the fixed names are touched.
void RemoveCompanyLogo(const QString &folder);
