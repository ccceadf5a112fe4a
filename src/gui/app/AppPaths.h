#pragma once

#include <QString>

#include <functional>

// The program's fixed file paths, set once at start-up. Everything the program writes lives in
// the program folder; help and language files are looked up beside the executable first, then in
// the data folder of the installed layout.
struct AppPaths {
    QString exeFolder;     // folder of the running executable
    QString programFolder; // where the settings, the USB log, dumps and the folder Project live
    QString settingsFile;  // programFolder + "/ZARNEX.ini"
    QString logFile;       // programFolder + "/LogUSB.log"
    QString helpFile;      // the help file of the current language

    // Paths under the given folders; programFolder is created when missing.
    static AppPaths Make(const QString &exeFolder, const QString &programFolder);
    // A file supplied with the program: beside the executable when it is there, else in the
    // installed layout's data folder (help pages in its folder help), else in the program folder.
    QString SuppliedFile(const QString &name) const;
    // The data folder of an installed program, relative to its executable's folder
    // (bin/../share/zarnex).
    QString InstalledDataFolder() const { return InstalledDataFolderOf(exeFolder); }
    static QString InstalledDataFolderOf(const QString &exeFolder);
};

// The process-wide paths.
AppPaths &Paths();

// True when a file can be created in the folder (tried, not guessed from permission bits).
bool IsFolderWritable(const QString &folder);

// True when the executable runs from an installed layout: its data folder (bin/../share/zarnex)
// exists. Such a program keeps its files in the per-user data folder even where it could write
// to its own folder (a run as root, an installation under the user's home).
bool IsInstalledLayout(const QString &exeFolder);

// The executable's folder when the program may keep its files there (writable and not an installed
// layout), else the per-user data folder.
QString ChooseProgramFolder(const QString &exeFolder, bool exeFolderUsable, const QString &userDataFolder);

// Removes one trailing separator.
QString WithoutTrailingSeparator(const QString &folder);

// The help pages, one per language, supplied beside the program.
inline constexpr const char *HelpFileRus = "ZARNEXrus.html";
inline constexpr const char *HelpFileEng = "ZARNEXeng.html";

// Opens the current help file in the program's help window, or in the desktop's web browser.
// When the file is missing or no program takes it, the message goes to the sink set here (the
// main window's status line).
void OpenHelpFile();
void OpenHelpFileInBrowser();
void SetHelpMessageSink(std::function<void(const QString &)> sink);
