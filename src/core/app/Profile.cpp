#include "Profile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QSaveFile>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>

#include <ctime>
#endif

namespace
{

constexpr char Bom[] = "\xEF\xBB\xBF";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray TrimBlanks(const QByteArray &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// Bytes [begin, end) of the file.
struct Span {
    qsizetype begin = 0, end = 0;
};

qsizetype SkipBlanks(const QByteArray &raw, qsizetype pos)
{
    while (pos < raw.size() && IsBlank(raw[pos]))
        ++pos;
    return pos;
}

Span TrimBlanks(const QByteArray &raw, Span s)
{
    while (s.begin < s.end && IsBlank(raw[s.begin]))
        ++s.begin;
    while (s.end > s.begin && IsBlank(raw[s.end - 1]))
        --s.end;
    return s;
}

// One line of the file: its text, then its line end ("\r\n", "\n"; for a last line without one
// "\r" or nothing) up to end.
struct Line {
    Span text;
    qsizetype end = 0;
    bool Ended(const QByteArray &raw) const { return end > text.end && raw[end - 1] == '\n'; }
};

Line LineAt(const QByteArray &raw, qsizetype begin)
{
    const char *data = raw.constData();
    const void *nl = std::memchr(data + begin, '\n', size_t(raw.size() - begin));
    Line l;
    l.text.begin = begin;
    l.end = nl ? static_cast<const char *>(nl) - data + 1 : raw.size();
    l.text.end = nl ? l.end - 1 : l.end;
    // A carriage return before the line feed, or closing the file, belongs to the line end.
    if (l.text.end > begin && data[l.text.end - 1] == '\r')
        --l.text.end;
    return l;
}

// What a line holds: a section header or a key (with the bytes of its name), or neither.
struct LineKind {
    enum Kind { Other, Section, Key } kind = Other;
    Span name;
};

LineKind Classify(const QByteArray &raw, const Line &l)
{
    const char *data = raw.constData();
    const Span t = TrimBlanks(raw, l.text);
    if (t.begin < t.end && data[t.begin] == '[') {
        const void *close = std::memchr(data + t.begin + 1, ']', size_t(t.end - t.begin - 1));
        const qsizetype end = close ? static_cast<const char *>(close) - data : t.end;
        return {LineKind::Section, TrimBlanks(raw, {t.begin + 1, end})};
    }
    if (const void *eq = std::memchr(data + l.text.begin, '=', size_t(l.text.end - l.text.begin)))
        return {LineKind::Key, TrimBlanks(raw, {l.text.begin, static_cast<const char *>(eq) - data})};
    return {};
}

QString Decode(const QByteArray &raw, Span s, CodePage cp)
{
    return DecodeText(QByteArray::fromRawData(raw.constData() + s.begin, s.end - s.begin), cp);
}

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A hash of the name that names equal to SameName share: it folds the case of each UTF-16 unit as
// the comparison does (a low surrogate together with the high one before it). Seeded per
// process, so that a file cannot be made to collide on purpose.
quint32 NameHash(const QString &name, size_t scope)
{
    QVarLengthArray<char32_t, 64> folded;
    char32_t last = 0;
    for (const QChar c : name) {
        char32_t u = c.unicode();
        if (QChar::isLowSurrogate(u) && QChar::isHighSurrogate(last))
            u = QChar::surrogateToUcs4(char16_t(last), char16_t(u));
        last = c.unicode();
        folded.append(QChar::toCaseFolded(u));
    }
    const size_t h = qHashBits(folded.constData(), size_t(folded.size()) * sizeof(char32_t),
                               qHash(scope, QHashSeed::globalSeed()));
    return quint32(h ^ (quint64(h) >> 32));
}

// An open hash table from the hashes of names to the numbers of the entries that bear them; the
// names stay in the file's bytes. Eight bytes a slot, at most three quarters of the slots used.
class NameIndex
{
public:
    // The entry whose hash is hash and for which same(entry) holds.
    template <class Same> std::optional<quint32> Find(quint32 hash, Same same) const
    {
        if (slots_.empty())
            return std::nullopt;
        for (size_t i = Home(hash);; i = Next(i)) {
            const Slot &s = slots_[i];
            if (s.entry == 0)
                return std::nullopt;
            if (s.hash == hash && same(s.entry - 1))
                return s.entry - 1;
        }
    }
    void Insert(quint32 hash, quint32 entry)
    {
        if ((count_ + 1) * 4 > slots_.size() * 3)
            Resize((count_ + 1) * 8 / 3 + 1);
        Place({hash, entry + 1});
        ++count_;
    }
    // Gives back what the growing left free.
    void Fit() { Resize(count_ * 4 / 3 + 1); }

private:
    struct Slot {
        quint32 hash = 0;
        quint32 entry = 0; // entry number + 1; 0: free
    };
    size_t Home(quint32 hash) const { return size_t((quint64(hash) * slots_.size()) >> 32); }
    size_t Next(size_t i) const { return i + 1 == slots_.size() ? 0 : i + 1; }
    void Place(Slot s)
    {
        size_t i = Home(s.hash);
        while (slots_[i].entry != 0)
            i = Next(i);
        slots_[i] = s;
    }
    void Resize(size_t size)
    {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(size, Slot{});
        for (const Slot &s : old)
            if (s.entry != 0)
                Place(s);
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
};

// The file's bytes, and where a reader finds its sections and keys. Only what a reader can reach
// is indexed: the first section of each name and, in it, the first key of each name (the first
// of duplicates wins). Every other line is looked for in the bytes when a write needs it; so the
// index stays small whatever the lines are.
struct Parsed {
    QByteArray raw;
    CodePage cp = CodePage::System;
    struct Section {
        qsizetype header; // where its header line begins
        quint32 firstKey; // its keys: keys[firstKey] up to the next section's firstKey
    };
    std::vector<Section> sections; // in file order
    std::vector<qsizetype> keys;   // where each key line begins, in file order
    NameIndex sectionIndex, keyIndex;

    QString SectionName(size_t s) const
    {
        return Decode(raw, Classify(raw, LineAt(raw, sections[s].header)).name, cp);
    }
    QString KeyName(size_t k) const { return Decode(raw, Classify(raw, LineAt(raw, keys[k])).name, cp); }
    size_t KeysEnd(size_t s) const
    {
        return s + 1 < sections.size() ? sections[s + 1].firstKey : keys.size();
    }

    std::optional<size_t> FindSection(const QString &name) const
    {
        return sectionIndex.Find(NameHash(name, 0),
                                 [&](quint32 s) { return SameName(SectionName(s), name); });
    }
    std::optional<size_t> FindKey(size_t s, const QString &name) const
    {
        return keyIndex.Find(NameHash(name, s + 1), [&](quint32 k) {
            return k >= sections[s].firstKey && k < KeysEnd(s) && SameName(KeyName(k), name);
        });
    }

    QString Value(size_t k) const
    {
        const Line l = LineAt(raw, keys[k]);
        const char *data = raw.constData();
        Span v = l.text;
        v.begin =
            static_cast<const char *>(std::memchr(data + v.begin, '=', size_t(v.end - v.begin))) - data + 1;
        // The value is a C string to the profile functions: it ends at a NUL byte.
        if (const void *nul = std::memchr(data + v.begin, '\0', size_t(v.end - v.begin)))
            v.end = static_cast<const char *>(nul) - data;
        v = TrimBlanks(raw, v);
        if (v.end - v.begin >= 2 && (data[v.begin] == '"' || data[v.begin] == '\'') &&
            data[v.end - 1] == data[v.begin]) {
            ++v.begin;
            --v.end;
        }
        return Decode(raw, v, cp);
    }
};

Parsed Parse(QByteArray raw, CodePage cp)
{
    Parsed p;
    p.raw = std::move(raw);
    p.cp = cp;
    const qsizetype size = p.raw.size();
    qsizetype pos = p.raw.startsWith(Bom) ? 3 : 0;
    bool reachable = false; // the lines belong to the first section of its name
    const char *data = p.raw.constData();
    while (pos < size) {
        // A line of blanks alone is passed at once: a file may hold millions.
        const qsizetype first = SkipBlanks(p.raw, pos);
        if (first < size &&
            (data[first] == '\n' || (data[first] == '\r' && first + 1 < size && data[first + 1] == '\n'))) {
            pos = first + (data[first] == '\n' ? 1 : 2);
            continue;
        }
        const Line l = LineAt(p.raw, pos);
        pos = l.end;
        const LineKind what = Classify(p.raw, l);
        if (what.kind == LineKind::Section) {
            const QString name = Decode(p.raw, what.name, cp);
            const quint32 hash = NameHash(name, 0);
            reachable =
                !p.sectionIndex.Find(hash, [&](quint32 s) { return SameName(p.SectionName(s), name); });
            if (reachable) {
                p.sectionIndex.Insert(hash, quint32(p.sections.size()));
                p.sections.push_back({l.text.begin, quint32(p.keys.size())});
            }
        } else if (what.kind == LineKind::Key && reachable) {
            const QString name = Decode(p.raw, what.name, cp);
            const size_t s = p.sections.size() - 1;
            const quint32 hash = NameHash(name, s + 1);
            const bool seen =
                p.keyIndex
                    .Find(hash,
                          [&](quint32 k) {
                              return k >= p.sections[s].firstKey && SameName(p.KeyName(k), name);
                          })
                    .has_value();
            if (!seen) {
                p.keyIndex.Insert(hash, quint32(p.keys.size()));
                p.keys.push_back(l.text.begin);
            }
        }
    }
    p.sections.shrink_to_fit();
    p.keys.shrink_to_fit();
    p.sectionIndex.Fit();
    p.keyIndex.Fit();
    return p;
}

// Where the section whose header line ends at from ends: the next header line, or the end.
qsizetype SectionEnd(const QByteArray &raw, qsizetype from)
{
    const char *data = raw.constData();
    while (from < raw.size()) {
        // A header is a line whose first character other than a blank is "[".
        const qsizetype first = SkipBlanks(raw, from);
        if (first < raw.size() && data[first] == '[')
            return from;
        const void *nl = std::memchr(data + first, '\n', size_t(raw.size() - first));
        if (!nl)
            break;
        from = static_cast<const char *>(nl) - data + 1;
    }
    return raw.size();
}

// Where the lines that hold nothing but blanks and end at at begin (at itself when the line
// before at holds more); floor is the first line that may be one. Every line here has its line
// feed.
qsizetype BlankLinesBefore(const QByteArray &raw, qsizetype at, qsizetype floor)
{
    const char *data = raw.constData();
    while (at > floor) {
        qsizetype i = at - 1; // the line feed of the line before
        if (i > floor && data[i - 1] == '\r')
            --i;
        while (i > floor && IsBlank(data[i - 1]))
            --i;
        if (i > floor && data[i - 1] != '\n')
            break;
        at = i;
    }
    return at;
}

QString Cut(const QString &s, int bufferSize)
{
    if (bufferSize <= 1)
        return QString();
    return s.size() > bufferSize - 1 ? s.left(bufferSize - 1) : s;
}

QByteArray ReadAllBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    // Read at the size the file has, so that no room is left over; a file that grows meanwhile
    // is read to its end all the same.
    QByteArray bytes(f.size(), Qt::Uninitialized);
    const qint64 got = f.read(bytes.data(), bytes.size());
    bytes.resize(std::max<qint64>(got, 0));
    if (got == f.size() && !f.atEnd())
        bytes += f.readAll();
    return bytes;
}

// What the system tells of a file without reading it: any change of its content changes this,
// except one within the resolution of the file times that keeps the size.
struct FileStamp {
    bool exists = false;
    qint64 size = -1, device = 0, inode = 0, modifiedNs = 0, changedNs = 0;
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

FileStamp StampOf(const QString &path)
{
    FileStamp s;
#ifdef Q_OS_UNIX
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.size = qint64(st.st_size);
    s.device = qint64(st.st_dev);
    s.inode = qint64(st.st_ino);
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
#else
    const QFileInfo info(path);
    if (!info.exists())
        return s;
    s.exists = true;
    s.size = info.size();
    s.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
    s.changedNs = info.metadataChangeTime().toMSecsSinceEpoch() * 1000000;
#endif
    return s;
}

// Gives the open file the time now, read from the fine clock, as its modification time; returns
// that time, or 0 when it could not be set. A later write stamps the file with the time of the
// system's last clock tick (or with a finer time later than this one), never with this time: a
// file that still bears it holds what was written.
qint64 MarkWritten(int fd)
{
#ifdef Q_OS_UNIX
    struct timespec t[2];
    t[0].tv_sec = 0;
    t[0].tv_nsec = UTIME_OMIT; // the access time stays
    if (fd < 0 || ::clock_gettime(CLOCK_REALTIME, &t[1]) != 0 || ::futimens(fd, t) != 0)
        return 0;
    return qint64(t[1].tv_sec) * 1000000000 + t[1].tv_nsec;
#else
    Q_UNUSED(fd);
    return 0;
#endif
}

// Changed so shortly before now that a change still to come could leave the stamp as it is.
bool ChangedJustNow(const FileStamp &s)
{
    const qint64 nowNs = QDateTime::currentMSecsSinceEpoch() * 1000000;
    const qint64 latest = std::max(s.modifiedNs, s.changedNs);
    return latest > nowNs - qint64(3) * 1000000000;
}

// An existing file that cannot be read: it is never overwritten.
bool Unreadable(const QString &path)
{
    QFile existing(path);
    return existing.exists() && !existing.open(QIODevice::ReadOnly);
}

// The line end of lines added to the file.
QByteArray LineEndOf(const QByteArray &raw, CodePage cp)
{
    return (raw.contains("\r\n") || cp == CodePage::Windows1251) ? "\r\n" : "\n";
}

// A text as stored: what follows a NUL is dropped (a reader takes every text as a C string) and
// line breaks become blanks; lossy is set when anything could not be stored as it is.
QByteArray Encode(QString s, CodePage cp, bool &lossy)
{
    if (const qsizetype nul = s.indexOf(QChar(0)); nul >= 0) {
        s.truncate(nul);
        lossy = true;
    }
    if (s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'))) {
        s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        lossy = true;
    }
    bool l = false;
    QByteArray b = EncodeText(s, cp, &l);
    lossy = lossy || l;
    return b;
}

// The key line l with the new value; the stored spelling of the key is kept, and so is its line end.
QByteArray ReplacedLine(const QByteArray &raw, const Line &l, const QByteArray &value, const QByteArray &eol)
{
    const QByteArray was = raw.mid(l.text.begin, l.text.end - l.text.begin);
    return TrimBlanks(was.left(was.indexOf('='))) + '=' + value +
           (l.Ended(raw) ? raw.mid(l.text.end, l.end - l.text.end) : eol);
}

// The bytes of the file after one write (value) or delete (no value); none when nothing changes.
std::optional<QByteArray> Changed(const Parsed &p, CodePage cp, const QString &section, const QString &key,
                                  const QString *value, bool &lossy)
{
    const QByteArray &raw = p.raw;
    const QByteArray eol = LineEndOf(raw, cp);
    const auto s = p.FindSection(section);
    const auto k = s ? p.FindKey(*s, key) : std::nullopt;
    // The new file: the bytes of the old one with the key's line changed, removed or added.
    QByteArray out = raw;
    if (!value) {
        if (!k)
            return std::nullopt;
        const Line l = LineAt(raw, p.keys[*k]);
        out.remove(l.text.begin, l.end - l.text.begin);
    } else if (k) {
        const Line l = LineAt(raw, p.keys[*k]);
        out.replace(l.text.begin, l.end - l.text.begin, ReplacedLine(raw, l, Encode(*value, cp, lossy), eol));
    } else {
        // A last line without its line end gets one before anything follows it.
        // A carriage return that ended the file becomes one with its line feed, so the reader
        // still takes it for the line end and not for part of the value.
        const qsizetype start = raw.startsWith(Bom) ? 3 : 0;
        if (out.size() > start && !out.endsWith('\n'))
            out += out.endsWith('\r') ? QByteArray("\n") : eol;
        const QByteArray line = Encode(key, cp, lossy) + '=' + Encode(*value, cp, lossy) + eol;
        if (!s) {
            out += '[' + Encode(section, cp, lossy) + ']' + eol + line;
        } else {
            // After the section's last non-empty line.
            const qsizetype body = LineAt(out, p.sections[*s].header).end;
            out.insert(BlankLinesBefore(out, SectionEnd(out, body), body), line);
        }
    }
    return out;
}

// A name that a line added under it gives back as it is, to a reader and to the next change: not
// empty, no blanks around it, nothing the code page cannot hold, none of the characters that
// end or split a line, a key or a section header.
bool Plain(const QString &name, CodePage cp, bool section)
{
    if (name.isEmpty() || name.front().isSpace() || name.back().isSpace())
        return false;
    for (const QChar c : name)
        if (c == QChar(0) || c == QLatin1Char('\r') || c == QLatin1Char('\n') ||
            c == QLatin1Char(section ? ']' : '='))
            return false;
    if (!section && name.front() == QLatin1Char('['))
        return false;
    bool lossy = false;
    return DecodeText(EncodeText(name, cp, &lossy), cp) == name && !lossy;
}

// The name with the case of each character folded as SameName does (names it takes for the same
// may also fold alike otherwise: a run then only ends early).
QString Folded(const QString &name)
{
    QString folded;
    folded.reserve(name.size());
    for (const char32_t c : name.toUcs4())
        folded += QChar::fromUcs4(QChar::toCaseFolded(c));
    return folded;
}

// Where a key added to section s goes when the lines starting at the offsets deleted are gone:
// after the section's last line that holds more than blanks (the place Changed finds).
qsizetype AddedKeyPlace(const Parsed &p, size_t s, const std::unordered_set<qsizetype> &deleted)
{
    const QByteArray &raw = p.raw;
    const char *data = raw.constData();
    const qsizetype body = LineAt(raw, p.sections[s].header).end;
    qsizetype at = SectionEnd(raw, body);
    while (at > body) {
        // The line that ends at at (with its line feed: the file ends with one).
        qsizetype begin = at - 1;
        while (begin > body && data[begin - 1] != '\n')
            --begin;
        qsizetype end = at - 1;
        if (end > begin && data[end - 1] == '\r')
            --end;
        if (!deleted.contains(begin) && !std::all_of(data + begin, data + end, IsBlank))
            break;
        at = begin;
    }
    return at;
}

// Makes changes from the first on in one pass over the bytes of p, as far as that gives what
// they give one by one; returns the first change not made (always past the first). Within a run
// every key is changed once and the line end of added lines stays the same. The keys added to a
// section go where the first of them goes one by one; a line deleted later cannot move them, as
// all that follows them in the section is blank or deleted. A file whose last line has no line
// end, and a key added under a name that is not plain, are changed one change at a time.
qsizetype ApplyRun(const Parsed &p, CodePage cp, const QList<ProfileChange> &changes, qsizetype first,
                   QByteArray &out, bool &lossy)
{
    const QByteArray &raw = p.raw;
    const auto alone = [&]() {
        const ProfileChange &c = changes[first];
        std::optional<QByteArray> changed =
            Changed(p, cp, c.Section, c.Key, c.Value ? &*c.Value : nullptr, lossy);
        out = changed ? std::move(*changed) : raw;
        return first + 1;
    };
    if (raw.size() > (raw.startsWith(Bom) ? 3 : 0) && !raw.endsWith('\n'))
        return alone();
    const QByteArray eol = LineEndOf(raw, cp);
    // Lines ending in CR LF left: when none is left, later lines added end in LF alone.
    qsizetype crlf = cp == CodePage::Windows1251 ? -1 : raw.count(QByteArrayView("\r\n"));

    struct Edit {
        qsizetype pos, removed;
        QByteArray text;
    };
    std::vector<Edit> edits;
    std::unordered_set<qsizetype> deleted;     // starts of the lines removed
    std::unordered_map<size_t, qsizetype> add; // sections with keys added: where they go
    struct NewSection {
        QString name;
        QByteArray lines; // the header and the keys
    };
    std::vector<NewSection> added;
    QSet<QString> changed; // section and key, folded

    qsizetype i = first;
    for (; i < changes.size(); ++i) {
        const ProfileChange &c = changes[i];
        const QString id = Folded(c.Section) + QLatin1Char('\n') + Folded(c.Key);
        if (changed.contains(id))
            break;
        const auto s = p.FindSection(c.Section);
        const auto k = s ? p.FindKey(*s, c.Key) : std::nullopt;
        if (k) {
            const Line l = LineAt(raw, p.keys[*k]);
            if (c.Value) {
                edits.push_back({l.text.begin, l.end - l.text.begin,
                                 ReplacedLine(raw, l, Encode(*c.Value, cp, lossy), eol)});
            } else {
                edits.push_back({l.text.begin, l.end - l.text.begin, {}});
                deleted.insert(l.text.begin);
                if (crlf > 0 && l.end - l.text.end == 2 && --crlf == 0) {
                    changed.insert(id);
                    ++i;
                    break;
                }
            }
        } else if (c.Value) {
            if (!Plain(c.Key, cp, false) || (!s && !Plain(c.Section, cp, true))) {
                if (i == first)
                    return alone();
                break;
            }
            const QByteArray line = Encode(c.Key, cp, lossy) + '=' + Encode(*c.Value, cp, lossy) + eol;
            if (s) {
                auto place = add.find(*s);
                if (place == add.end())
                    place = add.emplace(*s, AddedKeyPlace(p, *s, deleted)).first;
                edits.push_back({place->second, 0, line});
            } else {
                auto section = std::find_if(added.begin(), added.end(),
                                            [&](const NewSection &n) { return SameName(n.name, c.Section); });
                if (section == added.end())
                    section = added.insert(added.end(),
                                           {c.Section, '[' + Encode(c.Section, cp, lossy) + ']' + eol});
                section->lines += line;
            }
        }
        changed.insert(id);
    }

    // Edits at one place keep their order: the keys added there follow one another.
    std::stable_sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.pos < b.pos; });
    QByteArray result;
    qsizetype cursor = 0;
    for (const Edit &e : edits) {
        if (e.pos > cursor)
            result.append(raw.constData() + cursor, e.pos - cursor);
        result += e.text;
        cursor = std::max(cursor, e.pos + e.removed);
    }
    result.append(raw.constData() + cursor, raw.size() - cursor);
    for (const NewSection &n : added)
        result += n.lines;
    out = std::move(result);
    return i;
}

} // namespace

