// libFuzzer target: the profile (INI) reader and writer. Arbitrary bytes are the file; every key
// read is then written back with a value of the input, and read again: the value comes back as it
// was stored, and nothing else of the file changes for a reader.

#include "app/Profile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

[[noreturn]] void Fail(const char *what, const QString &detail = {})
{
    std::fprintf(stderr, "FuzzProfile: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

const char *const Sections[] = {"Main", "Debug", "Note", "CommentH", "Примечание", "a b"};
const char *const Keys[] = {"Lang", "LogUSB", "Comment", "N210315123456000001", "Ключ", "k"};

using Snapshot = QList<QList<QPair<QString, QString>>>;

Snapshot ReadAllSections(const ProfileFile &file)
{
    Snapshot all;
    for (const char *s : Sections)
        all << file.ReadSection(QString::fromUtf8(s));
    return all;
}

// The value as a reader gets it back: line breaks became blanks and a NUL ended it when written;
// blanks at the ends and one pair of enclosing quotes are dropped when read.
QString AsRead(QString v)
{
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (const qsizetype nul = v.indexOf(QChar(0)); nul >= 0)
        v.truncate(nul);
    // Blanks are spaces and tabs only.
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (!v.isEmpty() && blank(v.front()))
        v.remove(0, 1);
    while (!v.isEmpty() && blank(v.back()))
        v.chop(1);
    if (v.size() >= 2 && ((v.front() == QLatin1Char('"') && v.back() == QLatin1Char('"')) ||
                          (v.front() == QLatin1Char('\'') && v.back() == QLatin1Char('\''))))
        v = v.mid(1, v.size() - 2);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    if (size < 2)
        return 0;
    const CodePage cp = (data[0] & 1) ? CodePage::Windows1251 : CodePage::System;
    const QString section = QString::fromUtf8(Sections[(data[0] >> 1) % 6]);
    const QString key = QString::fromUtf8(Keys[(data[0] >> 4) % 6]);
    const std::size_t valueLength = std::min<std::size_t>(data[1], size - 2);
    const QByteArray valueBytes(reinterpret_cast<const char *>(data + 2), qsizetype(valueLength));
    const QByteArray fileBytes(reinterpret_cast<const char *>(data + 2 + valueLength),
                               qsizetype(size - 2 - valueLength));

    const QString path = dir.filePath(QStringLiteral("ZARNEX.ini"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(fileBytes) != fileBytes.size())
            Fail("cannot write the input");
    }
    ProfileFile file(path, cp);
    const Snapshot before = ReadAllSections(file);
    // The single-key readers on the section about to be written (the file is read again for every
    // call while it is new, so all 36 pairs each time would only slow the run; the first byte
    // picks another section for the next input).
    for (const char *k : Keys) {
        const QString v = file.Read(section, QString::fromUtf8(k), QStringLiteral("-"), 511);
        if (v.size() > 510)
            Fail("a value longer than its buffer");
        (void)file.ReadInteger(section, QString::fromUtf8(k), -1);
    }

    // Keys and values that the format can hold; others are the writer's business to refuse.
    const QString value = DecodeText(valueBytes, cp);
    const ProfileResult written = file.Write(section, key, value);
    if (written == ProfileResult::Failed)
        Fail("a write to a writable file failed");
    const QString back = file.Read(section, key, QStringLiteral("<absent>"), 100000);
    if (written == ProfileResult::Ok && back != AsRead(value))
        Fail("the value written does not read back:", value + QStringLiteral(" / ") + back);

    // Every other key reads as before.
    const Snapshot after = ReadAllSections(file);
    for (int s = 0; s < int(before.size()); ++s) {
        const bool same = QString::compare(QString::fromUtf8(Sections[s]), section, Qt::CaseInsensitive) == 0;
        auto strip = [&](QList<QPair<QString, QString>> keys) {
            if (same)
                keys.removeIf(
                    [&](const auto &kv) { return kv.first.compare(key, Qt::CaseInsensitive) == 0; });
            return keys;
        };
        if (strip(before[s]) != strip(after[s]))
            Fail("a write changed another key of section", QString::fromUtf8(Sections[s]));
    }

    // Deleting the key (its first copy) leaves every other section as it was.
    if (file.Delete(section, key) == ProfileResult::Failed)
        Fail("a delete failed");
    const Snapshot deleted = ReadAllSections(file);
    for (int s = 0; s < int(before.size()); ++s)
        if (QString::compare(QString::fromUtf8(Sections[s]), section, Qt::CaseInsensitive) != 0 &&
            deleted[s] != before[s])
            Fail("a delete changed another section", QString::fromUtf8(Sections[s]));
    return 0;
}
