/*
 * Writes, reads, lists and removes recovery copies, and tells whether a program still keeps one.
 * WriteRecoveryFile puts the text of RecoveryHead before the project's bytes; ReadRecoveryCopy
 * parses that head again and checks it against the file's real length and the project's own
 * header. FindRecoveryCopies runs each candidate through ReadRecoveryCopy and then StateOf.
 * StateOf learns of a running program by trying the very lock that RecoveryClaim holds, so both
 * must use the same claim file name and the same kind of lock.
 */
#include "project/Recovery.h"

#include "app/ReplacingFile.h"
#include "app/TextPair.h"
#include "project/Project.h"
#include "project/ProjectLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimeZone>

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr char Magic[] = "ZARNEX recovery 1";
// The head, with its closing blank line, must fit in this many bytes, or ReadRecoveryCopy refuses
// the file.
constexpr qint64 MaxHeadBytes = 64 * 1024;
const QString Suffix = QStringLiteral(".zrec");
const QString ClaimSuffix = QStringLiteral(".claim");

QByteArray Encoded(const QString &text)
{
    // Paths and names may hold anything but must stay on their line.
    return text.toUtf8().toPercentEncoding(" /:._-()[]");
}

QString Decoded(const QByteArray &text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

QByteArray TimeText(const QDateTime &t)
{
    // An invalid time is written as an empty value, which TimeOf turns back into an invalid one,
    // so "no change yet" survives the round trip.
    return t.isValid() ? t.toUTC().toString(Qt::ISODateWithMs).toLatin1() : QByteArray();
}

QDateTime TimeOf(const QByteArray &text)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
    return t.isValid() ? t.toUTC() : QDateTime();
}

// The text head of a recovery file: what the copy says of itself, and where its bytes end.
QByteArray RecoveryHead(const RecoveryCopy &c)
{
    // File and DataOffset are not written: the reader takes them from the path it was given and
    // from where the blank line stands.
    QByteArray h;
    h += Magic;
    h += '\n';
    auto line = [&h](const char *key, const QByteArray &value) {
        h += key;
        h += '=';
        h += value;
        h += '\n';
    };
    line("Project", Encoded(c.ProjectPath));
    line("Host", Encoded(c.Host));
    line("User", Encoded(c.User));
    line("Pid", QByteArray::number(qlonglong(c.Pid)));
    line("Written", TimeText(c.Written));
    line("Since", TimeText(c.Changes.Since));
    line("ResultsRead", QByteArray::number(c.Changes.ResultsRead));
    line("Comments", QByteArray::number(c.Changes.Comments));
    line("Other", QByteArray::number(c.Changes.Other));
    line("Device", QByteArray::number(qlonglong(c.ProjectFile.Device)));
    line("Inode", QByteArray::number(qlonglong(c.ProjectFile.Inode)));
    line("Size", QByteArray::number(qlonglong(c.ProjectFile.Size)));
    line("MTimeNs", QByteArray::number(qlonglong(c.ProjectFile.MTimeNs)));
    line("Data", QByteArray::number(qlonglong(c.DataLength)));
    h += '\n';
    return h;
}

} // namespace

FileIdentity FileIdentity::Of(const QString &path)
{
    FileIdentity id;
    struct stat st = {};
    // On failure the defaults stay, with Size -1, so a missing file compares unequal to one that
    // was there.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return id;
    id.Device = std::int64_t(st.st_dev);
    id.Inode = std::int64_t(st.st_ino);
    id.Size = std::int64_t(st.st_size);
    // Seconds and nanoseconds in one number: 2 s and 5 ns give 2000000005. Two saves within the
    // same second can thus still be told apart.
    id.MTimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + std::int64_t(st.st_mtim.tv_nsec);
    return id;
}

QDateTime FileIdentity::ModifiedTime() const
{
    return QDateTime::fromMSecsSinceEpoch(MTimeNs / 1000000, QTimeZone::utc());
}

QString DefaultRecoveryFolder(const QString &userDataFolder)
{
    const QString base = userDataFolder.isEmpty()
                             ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                             : userDataFolder;
    return base + QStringLiteral("/Recovery");
}