// The parsed file as last seen, shared by the readers of the file.
struct ProfileFile::Cache {
    std::mutex mutex;
    bool valid = false;
    FileStamp stamp;
    bool recent = false; // the stamp alone does not tell a later change: compare the bytes
    Parsed parsed;

    // The file as it is now; parsed again only when its bytes differ from those seen last.
    // Caller holds the mutex.
    const Parsed &Load(const QString &path, CodePage cp)
    {
        const FileStamp now = StampOf(path);
        if (valid && now == stamp && !recent)
            return parsed;
        QByteArray bytes = now.exists ? ReadAllBytes(path) : QByteArray();
        if (!valid || bytes != parsed.raw) {
            parsed = Parsed();
            parsed = Parse(std::move(bytes), cp);
        }
        // Taken before the read: a change during it shows as a new stamp next time.
        Seen(now, false);
        return parsed;
    }
    // written: the stamp is that of our own write, which a later change cannot keep.
    void Seen(const FileStamp &now, bool written)
    {
        stamp = now;
        recent = !written && ChangedJustNow(now);
        valid = true;
    }
};

ProfileFile::ProfileFile(const QString &path, CodePage cp) : path_(path), cp_(cp)
{
    // Readers of one file made one after another (a comment read for each table row, say) share
    // the parsed file, so that it is parsed once per change of the file. The files used last keep
    // it while no reader is left.
    struct Used {
        QString path;
        CodePage cp;
        std::shared_ptr<Cache> cache;
    };
    struct Registry {
        std::mutex mutex;
        std::deque<Used> used; // the last first
    };
    // Never destroyed: a reader may be made while the program ends.
    static Registry &registry = *new Registry;
    constexpr size_t Kept = 4;
    std::lock_guard lock(registry.mutex);
    auto &used = registry.used;
    const auto it =
        std::find_if(used.begin(), used.end(), [&](const Used &u) { return u.cp == cp && u.path == path; });
    if (it != used.end()) {
        cache_ = it->cache;
        used.erase(it);
    } else {
        cache_ = std::make_shared<Cache>();
    }
    used.push_front({path, cp, cache_});
    if (used.size() > Kept)
        used.pop_back();
}

