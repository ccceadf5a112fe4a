#include "AppPaths.h"

#include "Dialogs.h"
#include "ShellTexts.h"
#include "Version.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

AppPaths &Paths()
{
    static AppPaths paths;
    return paths;
}

QString WithoutTrailingSeparator(const QString &folder)
{
    QString f = folder;
    if (f.size() > 1 && (f.endsWith(QLatin1Char('/')) || f.endsWith(QLatin1Char('\\'))))
        f.chop(1);
    return f;
}

bool IsFolderWritable(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".zarnex-write-XXXXXX")));
    return probe.open();
}

QString ChooseProgramFolder(const QString &exeFolder, bool exeFolderUsable, const QString &userDataFolder)
{
    return WithoutTrailingSeparator(exeFolderUsable ? exeFolder : userDataFolder);
}

AppPaths AppPaths::Make(const QString &exeFolder, const QString &programFolder)
{
    AppPaths p;
    p.exeFolder = WithoutTrailingSeparator(exeFolder);
    p.programFolder = WithoutTrailingSeparator(programFolder);
    QDir().mkpath(p.programFolder);
    p.settingsFile = p.programFolder + QStringLiteral("/ZARNEX.ini");
    p.logFile = p.programFolder + QStringLiteral("/LogUSB.log");
    p.helpFile = p.SuppliedFile(QLatin1String(HelpFileEng));
    return p;
}

QString AppPaths::SuppliedFile(const QString &name) const
{
    const QString beside = exeFolder + QLatin1Char('/') + name;
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed = InstalledDataFolder() + QStringLiteral("/help/") + name;
    if (QFileInfo::exists(installed))
        return installed;
    return programFolder + QLatin1Char('/') + name;
}

QString AppPaths::InstalledDataFolderOf(const QString &exeFolder)
{
    return QDir::cleanPath(exeFolder + QLatin1Char('/') + QStringLiteral(ZARNEX_DATA_FROM_BIN));
}

bool IsInstalledLayout(const QString &exeFolder)
{
    return !exeFolder.isEmpty() && QFileInfo(AppPaths::InstalledDataFolderOf(exeFolder)).isDir();
}

namespace
{
std::function<void(const QString &)> &HelpMessageSink()
{
    static std::function<void(const QString &)> sink;
    return sink;
}
} // namespace

void SetHelpMessageSink(std::function<void(const QString &)> sink)
{
    HelpMessageSink() = std::move(sink);
}

void OpenHelpFile()
{
    const QString file = Paths().helpFile;
    QString message;
    if (file.isEmpty() || !QFileInfo(file).isFile())
        message = ShellText::HelpMissing.Text().arg(QDir::toNativeSeparators(file));
    else if (!Dialogs::OpenUrl(QUrl::fromLocalFile(file), [file] {
                 if (HelpMessageSink())
                     HelpMessageSink()(ShellText::HelpNotOpened.Text().arg(QDir::toNativeSeparators(file)));
             }))
        message = ShellText::HelpNotOpened.Text().arg(QDir::toNativeSeparators(file));
    if (!message.isEmpty() && HelpMessageSink())
        HelpMessageSink()(message);
}