QString RecoveryKeyOf(const QString &projectPath)
{
    const QFileInfo info(projectPath);
    const QString canonical = info.canonicalFilePath();
    // The canonical path resolves links, so different ways to one file share a key. It is empty
    // once the file is gone; the cleaned absolute path then gives the same key if no links were
    // involved, and the copies of a deleted project are still found.
    const QString path = canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
    return QString::fromLatin1(
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

std::optional<RecoveryCopy> ReadRecoveryCopy(const QString &file)
{
    // Only a regular file: a pipe or a device planted under the name is never read.
    const int fd =
        ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QFile in;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    // May take in the start of the project's bytes too. That does no harm, as the first blank line
    // is the one that ends the head.
    const QByteArray head = in.read(MaxHeadBytes);
    const qsizetype end = head.indexOf("\n\n");
    // The line break is part of the comparison, so a first line of "ZARNEX recovery 12" does not
    // pass for version 1.
    if (end < 0 || !head.startsWith(QByteArray(Magic) + '\n'))
        return std::nullopt;
    RecoveryCopy c;
    c.File = file;
    c.DataOffset = end + 2;
    bool haveData = false;
    const QList<QByteArray> lines = head.left(end).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &l = lines[i];
        const qsizetype eq = l.indexOf('=');
        if (eq <= 0)
            return std::nullopt;
        const QByteArray key = l.left(eq);
        const QByteArray value = l.mid(eq + 1);
        bool ok = true;
        if (key == "Project")
            c.ProjectPath = Decoded(value);
        else if (key == "Host")
            c.Host = Decoded(value);
        else if (key == "User")
            c.User = Decoded(value);
        else if (key == "Pid")
            c.Pid = value.toLongLong(&ok);
        else if (key == "Written")
            c.Written = TimeOf(value);
        else if (key == "Since")
            c.Changes.Since = TimeOf(value);
        else if (key == "ResultsRead")
            c.Changes.ResultsRead = value.toInt(&ok);
        else if (key == "Comments")
            c.Changes.Comments = value.toInt(&ok);
        else if (key == "Other")
            c.Changes.Other = value.toInt(&ok);
        else if (key == "Device")
            c.ProjectFile.Device = value.toLongLong(&ok);
        else if (key == "Inode")
            c.ProjectFile.Inode = value.toLongLong(&ok);
        else if (key == "Size")
            c.ProjectFile.Size = value.toLongLong(&ok);
        else if (key == "MTimeNs")
            c.ProjectFile.MTimeNs = value.toLongLong(&ok);
        else if (key == "Data") {
            c.DataLength = value.toLongLong(&ok);
            haveData = ok;
        }
        // Keys of later versions are passed over.
        if (!ok)
            return std::nullopt;
    }
    // The length must match exactly, so a file cut short or with bytes appended is refused: a head
    // of 400 bytes, blank line included, with Data=10000 needs a file of 10400 bytes. The minimum
    // length makes sure that there is a whole project header to read below.
    if (!haveData || c.ProjectPath.isEmpty() || c.DataLength < qint64(ProjectHeader::Size) ||
        std::int64_t(st.st_size) != c.DataOffset + c.DataLength)
        return std::nullopt;
    std::uint8_t bytes[ProjectHeader::Size];
    if (!in.seek(c.DataOffset) ||
        in.read(reinterpret_cast<char *>(bytes), sizeof bytes) != qint64(sizeof bytes))
        return std::nullopt;
    if (ProjectHeader::FromBytes(bytes).ProjectFileLength() != std::uint64_t(c.DataLength))
        return std::nullopt;
    return c;
}

RecoveryState StateOf(const RecoveryCopy &copy)
{
    // Comes before the lock test, which says nothing about programs on another computer. A copy
    // without a host name is treated as local.
    if (!copy.Host.isEmpty() && copy.Host != ProjectLock::Me().Host)
        return RecoveryState::OtherHost;
    const QByteArray claim = QFile::encodeName(copy.File + ClaimSuffix);
    const int fd = ::open(claim.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return RecoveryState::Ended; // no claim file: nobody keeps the copy
    // A lock taken here is dropped at once by the close below. flock works per open file, not per
    // process, so a copy claimed by this very program is reported as Running too.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free ? RecoveryState::Ended : RecoveryState::Running;
}

bool ProjectFileChangedSince(const RecoveryCopy &copy)
{
    // Any difference in device, inode, size or time counts, so a project file replaced by one of
    // equal size and time is still noticed by its inode.
    return FileIdentity::Of(copy.ProjectPath) != copy.ProjectFile;
}

std::vector<FoundRecoveryCopy> FindRecoveryCopies(const QString &folder, const QString &projectPath)
{
    std::vector<FoundRecoveryCopy> found;
    const QString prefix = projectPath.isEmpty() ? QString() : RecoveryKeyOf(projectPath) + QLatin1Char('-');
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral("*") + Suffix}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        // Tested before the file is opened, so copies of other projects are not read. With an
        // empty prefix every name passes.
        if (!prefix.isEmpty() && !name.startsWith(prefix))
            continue;
        std::optional<RecoveryCopy> c = ReadRecoveryCopy(dir.filePath(name));
        if (!c)
            continue;
        FoundRecoveryCopy f;
        // Must come before the move below, which empties the copy that StateOf reads.
        f.State = StateOf(*c);
        f.Copy = std::move(*c);
        found.push_back(std::move(f));
    }
    std::sort(found.begin(), found.end(), [](const FoundRecoveryCopy &a, const FoundRecoveryCopy &b) {
        return a.Copy.Written > b.Copy.Written;
    });
    return found;
}