QString ProfileFile::Read(const QString &section, const QString &key, const QString &def,
                          int bufferSize) const
{
    if (!cache_)
        return Cut(def, bufferSize);
    std::lock_guard lock(cache_->mutex);
    const Parsed &p = cache_->Load(path_, cp_);
    if (auto s = p.FindSection(section))
        if (auto k = p.FindKey(*s, key))
            return Cut(p.Value(*k), bufferSize);
    return Cut(def, bufferSize);
}

int ProfileFile::ReadInteger(const QString &section, const QString &key, int def, int bufferSize) const
{
    bool ok = false;
    const int v = Read(section, key, QString::number(def), bufferSize).toInt(&ok, 10);
    return ok ? v : def;
}

QList<QPair<QString, QString>> ProfileFile::ReadSection(const QString &section) const
{
    QList<QPair<QString, QString>> out;
    if (!cache_)
        return out;
    std::lock_guard lock(cache_->mutex);
    const Parsed &p = cache_->Load(path_, cp_);
    auto s = p.FindSection(section);
    if (!s)
        return out;
    out.reserve(qsizetype(p.KeysEnd(*s) - p.sections[*s].firstKey));
    for (size_t k = p.sections[*s].firstKey; k < p.KeysEnd(*s); ++k)
        out.append({p.KeyName(k), p.Value(k)});
    return out;
}

