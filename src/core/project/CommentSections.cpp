/*
 * Prepares text for a section of the comment file: quotes values, finds unstorable characters and
 * lists the changes a section needs. Values are compared unquoted and quoted only when they go
 * into a change.
 */
#include "CommentSections.h"

#include "app/CodePage.h"
#include "app/Profile.h"

#include <QHash>
#include <QSet>

QString StoredValue(const QString &text)
{
    // An empty text has no first or last character to test, so it returns early.
    if (text.isEmpty())
        return text;
    const auto kept = [](QChar c) { return !c.isSpace() && c != QLatin1Char('"') && c != QLatin1Char('\''); };
    return kept(text.front()) && kept(text.back()) ? text : QLatin1Char('"') + text + QLatin1Char('"');
}

void SectionChanges(const ProfileFile &file, const QString &section, const SectionEntries &wanted,
                    QList<ProfileChange> &changes, const QSet<QString> *kept)
{
    QHash<QString, QString> present;
    QSet<QString> wantedKeys;
    for (const auto &[key, value] : wanted)
        wantedKeys.insert(key.toUpper());
    for (const auto &[key, value] : file.ReadSection(section)) {
        const QString upper = key.toUpper();
        if (wantedKeys.contains(upper))
            present.insert(upper, value);
        else if (!kept || !kept->contains(upper))
            changes.append({section, key, std::nullopt});
    }
    // Only new or differing values give a change, so a section that already matches adds none. The
    // key is written in the case of the wanted list.
    for (const auto &[key, value] : wanted) {
        const auto old = present.constFind(key.toUpper());
        if (old == present.cend() || *old != value)
            changes.append({section, key, StoredValue(value)});
    }
}

QString UnstorableCharacters(const QString &text)
{
    QString refused;
    // Whole code points are tested, so a surrogate pair is reported as one character.
    for (const char32_t c : text.toUcs4()) {
        const QString ch = QString::fromUcs4(&c, 1);
        bool lossy = false;
        EncodeWindows1251(ch, &lossy);
        if ((lossy || c < 0x20 || c == 0x7f) && !refused.contains(ch))
            refused += ch;
    }
    return refused;
}