bool WriteRecoveryFile(const QString &file, const RecoveryCopy &copy, const QByteArray &projectBytes,
                       QString *reason)
{
    RecoveryCopy c = copy;
    // Set from the bytes themselves, whatever the caller's copy says, because the reader checks
    // the file's length against it.
    c.DataLength = projectBytes.size();
    ReplacingFile out(file);
    const QByteArray head = RecoveryHead(c);
    // The replacing file forces its bytes onto the disk before it takes the old one's place.
    const bool ok = out.Open() && out.write(head) == head.size() &&
                    out.write(projectBytes) == projectBytes.size() && out.Commit();
    if (!ok && reason)
        *reason = out.Reason();
    return ok;
}

void RemoveRecoveryFiles(const QString &file)
{
    // The copy goes first and the claim last. Were the claim file removed first, StateOf would
    // find none and report a copy still in use as Ended.
    QFile::remove(file);
    // What writes of it that were cut short left beside it ("<file>.XXXXXX"), then the claim.
    const QFileInfo info(file);
    const QDir dir = info.dir();
    for (const QString &name :
         dir.entryList({info.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System))
        if (name != info.fileName() + ClaimSuffix)
            QFile::remove(dir.filePath(name));
    QFile::remove(file + ClaimSuffix);
}

RecoveryClaim::~RecoveryClaim()
{
    Release();
}

bool RecoveryClaim::Claim(const QString &recoveryFile)
{
    // An object holds one claim at a time, and the old one is given up even if the new one fails.
    // Claiming the same file again would otherwise meet this object's own lock.
    Release();
    const int fd = ::open(QFile::encodeName(recoveryFile + ClaimSuffix).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void RecoveryClaim::Release()
{
    // Closing the descriptor drops the lock. The claim file itself stays until RemoveRecoveryFiles
    // takes it away.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

QString UnsavedChangesText(const UnsavedChanges &c, std::uint8_t lang)
{
    // Counts of zero are left out: 1 read, 0 comments and 2 others give "1 result read, 2 other
    // changes". The Russian texts put the number after a colon and so need no plural forms.
    QStringList parts;
    const bool rus = lang == LangRus;
    if (c.ResultsRead > 0)
        parts << (rus ? QStringLiteral("прочитано результатов: %1").arg(c.ResultsRead)
                      : (c.ResultsRead == 1 ? QStringLiteral("1 result read")
                                            : QStringLiteral("%1 results read").arg(c.ResultsRead)));
    if (c.Comments > 0)
        parts << (rus ? QStringLiteral("комментариев: %1").arg(c.Comments)
                      : (c.Comments == 1 ? QStringLiteral("1 comment")
                                         : QStringLiteral("%1 comments").arg(c.Comments)));
    if (c.Other > 0)
        parts << (rus ? QStringLiteral("других изменений: %1").arg(c.Other)
                      : (c.Other == 1 ? QStringLiteral("1 other change")
                                      : QStringLiteral("%1 other changes").arg(c.Other)));
    // All counts may be zero; a general word then stands in, so the text is not empty.
    if (parts.isEmpty())
        return rus ? QStringLiteral("изменения") : QStringLiteral("changes");
    return parts.join(QStringLiteral(", "));
}