ProfileResult ProfileFile::Write(const QString &section, const QString &key, const QString &value)
{
    return Change(section, key, &value);
}

ProfileResult ProfileFile::Delete(const QString &section, const QString &key)
{
    return Change(section, key, nullptr);
}

ProfileResult ProfileFile::Change(const QString &section, const QString &key, const QString *value)
{
    if (path_.isEmpty() || !cache_)
        return ProfileResult::Failed;
    std::lock_guard lock(cache_->mutex);
    if (Unreadable(path_))
        return ProfileResult::Failed; // never overwrite what we could not read
    bool lossy = false;
    std::optional<QByteArray> out = Changed(cache_->Load(path_, cp_), cp_, section, key, value, lossy);
    if (!out)
        return ProfileResult::Ok;
    return Commit(std::move(*out), lossy);
}

ProfileResult ProfileFile::WriteMany(const QList<ProfileChange> &changes)
{
    if (path_.isEmpty() || !cache_)
        return ProfileResult::Failed;
    std::lock_guard lock(cache_->mutex);
    if (Unreadable(path_))
        return ProfileResult::Failed;
    const Parsed &loaded = cache_->Load(path_, cp_);
    const QByteArray before = loaded.raw;
    bool lossy = false;
    QByteArray out = before;
    // Most batches are one run; the file is parsed again only between runs.
    Parsed between;
    const Parsed *p = &loaded;
    for (qsizetype i = 0; i < changes.size();) {
        i = ApplyRun(*p, cp_, changes, i, out, lossy);
        if (i < changes.size()) {
            between = Parse(out, cp_);
            p = &between;
        }
    }
    if (out == before)
        return lossy ? ProfileResult::Substituted : ProfileResult::Ok;
    return Commit(std::move(out), lossy);
}

ProfileResult ProfileFile::Commit(QByteArray out, bool lossy)
{
    QSaveFile f(path_);
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly))
        return ProfileResult::Failed;
    if (f.write(out) != out.size() || !f.flush()) {
        f.cancelWriting();
        return ProfileResult::Failed;
    }
    const qint64 mark = MarkWritten(int(f.handle()));
    if (!f.commit())
        return ProfileResult::Failed;
    // What was written is what the next read finds, unless the file changes again. While the
    // file bears our mark, the reads that follow need not compare its bytes (where the file's
    // times cannot hold the mark, they do for the first seconds).
    const FileStamp written = StampOf(path_);
    const bool ours = mark != 0 && written.modifiedNs == mark && written.size == out.size();
    cache_->parsed = Parse(std::move(out), cp_);
    cache_->Seen(written, ours);
    return lossy ? ProfileResult::Substituted : ProfileResult::Ok;
}
