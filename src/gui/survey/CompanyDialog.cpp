/*
 * Lets the user edit the company's name, address and logo and stores them once the dialog is
 * accepted. The dialog itself writes nothing: a chosen or removed logo waits in newLogo_, and
 * Entered gives the texts. EditCompanyBlock then acts on the logo first and writes the block last,
 * so that the block holds the path of the stored copy. An unset newLogo_ means the logo stays, one
 * of format None that it goes, any other that it is replaced.
 */
#include "CompanyDialog.h"

#include "app/Dialogs.h"
#include "app/Profile.h"
#include "survey/LogoPicture.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSvgRenderer>

namespace
{

// Side in pixels of the square the preview is fitted into; also the size taken for an SVG that
// states none.
constexpr int PreviewSide = 160;

// The logo read from source as an image for the preview; none, with the fault in *fault, when it
// cannot be drawn.
QImage Drawn(const CompanyLogo &logo, const QString &source, std::uint8_t lang, QString *fault)
{
    // A raster picture is returned in its own size, since ShowPreview scales it. Only an SVG has
    // to be rendered here.
    const LogoPicture picture = DecodeLogo(logo, source, lang, fault);
    if (!picture.Svg)
        return picture.Image;
    QSize size = picture.Svg->defaultSize();
    if (size.isEmpty())
        size = QSize(PreviewSide, PreviewSide);
    // The proportions are kept: a default size of 400 x 200 gives an image of 160 x 80.
    QImage image(size.scaled(PreviewSide, PreviewSide, Qt::KeepAspectRatio), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, which would show wherever the SVG paints nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    picture.Svg->render(&painter);
    return image;
}

} // namespace

CompanyDialog::CompanyDialog(const CompanyBlock &company, std::uint8_t lang, QWidget *parent)
    : QDialog(parent), lang_(lang), company_(company)
{
    using namespace CompanyDialogText;
    setObjectName(QStringLiteral("CompanyDialog"));
    setWindowTitle(Caption.Text(lang));
    name_ = new QLineEdit(company.Name, this);
    name_->setObjectName(QStringLiteral("EditCompanyName"));
    address_ = new QPlainTextEdit(company.Address, this);
    address_->setObjectName(QStringLiteral("EditCompanyAddress"));
    // Tab moves on to the next field instead of entering a tab character into the address.
    address_->setTabChangesFocus(true);
    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("LogoPreview"));
    preview_->setMinimumSize(PreviewSide, PreviewSide);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setWordWrap(true);
    // The namespace has to be named despite the using directive, because the method ChooseLogo
    // hides the text of the same name; the same goes for RemoveLogo.
    choose_ = new QPushButton(CompanyDialogText::ChooseLogo.Text(lang), this);
    choose_->setObjectName(QStringLiteral("ButtonChooseLogo"));
    remove_ = new QPushButton(CompanyDialogText::RemoveLogo.Text(lang), this);
    remove_->setObjectName(QStringLiteral("ButtonRemoveLogo"));
    connect(choose_, &QPushButton::clicked, this, &CompanyDialog::ChooseLogo);
    connect(remove_, &QPushButton::clicked, this, &CompanyDialog::RemoveLogo);

    // The kept logo is read by the same rules as a new one: a link to a device or a pipe, or a
    // file beyond the bounds, is not read and says so.
    QImage current;
    QString fault;
    // With no logo set, both image and fault stay empty and the preview says that there is none.
    if (!company.Logo.isEmpty()) {
        CompanyLogo kept;
        fault = ReadCompanyLogo(company.Logo, lang, &kept);
        if (fault.isEmpty())
            current = Drawn(kept, company.Logo, lang, &fault);
    }
    ShowPreview(current, fault);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(choose_);
    buttons->addWidget(remove_);
    buttons->addStretch();
    auto *logoRow = new QHBoxLayout;
    logoRow->addWidget(preview_);
    logoRow->addLayout(buttons);
    auto *form = new QFormLayout;
    form->addRow(Name.Text(lang), name_);
    form->addRow(Address.Text(lang), address_);
    form->addRow(Logo.Text(lang), logoRow);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &CompanyDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CompanyDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(box);
}

// A null image shows the fault, or the "no logo" text when there is no fault. The button for
// removing is enabled only while a picture is shown.
void CompanyDialog::ShowPreview(const QImage &image, const QString &fault)
{
    if (image.isNull()) {
        preview_->setPixmap({});
        preview_->setText(fault.isEmpty() ? CompanyDialogText::NoLogo.Text(lang_) : fault);
    } else {
        preview_->setText({});
        // Small pictures are enlarged as well: 40 x 20 becomes 160 x 80.
        preview_->setPixmap(QPixmap::fromImage(
            image.scaled(PreviewSide, PreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    remove_->setEnabled(!image.isNull());
}

// The logo has to be both read and drawn before anything changes. After a cancelled file choice or
// a fault, the preview and an earlier choice stay as they were.
void CompanyDialog::ChooseLogo()
{
    FileRequest request;
    request.parent = this;
    request.caption = CompanyDialogText::ChooseLogo.Text(lang_);
    request.filter = CompanyDialogText::LogoFilter.Text(lang_);
    const QString source = Dialogs::GetOpenFileName(request);
    if (source.isEmpty())
        return;
    CompanyLogo logo;
    QString fault = ReadCompanyLogo(source, lang_, &logo);
    QImage image;
    if (fault.isEmpty())
        image = Drawn(logo, source, lang_, &fault);
    // A null image without a fault is refused too, with a general message naming the file.
    if (!fault.isEmpty() || image.isNull()) {
        Dialogs::Warning(this, fault.isEmpty() ? CompanyLogoText::Undrawable.Text(lang_).arg(source) : fault);
        return;
    }
    newLogo_ = logo;
    ShowPreview(image);
}

void CompanyDialog::RemoveLogo()
{
    // An empty logo is not the same as an unset newLogo_: EditCompanyBlock takes its format None
    // as the order to remove the stored one.
    newLogo_ = CompanyLogo{};
    ShowPreview(QImage());
}

CompanyBlock CompanyDialog::Entered() const
{
    // Starting from the block passed in keeps its logo path, which EditCompanyBlock changes
    // afterwards if needed.
    CompanyBlock c = company_;
    c.Name = name_->text().trimmed();
    c.Address = address_->toPlainText().trimmed();
    return c;
}

void EditCompanyBlock(QWidget *parent, ProfileFile &settings, const QString &folder, std::uint8_t lang)
{
    CompanyDialog dialog(ReadCompanyBlock(settings), lang, parent);
    if (Dialogs::Exec(dialog) != QDialog::Accepted)
        return;
    CompanyBlock company = dialog.Entered();
    // Unset when the user neither chose nor removed a logo; files and path are then left alone.
    if (const std::optional<CompanyLogo> &logo = dialog.NewLogo()) {
        if (logo->Format == LogoFormat::None) {
            RemoveCompanyLogo(folder);
            company.Logo.clear();
        } else {
            QString copy;
            const QString fault = StoreCompanyLogo(*logo, folder, lang, &copy);
            // The name and address are kept in any case; the logo stays as it was when it failed.
            if (fault.isEmpty())
                company.Logo = copy;
            else
                Dialogs::Warning(parent, fault);
        }
    }
    // Reached also after the logo could not be stored, with the old path still in the block.
    if (!WriteCompanyBlock(settings, company))
        Dialogs::Warning(parent, CompanyDialogText::NotWritten.Text(lang));
}
