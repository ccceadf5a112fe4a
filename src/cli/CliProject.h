#pragma once

#include "project/Project.h"
#include "project/ProjectUi.h"
#include "tables/TableFill.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <span>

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

// A project file read where it lies, for the commands that only read: mapped into memory, never
// unpacked and never written. Nothing is made in any folder, so an interrupted command leaves
// nothing behind.
class ProjectFileView
{
public:
    // False with *error set when the file is missing or is no project the program would open (its
    // length must be what its header declares).
    bool Open(const QString &path, QString *error);

    const ProjectHeader &Header() const { return header_; }
    // The bytes of the comment file.
    std::span<const std::uint8_t> CommentPart() const;
    // The records of an archive, 32 bytes each.
    std::span<const std::uint8_t> Archive(RecordKind kind) const;

private:
    QFile file_;
    const std::uint8_t *data_ = nullptr;
    ProjectHeader header_;
};

// The comment part of a project file as a file of its own for the readers that read files: it lies
// in memory, in no folder, and goes with the object, or with the process however that ends.
class CommentPartFile
{
public:
    CommentPartFile() = default;
    ~CommentPartFile();
    CommentPartFile(const CommentPartFile &) = delete;
    CommentPartFile &operator=(const CommentPartFile &) = delete;

    // False with the system's reason in *error when the file cannot be made.
    bool Create(const ProjectFileView &view, QString *error);
    // The path the file is read by.
    QString Path() const;

private:
    int fd_ = -1;
};

// The rows of a table (H, D or Scan) as the program shows them, from a project file or from the
// working files of an open project.
FillResult TableRowsOf(const ProjectFileView &view, TableKind kind, std::uint8_t lang,
                       std::vector<TableRow> &rows);
FillResult TableRowsOf(const ProjectStore &store, TableKind kind, std::uint8_t lang,
                       std::vector<TableRow> &rows);

// A project opened by a command that changes it. Its lock is taken first, so that no other copy of
// the program has it open while it changes, and it is saved whole or not at all. Every failure is
// told on standard error. The working folder goes with the object.
class ProjectForChange
{
public:
    ProjectForChange();
    ~ProjectForChange();
    ProjectForChange(const ProjectForChange &) = delete;
    ProjectForChange &operator=(const ProjectForChange &) = delete;

    // Opens the project file (named as the user gave it), or creates it when it does not exist and
    // mayCreate. False when it is open in another copy of the program or cannot be opened.
    bool Open(const QString &path, bool mayCreate);
    ProjectStore &Store() { return store_; }
    bool Created() const { return created_; }
    // Saves the project into its file.
    bool Save();
    // Closes the project this object created and removes its file again.
    void RemoveCreated();

private:
    TerminalProjectUi ui_;
    ProjectStore store_;
    QString given_; // for messages
    QString path_;
    bool created_ = false;
};

// What info and check count in one archive. A record whose checksum fails counts there alone.
struct ArchiveFacts {
    std::uint32_t Count = 0;
    std::uint32_t BadCrc = 0;      // the tables leave these out
    std::uint32_t Numbered0 = 0;   // numbers no instrument gives
    std::uint32_t NumberedMax = 0; // 0xFFFFFFFF
    std::uint32_t BadTime = 0;     // no such date or time of day
    std::uint32_t BadCover = 0;    // not a number, or infinite
};

// What info and check report about a project.
struct ProjectFacts {
    QString Version; // of the file format, from the header (its printable characters)
    bool KnownVersion = true;
    ArchiveFacts H, D, Scan; // Scan counts points
    std::uint32_t Scans = 0;
    std::optional<QDateTime> First; // earliest and latest valid measurement date and time (RecordTime)
    std::optional<QDateTime> Last;

    std::uint32_t Records() const { return H.Count + D.Count + Scan.Count; }
    std::uint32_t BadCrc() const { return H.BadCrc + D.BadCrc + Scan.BadCrc; }
};

// Reads the facts of a project file.
ProjectFacts FactsOf(const ProjectFileView &view);

// The description, as the description box shows it; nullopt with *error when it could not be read.
std::optional<QString> DescriptionOf(const ProjectFileView &view, QString *error);
