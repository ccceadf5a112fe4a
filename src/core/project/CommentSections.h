#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

class ProfileFile;
struct ProfileChange;

// Helpers of the program's own sections in a project's comment file (elements, survey details...):
// values written so that a read gives them back, and the changes that make a section hold a list.

using SectionEntries = QList<QPair<QString, QString>>;

// The value as written so that a read gives it back exactly: the reader drops blanks around a
// value and one pair of enclosing quotes (double or single), so such a value is put in quotes.
QString StoredValue(const QString &text);

// The changes that make the section hold what it should (wanted: the texts as a read gives them
// back) instead of what it holds; keys compare without regard to case, as the file's do. New keys
// follow in the order given. The keys in kept (in upper case) that are not wanted stay as they are.
void SectionChanges(const ProfileFile &file, const QString &section, const SectionEntries &wanted,
                    QList<ProfileChange> &changes, const QSet<QString> *kept = nullptr);

// The characters of the text, each once, that the comment file cannot keep: those Windows-1251
// does not hold and control characters.
QString UnstorableCharacters(const QString &text);
