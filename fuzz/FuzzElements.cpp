// libFuzzer target: the structural elements kept in a project's comment file. Arbitrary bytes are
// the comment file. What is read is summarized over the records of a small project, and written
// back it reads as it was; an element then added, with a record assigned to it and one excluded,
// reads back as well.

#include "FuzzKit.h"
#include "elements/ElementSummary.h"
#include "elements/Elements.h"
#include "stats/CoverStats.h"
#include "tables/Comments.h"

#include <QTemporaryDir>

#include <cmath>

using namespace fuzzkit;

namespace
{

constexpr const char *Target = "FuzzElements";

// The records the elements are judged on: 24 H records (enough for the quantile), D records with a
// reading of 0 (no log-normal fit) and two scans, each point under the key of its scan.
struct Records {
    std::vector<ArchiveRecord> H, D;
    std::vector<QString> ScanKeys;
    std::vector<double> ScanReadings;
    Records()
    {
        for (std::uint32_t n = 1; n <= 24; ++n)
            H.push_back(Record(RecordKind::H, n));
        D = SmallD();
        ArchiveRecord zero = Record(RecordKind::D, 8);
        zero.SetCover(0);
        zero.Seal();
        D.push_back(zero);
        QString scanKey;
        for (const ArchiveRecord &r : SmallScans()) {
            if (r.Point() == 1)
                scanKey = RecordCommentKeyOf(r);
            ScanKeys.push_back(scanKey);
            ScanReadings.push_back(CoverReading(r));
        }
    }
};

// The elements as a read gives them (and the changes keep them): the named ones in the order of
// their ids, each assignment to one of them.
void CheckRead(const ProjectElements &e)
{
    for (std::size_t i = 0; i < e.List.size(); ++i) {
        const Element &el = e.List[i];
        if (el.Id <= 0 || (i > 0 && e.List[i - 1].Id >= el.Id))
            Fail(Target, "the ids read are not positive and ascending");
        if (el.Name.isEmpty() || el.Name != NormalElementName(el.Name))
            Fail(Target, "a name read is empty or not as kept:", el.Name);
    }
    for (const auto &assigned : e.Assigned)
        for (auto it = assigned.cbegin(); it != assigned.cend(); ++it)
            if (!e.Find(it.value()))
                Fail(Target, "a record is assigned to an element not listed:", it.key());
}

// Every reading that is not excluded counts in exactly one row of the summary, and every row's
// verdict can be told in both languages.
void CheckSummary(const ProjectElements &e, CommentBox table, const std::vector<ElementSummaryRow> &rows,
                  std::span<const QString> keys, std::span<const double> readings)
{
    std::size_t counted = 0;
    for (std::size_t i = 0; i < keys.size(); ++i)
        counted += std::isfinite(readings[i]) && !e.ExclusionOf(table, keys[i]);
    std::size_t summed = 0;
    for (const ElementSummaryRow &row : rows) {
        summed += row.Verdict.Stats.Count;
        for (const std::uint8_t lang : {LangRus, LangEng})
            (void)VerdictLines(row.Verdict, lang, QStringLiteral(","));
    }
    if (rows.size() < e.List.size() || rows.size() > e.List.size() + 1 || summed != counted)
        Fail(Target, "the summary does not count every reading once");
}

void Summarize(const ProjectElements &e, const AcceptanceSettings &project, CommentBox table,
               std::span<const ArchiveRecord> records)
{
    std::vector<QString> keys;
    for (const ArchiveRecord &r : records)
        keys.push_back(RecordCommentKeyOf(r));
    CheckSummary(e, table, SummarizeElements(e, project, table, records), keys, CoverReadings(records));
}

// The lines of after, in order, are those of before with some left out.
bool OnlyLinesRemoved(QByteArrayView before, QByteArrayView after)
{
    // The line at pos (with its line feed), and pos moved past it.
    const auto next = [](QByteArrayView bytes, qsizetype &pos) {
        const qsizetype nl = bytes.indexOf('\n', pos);
        const qsizetype end = nl < 0 ? bytes.size() : nl + 1;
        const QByteArrayView line = bytes.sliced(pos, end - pos);
        pos = end;
        return line;
    };
    qsizetype b = 0;
    for (qsizetype a = 0; a < after.size();) {
        const QByteArrayView line = next(after, a);
        bool found = false;
        while (!found && b < before.size())
            found = next(before, b) == line;
        if (!found)
            return false;
    }
    return true;
}

// A write of the elements read stores them: the file then reads as them. Where the write removes a
// key that the file holds twice, the second copy comes forward (the first of duplicate keys is the
// one read) and the next write removes it: each write after the first only removes lines, and once
// one changes nothing the file reads as the elements. Returns false when the file holds more
// duplicates than the writes made here remove.
bool CheckWrittenBack(const QString &path, const ProjectElements &read)
{
    constexpr int Writes = 16;
    QByteArray before = ReadFile(path);
    for (int pass = 0; pass < Writes; ++pass) {
        if (!WriteElements(path, read))
            Fail(Target, "a write to a writable file failed");
        const QByteArray after = ReadFile(path);
        if (after == before) {
            if (ReadElements(path) != read)
                Fail(Target, "the elements written do not read back");
            return true;
        }
        if (pass > 0 && !OnlyLinesRemoved(before, after))
            Fail(Target, "writing the same elements again changed more than duplicate keys");
        before = after;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    static const Records records;
    const QString path = dir.filePath(QStringLiteral("comment.ini"));
    QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    // What a read gives but no write can store: the one byte Windows-1251 leaves unassigned (it
    // reads as a replacement character) and a carriage return within a line (a write stores line
    // breaks as blanks). Other bytes take their place.
    input.replace('\x98', '?');
    for (qsizetype i = 0; i < input.size(); ++i)
        if (input[i] == '\r' && (i + 1 == input.size() || input[i + 1] != '\n'))
            input[i] = ' ';
    WriteFile(path, input);

    const ProjectElements read = ReadElements(path);
    CheckRead(read);
    const AcceptanceSettings project = ReadAcceptance(path);
    Summarize(read, project, CommentBox::H, records.H);
    Summarize(read, project, CommentBox::D, records.D);
    CheckSummary(read, CommentBox::Scan,
                 SummarizeElements(read, project, CommentBox::Scan, records.ScanKeys, records.ScanReadings),
                 records.ScanKeys, records.ScanReadings);

    if (!CheckWrittenBack(path, read))
        return 0;

    // A new element with a requirement of its own, the first H record assigned to it and the
    // first D record excluded: only keys added or changed, so the file reads as they are at once.
    ProjectElements changed = read;
    Element added;
    added.Kind = ElementKind::Wall;
    added.Location = QStringLiteral("ось 3");
    added.Requirement = ElementRequirement{25, 35, 10, 5, FitKind::LogNormal};
    int id = 0;
    for (int n = 1; id == 0; ++n) {
        added.Name = QStringLiteral("Стена %1").arg(n);
        if (const auto refusal = AddElement(changed, added, &id); refusal && !changed.FindByName(added.Name))
            Fail(Target, "a new element is refused:", refusal->Text(LangEng));
    }
    if (const Element *e = changed.Find(id); id <= 0 || !e || e->Name != added.Name)
        Fail(Target, "a new element got no id of its own");
    const QString h1 = RecordCommentKeyOf(records.H.front());
    if (!AssignRecords(changed, CommentBox::H, std::span(&h1, 1), id))
        Fail(Target, "a record is not assigned to the new element");
    SetExcluded(changed, CommentBox::D, RecordCommentKeyOf(records.D.front()),
                QStringLiteral("на проволоке"));
    CheckRead(changed);
    if (!WriteElements(path, changed))
        Fail(Target, "a write to a writable file failed");
    if (ReadElements(path) != changed)
        Fail(Target, "an element added does not read back");
    Summarize(changed, project, CommentBox::H, records.H);
    return 0;
}
