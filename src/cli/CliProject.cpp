#include "CliProject.h"

#include "CliOutput.h"
#include "project/ArchiveRecord.h"
#include "tables/Comments.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

MessageAnswer TerminalProjectUi::ShowMessage(const MessageBox &box)
{
    messages_ << box.Text;
    PrintError(box.Text);
    switch (box.Buttons) {
    case MessageButtons::Ok:
        return MessageAnswer::Ok;
    case MessageButtons::YesNo:
        return MessageAnswer::No;
    case MessageButtons::YesNoCancel:
    case MessageButtons::RetryCancel:
        break;
    }
    return MessageAnswer::Cancel;
}

void TerminalProjectUi::StatusMessage(const QString &text)
{
    messages_ << text;
    PrintError(text);
}

ProjectReader::ProjectReader() : store_(std::make_unique<ProjectStore>(ui_)) {}

ProjectReader::~ProjectReader()
{
    store_->RemoveWorkFolder();
}

bool ProjectReader::Open(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = QStringLiteral("%1: no such file").arg(path);
        return false;
    }
    if (!info.isFile()) {
        *error = QStringLiteral("%1: not a file").arg(path);
        return false;
    }
    const qsizetype before = ui_.Messages().size();
    if (store_->OpenProject(info.absoluteFilePath()))
        return true;
    // The store has said why on standard error already; the summary names the file.
    *error = QStringLiteral("%1: not a sound project file").arg(path);
    if (ui_.Messages().size() == before)
        *error += QStringLiteral(" (it could not be opened)");
    return false;
}

QDateTime RecordTime(const ArchiveRecord &record)
{
    const QDate date(2000 + record.Year(), record.Month(), record.Day());
    const QTime time(record.Hour(), record.Minute(), record.Second());
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

namespace
{

// The description as the description box shows it.
class DescriptionView : public CommentView
{
public:
    QString text;
    QString BoxText(CommentBox) override { return {}; }
    void SetBoxText(CommentBox box, const QString &value) override
    {
        if (box == CommentBox::Description)
            text = value;
    }
    int CurrentRow(CommentBox) override { return 0; }
    std::optional<std::uint32_t> RecordPosition(CommentBox, int) override { return std::nullopt; }
    void StartTimer(int) override {}
    void StopTimer() override {}
    bool TimerRunning() override { return false; }
    void StatusMessage(const QString &) override {}
};

// Counts the records of an archive and those among them whose checksum fails; widens the date
// range by the valid ones. False when the file could not be read whole.
bool ScanArchive(const QString &path, std::uint32_t *count, std::uint32_t *bad, ProjectFacts &facts)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    ArchiveRecord record;
    for (;;) {
        const qint64 got = file.read(reinterpret_cast<char *>(record.Bytes.data()), ArchiveRecord::Size);
        if (got == 0)
            return true;
        if (got != qint64(ArchiveRecord::Size))
            return false;
        ++*count;
        if (!HasValidCrc(record)) {
            ++*bad;
            continue;
        }
        const QDateTime t = RecordTime(record);
        if (!t.isValid())
            continue;
        if (!facts.First.isValid() || t < facts.First)
            facts.First = t;
        if (!facts.Last.isValid() || t > facts.Last)
            facts.Last = t;
    }
}

} // namespace

ProjectFacts FactsOf(ProjectStore &store)
{
    ProjectFacts facts;
    const ProjectHeader &h = store.Header();
    for (std::uint8_t c : h.Version)
        if (c >= 0x20 && c < 0x7F)
            facts.Version += QLatin1Char(char(c));
    facts.Scans = store.ScanCount();

    std::uint32_t n = 0;
    if (!ScanArchive(store.ArchHPath(), &facts.CountH, &facts.BadH, facts))
        ++facts.ShortFiles;
    if (!ScanArchive(store.ArchDPath(), &facts.CountD, &facts.BadD, facts))
        ++facts.ShortFiles;
    if (!ScanArchive(store.ArchScanPath(), &n, &facts.BadScan, facts))
        ++facts.ShortFiles;
    facts.ScanRecords = n;

    DescriptionView view;
    CommentEditor editor(store, view);
    editor.FillMemoComment();
    facts.Description = view.text;
    return facts;
}
