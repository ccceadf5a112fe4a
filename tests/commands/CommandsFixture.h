#pragma once

#include "BuildPaths.h"
#include "ScriptedDialogs.h"
#include "TablesTestData.h"

#include "app/FormMain.h"
#include "app/Status.h"
#include "project/Info.h"
#include "project/Project.h"
#include "tables/StringGrid.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace commandstest
{

// The bytes of a project file holding the comment and the records of the three archives.
inline QByteArray ProjectBytes(const QByteArray &comment, const std::vector<ArchiveRecord> &h,
                               const std::vector<ArchiveRecord> &d, const std::vector<ArchiveRecord> &s)
{
    ProjectHeader header;
    header.CommentSize = std::uint32_t(comment.size());
    header.CountH = std::uint32_t(h.size());
    header.CountD = std::uint32_t(d.size());
    header.CountScan = std::uint32_t(s.size());
    std::uint8_t bytes[ProjectHeader::Size];
    header.ToBytes(bytes);
    QByteArray out(reinterpret_cast<const char *>(bytes), sizeof bytes);
    out += comment;
    out += tablestest::ArchiveBytes(h);
    out += tablestest::ArchiveBytes(d);
    out += tablestest::ArchiveBytes(s);
    return out;
}

inline QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The texts of the data rows of a table, cells joined by "|".
inline QStringList Rows(const StringGrid *grid)
{
    QStringList rows;
    for (int r = 1; r < grid->RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->ColCount(); ++c)
            cells << grid->Cell(c, r);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The nine counts of a summary dialog, "read added matched" per row, rows joined by " / ".
inline QString InfoCounts(const TfrmInfo &info)
{
    QStringList rows;
    for (int r = 0; r < 3; ++r)
        rows << QStringLiteral("%1 %2 %3").arg(info.CellText(r, 0), info.CellText(r, 1), info.CellText(r, 2));
    return rows.join(QStringLiteral(" / "));
}

// One copy of the program in its own folder, with scripted dialogs.
struct Program {
    QTemporaryDir folder;
    QTemporaryDir locks;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;
    QStringList summaries; // InfoCounts of every summary dialog shown
    QStringList notes;     // and the line under its counts
    QStringList titles;    // and its title
    int endCalls = 0;
    FileIo *io = nullptr; // the project store's file operations; nullptr: the disk

    QString Projects() const { return folder.filePath(QStringLiteral("projects")); }
    QString ProjectPath(const QString &name) const { return Projects() + QLatin1Char('/') + name; }

    // Starts the window as the program does; the settings file holds ini (English unless said).
    TForm1 &Start(const QByteArray &ini = {}, bool usbThread = false, const QByteArray &scenario = {})
    {
        QDir().mkpath(Projects());
        QDir().mkpath(folder.filePath(QStringLiteral("temp")));
        QFile f(folder.filePath(QStringLiteral("ZARNEX.ini")));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write("[Config]\nLangId=Eng\nClockSynchro=N\n" + ini);
            f.close();
        }
        qputenv("ZARNEX_LIBUSB", QByteArray(ZARNEX_BINARY_DIR) + "/sim/libzarnexsim.so");
        SetScenario(scenario);
        ShellOptions o;
        o.exeFolder = folder.path();
        o.userDataFolder = folder.filePath(QStringLiteral("userdata"));
        o.lockFolder = locks.path();
        o.screenSize = QSize(1280, 800);
        o.usbTimeScale = 0.01;
        o.startUsbThread = usbThread;
        o.projectTempRoot = folder.filePath(QStringLiteral("temp"));
        o.projectIo = io;
        o.endProcess = [this](bool) { ++endCalls; };
        form = std::make_unique<TForm1>(o);
        if (!form->FormCreate())
            qFatal("the window could not start");
        form->CreateStatusWindow();
        return *form;
    }

    void SetScenario(const QByteArray &scenario)
    {
        const QString path = folder.filePath(QStringLiteral("scenario.txt"));
        QFile s(path);
        if (s.open(QIODevice::WriteOnly | QIODevice::Truncate))
            s.write(scenario.isEmpty() ? QByteArray("generation = 2\n") : scenario);
        qputenv("ZARNEX_SIM_SCENARIO", path.toLocal8Bit());
    }

    bool WriteFile(const QString &path, const QByteArray &bytes) const
    {
        return tablestest::WriteBytes(path, bytes);
    }

    // Answers the next summary dialog by noting its counts and closing it.
    void ExpectSummary()
    {
        dialogs.dialogScript.push_back([this](QDialog &d) {
            if (auto *info = qobject_cast<TfrmInfo *>(&d)) {
                summaries << InfoCounts(*info);
                notes << info->Note();
                titles << info->windowTitle();
            } else
                summaries << QStringLiteral("not a summary: ") + d.objectName();
            return int(QDialog::Accepted);
        });
    }

    // Creates a new project under the name through the New command.
    void NewProject(const QString &name)
    {
        dialogs.files.push_back(ProjectPath(name));
        form->ActionNewFile->trigger();
    }

    // Opens a project through the Open command.
    void Open(const QString &path)
    {
        dialogs.files.push_back(path);
        ExpectSummary();
        form->ActionOpen->trigger();
    }

    QString Status() const { return form->StatusBar1->PanelText(0); }
};

} // namespace commandstest
