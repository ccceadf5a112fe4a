#pragma once

#include "app/CodePage.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

// Result of a write to a profile file.
enum class ProfileResult {
    Ok,
    Substituted, // written, but characters the code page cannot hold (or line breaks) became "?"/" "
    Failed,      // nothing was changed on disk
};

// One change of a batch: the key gets the value, or is removed when there is none.
struct ProfileChange {
    QString Section;
    QString Key;
    std::optional<QString> Value;
};

// A key-value (INI) file read and written one key (or one batch of keys) at a time: every read
// gives what the file holds at that moment, and every write changes the file at once. The parsed file is kept
// between calls and used again while the file is unchanged (its size, times and identity on disk, and for a
// file that another writer changed just now its bytes too), so a run of reads costs one parse, and the reads
// after a write of our own read nothing. The objects of one file and code
// page share what they keep, also objects made one after another (the last few files keep it); any thread may
// use them. Parsing takes time and memory in proportion to the file: what is kept is the file's bytes and a
// few bytes for each section and key that a reader can reach. Sections and keys compare without regard to
// case (Cyrillic too); the first of duplicate sections or keys wins. Reading drops leading and trailing
// blanks and one pair of enclosing quotes and cuts the value to bufferSize - 1 characters. Writing never
// leaves a half-written file: a complete new file replaces the old one in one step.
class ProfileFile
{
public:
    ProfileFile() = default;
    explicit ProfileFile(const QString &path, CodePage cp = CodePage::System);

    const QString &Path() const { return path_; }
    CodePage Codepage() const { return cp_; }
    bool IsNull() const { return path_.isEmpty(); }

    // The stored text of the key, or def when it is absent; either cut to bufferSize - 1 characters.
    QString Read(const QString &section, const QString &key, const QString &def, int bufferSize = 10) const;
    // The key as an integer; def when it is absent or not a decimal 32-bit integer.
    int ReadInteger(const QString &section, const QString &key, int def, int bufferSize = 10) const;
    // All keys of a section, in file order, values treated as by Read (uncut), first duplicate wins.
    QList<QPair<QString, QString>> ReadSection(const QString &section) const;

    // Stores the value (created with its section and the file as needed). Values are written
    // without quotes or escapes; line breaks cannot be stored and become blanks.
    ProfileResult Write(const QString &section, const QString &key, const QString &value);
    // Removes the key (the write without a value). A missing key or file is not an error.
    ProfileResult Delete(const QString &section, const QString &key);
    // Makes the changes in their order, as Write and Delete would one by one and to the same
    // bytes, but writes the file once. Substituted when any write substituted characters; Failed
    // when the file could not be written (it is then left as it was).
    ProfileResult WriteMany(const QList<ProfileChange> &changes);

private:
    struct Cache;
    ProfileResult Change(const QString &section, const QString &key, const QString *value);
    // Replaces the file with out; the caller holds the cache's mutex.
    ProfileResult Commit(QByteArray out, bool lossy);

    QString path_;
    CodePage cp_ = CodePage::System;
    std::shared_ptr<Cache> cache_;
};
