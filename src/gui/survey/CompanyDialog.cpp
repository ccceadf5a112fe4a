#include "CompanyDialog.h"

#include "app/Dialogs.h"
#include "app/Profile.h"

#include <QDialogButtonBox>
#include <QFile>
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

constexpr int PreviewSide = 160;

QImage Drawn(const CompanyLogo &logo)
{
    if (logo.Format == LogoFormat::Svg) {
        QSvgRenderer svg(logo.Bytes);
        if (!svg.isValid())
            return {};
        QSize size = svg.defaultSize();
        if (size.isEmpty())
            size = QSize(PreviewSide, PreviewSide);
        QImage image(size.scaled(PreviewSide, PreviewSide, Qt::KeepAspectRatio), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        svg.render(&painter);
        return image;
    }
    return logo.Format == LogoFormat::None ? QImage() : QImage::fromData(logo.Bytes);
}

} // namespace

bool CanDrawLogo(const CompanyLogo &logo)
{
    return !Drawn(logo).isNull();
}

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
    address_->setTabChangesFocus(true);
    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("LogoPreview"));
    preview_->setMinimumSize(PreviewSide, PreviewSide);
    preview_->setAlignment(Qt::AlignCenter);
    choose_ = new QPushButton(CompanyDialogText::ChooseLogo.Text(lang), this);
    choose_->setObjectName(QStringLiteral("ButtonChooseLogo"));
    remove_ = new QPushButton(CompanyDialogText::RemoveLogo.Text(lang), this);
    remove_->setObjectName(QStringLiteral("ButtonRemoveLogo"));
    connect(choose_, &QPushButton::clicked, this, &CompanyDialog::ChooseLogo);
    connect(remove_, &QPushButton::clicked, this, &CompanyDialog::RemoveLogo);

    CompanyLogo current;
    QFile file(company.Logo);
    if (!company.Logo.isEmpty() && file.open(QIODevice::ReadOnly)) {
        current.Bytes = file.readAll();
        current.Format = LogoFormatOf(current.Bytes);
    }
    ShowPreview(current);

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

void CompanyDialog::ShowPreview(const CompanyLogo &logo)
{
    const QImage image = Drawn(logo);
    if (image.isNull()) {
        preview_->setPixmap({});
        preview_->setText(CompanyDialogText::NoLogo.Text(lang_));
    } else {
        preview_->setText({});
        preview_->setPixmap(QPixmap::fromImage(
            image.scaled(PreviewSide, PreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    remove_->setEnabled(!image.isNull());
}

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
    if (fault.isEmpty() && !CanDrawLogo(logo))
        fault = CompanyLogoText::Undrawable.Text(lang_).arg(source);
    if (!fault.isEmpty()) {
        Dialogs::Warning(this, fault);
        return;
    }
    newLogo_ = logo;
    ShowPreview(logo);
}

void CompanyDialog::RemoveLogo()
{
    newLogo_ = CompanyLogo{};
    ShowPreview({});
}

CompanyBlock CompanyDialog::Entered() const
{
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
    if (!WriteCompanyBlock(settings, company))
        Dialogs::Warning(parent, CompanyDialogText::NotWritten.Text(lang));
}
