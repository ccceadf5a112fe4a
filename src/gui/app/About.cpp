#include "About.h"

#include "AppPaths.h"
#include "Dialogs.h"
#include "Icons.h"
#include "Maker.h"
#include "ShellTexts.h"
#include "Version.h"
#include "WindowRules.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <cstdio>

namespace
{

const char *const MonthAbbrev[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const MonthGenitive[12] = {" января ",   " февраля ", " марта ",  " апреля ",
                                       " мая ",      " июня ",    " июля ",   " августа ",
                                       " сентября ", " октября ", " ноября ", " декабря "};

} // namespace

QString BuildDateText(const QByteArray &compilerDate, int lang)
{
    char month[4] = {};
    char day[3] = {};
    char year[5] = {};
    if (std::sscanf(compilerDate.constData(), "%3s %2s %4s", month, day, year) != 3)
        return {};
    const QString m = QString::fromLatin1(month);
    const QString d = QString::fromLatin1(day);
    const QString y = QString::fromLatin1(year);
    if (lang != LangRus)
        return QStringLiteral(", ") + d + QLatin1Char(' ') + m + QLatin1Char(' ') + y;
    QString name = QString::fromUtf8(MonthGenitive[0]);
    for (int i = 0; i < 12; ++i)
        if (m == QLatin1String(MonthAbbrev[i]))
            name = QString::fromUtf8(MonthGenitive[i]);
    return QStringLiteral(" от ") + d + name + y + QStringLiteral(" г.");
}

QString VersionText(const QString &version, const QString &dateText, int lang)
{
    return ShellText::VersionPrefix.Text(static_cast<std::uint8_t>(lang)) + version + dateText;
}

LinkLabel::LinkLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

TAboutBox::TAboutBox(const QString &applicationTitle, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      title_(applicationTitle)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе..."));
    const std::uint8_t lang = LangIndex.load();
    auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto link = [this](const char *name, const QString &text) {
        auto *l = new LinkLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };

    ProductName = label("ProductName", applicationTitle);
    QFont big = ProductName->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    ProductName->setFont(big);
    Version = label("Version", QString());
    txtCopyright = label("txtCopyright", QString());
    txtCopyright->setWordWrap(true);
    LabelFax = label("LabelFax", ShellText::LabelFax.Text(lang));
    Comments = label("Comments",
                     QString::fromUtf8(Maker::Phone1) + QLatin1Char('\n') + QString::fromUtf8(Maker::Phone2));
    LabelMulti = label("LabelMulti", ShellText::LabelMulti.Text(lang));
    LabelMulti2 = label("LabelMulti2", ShellText::LabelMulti.Text(lang));
    LabelSite = label("LabelSite", ShellText::LabelSite.Text(lang));
    LabelWWW = link("LabelWWW", QString::fromUtf8(Maker::Web1));
    Label2 = link("Label2", QString::fromUtf8(Maker::Web2));
    LabelInfo = label("LabelInfo", ShellText::LabelInfo.Text(lang));
    LabelEMail = link("LabelEMail", QString::fromUtf8(Maker::MailInfo));
    LabelTech = label("LabelTech", ShellText::LabelTech.Text(lang));
    Label1 = link("Label1", QString::fromUtf8(Maker::MailSupport));
    LabelService = label("LabelService", ShellText::LabelService.Text(lang));
    LabelEMailService = link("LabelEMailService", QString::fromUtf8(Maker::MailService));
    for (QLabel *mail : {static_cast<QLabel *>(LabelEMail), static_cast<QLabel *>(Label1),
                         static_cast<QLabel *>(LabelEMailService)})
        mail->setToolTip(QString::fromUtf8(ShellText::WriteMail));

    ProgramIcon = link("ProgramIcon", QString());
    ProgramIcon->setStyleSheet(QString());
    ProgramIcon->setPixmap(MakeProgramIcon().pixmap(64, 64));
    ProgramIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // The version information of this build.
    const QString dateText = BuildDateText(QByteArray(__DATE__), lang);
    if (!dateText.isNull()) {
        setWindowTitle(ShellText::AboutCaptionPrefix.Text(lang) + ::ProductName.Text(lang));
        Version->setText(VersionText(QStringLiteral(ZARNEX_VERSION_STRING), dateText, lang));
        txtCopyright->setText(QString::fromUtf8(lang == LangRus ? Maker::LegalRus : Maker::LegalEng));
    }

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    int row = 0;
    // The two numbers and their notes line up row by row.
    auto *multi = new QVBoxLayout;
    multi->setSpacing(0);
    multi->addWidget(LabelMulti);
    multi->addWidget(LabelMulti2);
    grid->addWidget(LabelFax, row, 0, Qt::AlignTop);
    grid->addWidget(Comments, row, 1, Qt::AlignTop);
    grid->addLayout(multi, row, 2, Qt::AlignTop);
    ++row;
    grid->addWidget(LabelSite, row, 0, Qt::AlignTop);
    grid->addWidget(LabelWWW, row, 1, 1, 2);
    grid->addWidget(Label2, row + 1, 1, 1, 2);
    row += 2;
    grid->addWidget(LabelInfo, row, 0);
    grid->addWidget(LabelEMail, row++, 1, 1, 2);
    grid->addWidget(LabelTech, row, 0);
    grid->addWidget(Label1, row++, 1, 1, 2);
    grid->addWidget(LabelService, row, 0);
    grid->addWidget(LabelEMailService, row++, 1, 1, 2);
    grid->setColumnStretch(2, 1);

    auto *text = new QVBoxLayout;
    text->addWidget(ProductName);
    text->addWidget(Version);
    text->addSpacing(6);
    text->addWidget(txtCopyright);
    text->addSpacing(8);
    text->addLayout(grid);

    auto *top = new QHBoxLayout;
    top->addWidget(ProgramIcon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(text, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addStretch(1);

    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(16, 16, 16, 12);
    all->addLayout(top);
    all->addSpacing(10);
    all->addLayout(buttons);
    all->setSizeConstraint(QLayout::SetFixedSize);

    connect(LabelEMail, &LinkLabel::clicked, this, [this] { OpenMail(LabelEMail); });
    connect(Label1, &LinkLabel::clicked, this, [this] { OpenMail(Label1); });
    connect(LabelEMailService, &LinkLabel::clicked, this, [this] { OpenMail(LabelEMailService); });
    connect(LabelWWW, &LinkLabel::clicked, this, &TAboutBox::OpenSite);
    connect(Label2, &LinkLabel::clicked, this, &TAboutBox::OpenSite);
    connect(ProgramIcon, &LinkLabel::clicked, this, &TAboutBox::OpenSite);

    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [] { OpenHelpFile(); });
}

void TAboutBox::OpenMail(const QLabel *label)
{
    QUrl url(QStringLiteral("mailto:") + label->text());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("Subject"), title_);
    url.setQuery(query);
    Dialogs::OpenUrl(url);
}

void TAboutBox::OpenSite()
{
    Dialogs::OpenUrl(QUrl::fromUserInput(LabelWWW->text()));
}

void TAboutBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    PlaceOverOwner(*this);
}
