#pragma once

#include "project/Project.h"
#include "project/ProjectUi.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// The project store's window side for a terminal: its messages go to standard error and every
// question is answered with its safe choice (Cancel, or No where there is no Cancel).
class TerminalProjectUi : public NullProjectUi
{
public:
    MessageAnswer ShowMessage(const MessageBox &box) override;
    void StatusMessage(const QString &text) override;

    // Every message shown so far.
    const QStringList &Messages() const { return messages_; }

private:
    QStringList messages_;
};

// A project file opened for reading: its data unpacked into a working folder of its own, removed
// when this object goes. The project file itself is never written.
class ProjectReader
{
public:
    ProjectReader();
    ~ProjectReader();
    ProjectReader(const ProjectReader &) = delete;
    ProjectReader &operator=(const ProjectReader &) = delete;

    // False with *error set when the file is missing or cannot be opened as a project.
    bool Open(const QString &path, QString *error);

    ProjectStore &Store() { return *store_; }
    TerminalProjectUi &Ui() { return ui_; }

private:
    TerminalProjectUi ui_;
    std::unique_ptr<ProjectStore> store_;
};

// What info and check report about a project.
struct ProjectFacts {
    QString Version; // of the file format, from the header
    QString Description;
    std::uint32_t CountH = 0;
    std::uint32_t CountD = 0;
    std::uint32_t ScanRecords = 0; // records of the Scan archive (points)
    std::uint32_t Scans = 0;
    std::uint32_t BadH = 0; // records whose checksum does not match
    std::uint32_t BadD = 0;
    std::uint32_t BadScan = 0;
    std::uint32_t ShortFiles = 0; // archives that could not be read whole
    QDateTime First;              // earliest and latest valid measurement date and time
    QDateTime Last;

    std::uint32_t Bad() const { return BadH + BadD + BadScan; }
};

// Reads the facts of an open project from its working files.
ProjectFacts FactsOf(ProjectStore &store);

// The time stamp of a record, invalid when its fields make no date.
QDateTime RecordTime(const ArchiveRecord &record);
