#include "Profile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace
{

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

// One line of the file as bytes, without its line end, and what it holds.
struct Line {
    QByteArray text;
    QByteArray ending; // "\r\n", "\n"; for a last line without one "\r" or empty
    bool Ended() const { return ending.endsWith('\n'); }
    enum Kind { Other, Section, Key } kind = Other;
    QString name; // section name or key, decoded
};

struct Parsed {
    std::vector<Line> lines;
    bool hasCrLf = false;
};

Parsed Parse(const QByteArray &raw, CodePage cp)
{
    Parsed p;
    qsizetype pos = 0;
    if (raw.startsWith("\xEF\xBB\xBF"))
        pos = 3;
    while (pos < raw.size()) {
        qsizetype nl = raw.indexOf('\n', pos);
        Line line;
        if (nl < 0) {
            line.text = raw.mid(pos);
            pos = raw.size();
        } else {
            line.text = raw.mid(pos, nl - pos);
            line.ending = "\n";
            pos = nl + 1;
        }
        if (line.text.endsWith('\r')) {
            line.text.chop(1);
            if (!line.ending.isEmpty()) {
                line.ending = "\r\n";
                p.hasCrLf = true;
            } else {
                // A carriage return closing the file is kept for the rewrite.
                line.ending = "\r";
            }
        }
        const QByteArray t = TrimBlanks(line.text);
        if (t.startsWith('[')) {
            qsizetype close = t.indexOf(']');
            line.kind = Line::Section;
            line.name = DecodeText(TrimBlanks(t.mid(1, close < 0 ? -1 : close - 1)), cp);
        } else {
            qsizetype eq = line.text.indexOf('=');
            if (eq >= 0) {
                line.kind = Line::Key;
                line.name = DecodeText(TrimBlanks(line.text.left(eq)), cp);
            }
        }
        p.lines.push_back(std::move(line));
    }
    return p;
}

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the first section header with this name.
std::optional<size_t> FindSection(const Parsed &p, const QString &section)
{
    for (size_t i = 0; i < p.lines.size(); ++i)
        if (p.lines[i].kind == Line::Section && SameName(p.lines[i].name, section))
            return i;
    return std::nullopt;
}

// Index just past the last line of the section that starts at header.
size_t SectionEnd(const Parsed &p, size_t header)
{
    size_t i = header + 1;
    while (i < p.lines.size() && p.lines[i].kind != Line::Section)
        ++i;
    return i;
}

std::optional<size_t> FindKey(const Parsed &p, size_t header, const QString &key)
{
    const size_t end = SectionEnd(p, header);
    for (size_t i = header + 1; i < end; ++i)
        if (p.lines[i].kind == Line::Key && SameName(p.lines[i].name, key))
            return i;
    return std::nullopt;
}

QString ValueOf(const Line &line, CodePage cp)
{
    QByteArray v = line.text.mid(line.text.indexOf('=') + 1);
    // The value is a C string to the profile functions: it ends at a NUL byte.
    if (const qsizetype nul = v.indexOf('\0'); nul >= 0)
        v.truncate(nul);
    v = TrimBlanks(v);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return DecodeText(v, cp);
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
    return f.readAll();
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

// Changed so shortly before now that a change still to come could leave the stamp as it is.
bool ChangedJustNow(const FileStamp &s)
{
    const qint64 nowNs = QDateTime::currentMSecsSinceEpoch() * 1000000;
    const qint64 latest = std::max(s.modifiedNs, s.changedNs);
    return latest > nowNs - qint64(3) * 1000000000;
}

} // namespace

// The parsed file as last seen, shared by the copies of a ProfileFile.
struct ProfileFile::Cache {
    std::mutex mutex;
    bool valid = false;
    FileStamp stamp;
    bool recent = false; // the stamp alone does not tell a later change: compare the bytes
    QByteArray raw;
    Parsed parsed;

    // The file as it is now; parsed again only when its bytes differ from those seen last.
    // Caller holds the mutex.
    const Parsed &Load(const QString &path, CodePage cp)
    {
        const FileStamp now = StampOf(path);
        if (valid && now == stamp && !recent)
            return parsed;
        QByteArray bytes = now.exists ? ReadAllBytes(path) : QByteArray();
        if (!valid || bytes != raw) {
            parsed = Parse(bytes, cp);
            raw = std::move(bytes);
        }
        // Taken before the read: a change during it shows as a new stamp next time.
        stamp = now;
        recent = ChangedJustNow(now);
        valid = true;
        return parsed;
    }
};

ProfileFile::ProfileFile(const QString &path, CodePage cp)
    : path_(path), cp_(cp), cache_(std::make_shared<Cache>())
{
}

QString ProfileFile::Read(const QString &section, const QString &key, const QString &def,
                          int bufferSize) const
{
    if (!cache_)
        return Cut(def, bufferSize);
    std::lock_guard lock(cache_->mutex);
    const Parsed &p = cache_->Load(path_, cp_);
    if (auto s = FindSection(p, section))
        if (auto k = FindKey(p, *s, key))
            return Cut(ValueOf(p.lines[*k], cp_), bufferSize);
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
    auto s = FindSection(p, section);
    if (!s)
        return out;
    const size_t end = SectionEnd(p, *s);
    for (size_t i = *s + 1; i < end; ++i) {
        const Line &l = p.lines[i];
        if (l.kind != Line::Key)
            continue;
        bool seen = false;
        for (const auto &kv : out)
            if (SameName(kv.first, l.name)) {
                seen = true;
                break;
            }
        if (!seen)
            out.append({l.name, ValueOf(l, cp_)});
    }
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
    QFile existing(path_);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            return ProfileResult::Failed; // never overwrite what we could not read
        existing.close();
    }
    Parsed p = cache_->Load(path_, cp_);
    const QByteArray &raw = cache_->raw;
    const QByteArray eol = (p.hasCrLf || cp_ == CodePage::Windows1251) ? "\r\n" : "\n";

    bool lossy = false;
    auto encode = [&](QString s) {
        bool l = false;
        // A reader takes every text as a C string that ends at a NUL: what follows one cannot be
        // stored.
        if (const qsizetype nul = s.indexOf(QChar(0)); nul >= 0) {
            s.truncate(nul);
            lossy = true;
        }
        if (s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'))) {
            s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            lossy = true;
        }
        QByteArray b = EncodeText(s, cp_, &l);
        lossy = lossy || l;
        return b;
    };

    const auto s = FindSection(p, section);
    std::ptrdiff_t k = -1; // line of the key, -1 when absent
    if (s)
        if (auto at = FindKey(p, *s, key))
            k = std::ptrdiff_t(*at);
    const bool found = k >= 0;
    if (!value) {
        if (!found)
            return ProfileResult::Ok;
        p.lines.erase(p.lines.begin() + k);
    } else {
        Line line;
        line.kind = Line::Key;
        line.text = encode(key) + '=' + encode(*value);
        line.ending = eol;
        if (found) {
            // The stored spelling of the key is kept.
            const QByteArray &was = p.lines[size_t(k)].text;
            line.text = TrimBlanks(was.left(was.indexOf('='))) + '=' + encode(*value);
            line.ending = p.lines[size_t(k)].Ended() ? p.lines[size_t(k)].ending : eol;
            p.lines[size_t(k)] = std::move(line);
        } else {
            // A last line without its line end gets one before anything follows it.
            // A carriage return that ended the file becomes one with its line feed, so the reader
            // still takes it for the line end and not for part of the value.
            if (!p.lines.empty() && !p.lines.back().Ended())
                p.lines.back().ending = p.lines.back().ending.isEmpty() ? eol : QByteArray("\r\n");
            if (!s) {
                Line header;
                header.kind = Line::Section;
                header.text = '[' + encode(section) + ']';
                header.ending = eol;
                p.lines.push_back(std::move(header));
                p.lines.push_back(std::move(line));
            } else {
                // After the section's last non-empty line.
                size_t at = SectionEnd(p, *s);
                while (at > *s + 1 && TrimBlanks(p.lines[at - 1].text).isEmpty())
                    --at;
                p.lines.insert(p.lines.begin() + std::ptrdiff_t(at), std::move(line));
            }
        }
    }

    QByteArray out;
    out.reserve(raw.size() + 64);
    if (raw.startsWith("\xEF\xBB\xBF"))
        out.append("\xEF\xBB\xBF");
    for (const Line &l : p.lines)
        out.append(l.text).append(l.ending);

    QSaveFile f(path_);
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly))
        return ProfileResult::Failed;
    if (f.write(out) != out.size()) {
        f.cancelWriting();
        return ProfileResult::Failed;
    }
    if (!f.commit())
        return ProfileResult::Failed;
    // What was written is what the next read finds, unless the file changes again.
    cache_->stamp = StampOf(path_);
    cache_->recent = ChangedJustNow(cache_->stamp);
    cache_->parsed = Parse(out, cp_);
    cache_->raw = std::move(out);
    cache_->valid = true;
    return lossy ? ProfileResult::Substituted : ProfileResult::Ok;
}
