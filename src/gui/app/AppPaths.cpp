/*
 * Works out where the program keeps its files and opens the help page found there. AppPaths::Make
 * builds the whole set of paths from two folders, and the object behind Paths() holds the set in
 * use, with empty fields until one is assigned. Both help openers take the path through
 * ExistingHelpFile and report trouble through one shared sink, so paths and sink must be set
 * before a help command can work or explain its failure.
 */
#include "AppPaths.h"

#include "Dialogs.h"
#include "HelpWindow.h"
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
    // The size test keeps a lone "/" whole, since chopping it would turn the root into an empty
    // path; "/opt/app/" becomes "/opt/app".
    if (f.size() > 1 && (f.endsWith(QLatin1Char('/')) || f.endsWith(QLatin1Char('\\'))))
        f.chop(1);
    return f;
}

bool IsFolderWritable(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // The X's are replaced to give a name not yet in use, and the destructor deletes the file, so
    // the trial leaves nothing behind.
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
    // Comes last because SuppliedFile reads exeFolder and programFolder from p. The English page
    // is the starting value.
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

namespace
{
// The current help file, or an empty text when it is missing (the sink is told).
QString ExistingHelpFile()
{
    const QString file = Paths().helpFile;
    if (!file.isEmpty() && QFileInfo(file).isFile())
        return file;
    // Calling an empty std::function throws, so without a sink the missing file is passed over
    // silently.
    if (HelpMessageSink())
        HelpMessageSink()(ShellText::HelpMissing.Text().arg(QDir::toNativeSeparators(file)));
    return {};
}
} // namespace

void OpenHelpFile()
{
    const QString file = ExistingHelpFile();
    if (!file.isEmpty())
        HelpWindow::ShowPage(file);
}

void OpenHelpFileInBrowser()
{
    const QString file = ExistingHelpFile();
    if (file.isEmpty())
        return;
    // Holds its own copy of the path, because the opener may report failure after this function
    // has returned.
    const auto notOpened = [file] {
        if (HelpMessageSink())
            HelpMessageSink()(ShellText::HelpNotOpened.Text().arg(QDir::toNativeSeparators(file)));
    };
    if (!Dialogs::OpenUrl(QUrl::fromLocalFile(file), notOpened))
        notOpened();
}
