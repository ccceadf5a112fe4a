#include "About.h"

#include "AppPaths.h"
#include "Icons.h"
#include "Maker.h"
#include "ShellTexts.h"
#include "Version.h"
#include "WindowRules.h"
#include "usb/LibUsb.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QSysInfo>
#include <QVBoxLayout>

#include <cstdio>

namespace
{

// The spellings the compiler uses in __DATE__. Both month arrays share one index, so their order
// must agree.
const char *const MonthAbbrev[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// The spaces around each name separate it from the day and the year, which BuildDateText joins
// without any of its own.
const char *const MonthGenitive[12] = {" января ",   " февраля ", " марта ",  " апреля ",
                                       " мая ",      " июня ",    " июля ",   " августа ",
                                       " сентября ", " октября ", " ноября ", " декабря "};

} // namespace

// Turns "Mar  7 2020" into ", 7 Mar 2020", or for Russian into " от 7 марта 2020 г.". Both forms
// begin with their own separator, ready to follow the version number. A text without three parts
// gives a null string, which the constructor tests for.
QString BuildDateText(const QByteArray &compilerDate, int lang)
{
    char month[4] = {};
    char day[3] = {};
    char year[5] = {};
    // The widths leave room for the closing zero in each buffer. %s skips blanks, so the extra
    // space before a one-digit day does no harm.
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
    // No space is added before dateText, since it brings its own.
    return ShellText::VersionPrefix.Text(static_cast<std::uint8_t>(lang)) + version + dateText;
}

QList<AboutDetail> AboutDetails(std::uint8_t lang)
{
    const AppPaths &paths = Paths();
    // A static function that asks the system, so the window does not touch the LibUSB object,
    // which belongs to the USB thread.
    const QString usbLoaded = TLibUsb::LoadedLibraryPath();
    // When no library is loaded, the text names the file that would be looked for.
    const QString usb = usbLoaded.isEmpty()
                            ? AboutText::UsbNotLoaded.Text(lang).arg(TLibUsb::LibraryFileName())
                            : QDir::toNativeSeparators(usbLoaded);
    // The order here is the order on screen and in the copied text. qVersion gives the Qt version
    // running, which may differ from the one compiled against.
    return {
        {AboutText::QtVersion.Text(lang), QString::fromLatin1(qVersion())},
        {AboutText::System.Text(lang),
         QSysInfo::prettyProductName() + QStringLiteral(", ") + QSysInfo::currentCpuArchitecture()},
        {AboutText::UsbLibrary.Text(lang), usb},
        {AboutText::DataFolder.Text(lang), QDir::toNativeSeparators(paths.programFolder)},
        {AboutText::SettingsFile.Text(lang), QDir::toNativeSeparators(paths.settingsFile)},
        {AboutText::HelpFile.Text(lang), QDir::toNativeSeparators(paths.helpFile)},
    };
}

TAboutBox::TAboutBox(const QString &applicationTitle, QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    // Stays only if the build date cannot be read; otherwise it is replaced below.
    setWindowTitle(QStringLiteral("О программе..."));
    const std::uint8_t lang = LangIndex.load();
    details_ = AboutDetails(lang);
    auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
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

    // The details as a table that can be selected with the mouse.
    QString rows;
    // Escaped, because a path may contain & or <, which rich text would take for markup. Both
    // values go into one arg call, so a %2 within the first is not replaced.
    for (const AboutDetail &d : details_)
        rows += QStringLiteral("<tr><td style=\"padding-right:8px\">%1</td><td>%2</td></tr>")
                    .arg(d.caption.toHtmlEscaped(), d.value.toHtmlEscaped());
    Details = label("Details", QStringLiteral("<table>") + rows + QStringLiteral("</table>"));
    Details->setTextFormat(Qt::RichText);
    Details->setTextInteractionFlags(Qt::TextSelectableByMouse);

    ProgramIcon = label("ProgramIcon", QString());
    ProgramIcon->setPixmap(MakeProgramIcon().pixmap(64, 64));
    ProgramIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    CopyButton = new QPushButton(AboutText::Copy.Text(lang), this);
    CopyButton->setObjectName(QStringLiteral("CopyButton"));
    CopyButton->setToolTip(AboutText::CopyHint.Text(lang));
    // Otherwise this button would become the default when focused, and Enter would copy instead of
    // closing the dialog.
    CopyButton->setAutoDefault(false);
    connect(CopyButton, &QPushButton::clicked, this, &TAboutBox::CopyToClipboard);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // The version information of this build.
    const QString dateText = BuildDateText(QByteArray(__DATE__), lang);
    if (!dateText.isNull()) {
        // The :: is needed: inside the class ProductName is the label, not the program's name in
        // two languages.
        setWindowTitle(ShellText::AboutCaptionPrefix.Text(lang) + ::ProductName.Text(lang));
        Version->setText(VersionText(QStringLiteral(ZARNEX_VERSION_STRING), dateText, lang));
        txtCopyright->setText(QString::fromUtf8(lang == LangRus ? Maker::LegalRus : Maker::LegalEng));
    }

    auto *text = new QVBoxLayout;
    text->addWidget(ProductName);
    text->addWidget(Version);
    text->addSpacing(6);
    text->addWidget(txtCopyright);
    text->addSpacing(8);
    text->addWidget(Details);

    auto *top = new QHBoxLayout;
    top->addWidget(ProgramIcon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(text, 1);

    auto *buttons = new QHBoxLayout;
    // Equal stretches on both sides keep the buttons centred.
    buttons->addStretch(1);
    buttons->addWidget(CopyButton);
    buttons->addWidget(OKButton);
    buttons->addStretch(1);

    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(16, 16, 16, 12);
    all->addLayout(top);
    all->addSpacing(10);
    all->addLayout(buttons);
    // Ties the size to the contents, so the window cannot be resized even where the fixed-size
    // window flag has no effect.
    all->setSizeConstraint(QLayout::SetFixedSize);

    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [] { OpenHelpFile(); });
}

QString TAboutBox::SupportText() const
{
    // Taken from the labels, so the copy matches what is shown; the details come from details_ and
    // not from the label, whose text is HTML.
    QStringList lines{ProductName->text(), Version->text()};
    for (const AboutDetail &d : details_)
        lines << d.caption + QLatin1Char(' ') + d.value;
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void TAboutBox::CopyToClipboard() const
{
    QGuiApplication::clipboard()->setText(SupportText());
}

void TAboutBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Done on show events rather than in the constructor, so the position is worked out anew each
    // time the dialog appears.
    PlaceOverOwner(*this);
}
