/*
 * Keeps the survey details, the instrument's identity and the company block as sections of profile
 * files, and reads them back. One table of text fields drives checking, reading and writing alike,
 * with the two dates handled beside it. Multi-line texts are encoded on the way into the file and
 * come back with LF line breaks. WriteSurveyDetails does not check what it is given, so
 * CheckSurveyDetails has to come first. ChangeSurveyDetails passes the comparison and the write to
 * ChangeCommentPart.
 */
#include "SurveyDetails.h"

#include "app/CodePage.h"
#include "app/Profile.h"
#include "project/CommentSections.h"
#include "project/Project.h"
#include "tables/Comments.h"

#include <algorithm>

namespace
{
// The section names and date formats are part of the stored files: with another spelling, details
// already saved would no longer be found or parsed.
const QString SurveySection = QStringLiteral("Survey");
const QString InstrumentSection = QStringLiteral("Instrument");
const QString CompanySection = QStringLiteral("Company");
const QString DateFormat = QStringLiteral("yyyy-MM-dd");
const QString ReadFormat = QStringLiteral("yyyy-MM-ddThh:mm:ss");

// The text fields with their keys, captions and whether they may hold line breaks.
struct TextField {
    const char *key;
    // A pointer to member, so that one loop can reach each text as details.*f.member.
    QString SurveyDetails::*member;
    TextPair caption;
    bool multiLine;
};
// A new text field needs a row here, or it is neither checked, stored nor read. The order of the
// rows is also the order in which faults are reported.
const TextField TextFields[] = {
    {"Client", &SurveyDetails::Client, SurveyText::Client, false},
    {"Object", &SurveyDetails::Object, SurveyText::Object, false},
    {"Location", &SurveyDetails::Location, SurveyText::Location, false},
    {"Order", &SurveyDetails::Order, SurveyText::Order, false},
    {"Operator", &SurveyDetails::Operator, SurveyText::Operator, false},
    {"CheckedBy", &SurveyDetails::CheckedBy, SurveyText::CheckedBy, false},
    {"Requirement", &SurveyDetails::Requirement, SurveyText::Requirement, true},
    {"Remarks", &SurveyDetails::Remarks, SurveyText::Remarks, true},
};

// Line breaks of any kind as LF.
QString UnixLines(QString text)
{
    // The pairs must go first: replacing single CRs beforehand would turn each CRLF into two line
    // breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Stored values of multi-line texts: as the comments store them, read back with LF line breaks.
QString StoredText(const QString &text, bool multiLine)
{
    return multiLine ? EncodeCommentText(UnixLines(text)) : text;
}

QString ReadText(const QString &value, bool multiLine)
{
    return multiLine ? UnixLines(DecodeCommentText(value)) : value;
}

// Replaces one section's entries through a list of changes. An empty path fails, while an empty
// list counts as success and the file is not written.
bool Write(const QString &path, const QString &section, const SectionEntries &entries)
{
    if (path.isEmpty())
        return false;
    ProfileFile file(path, CodePage::Windows1251);
    QList<ProfileChange> changes;
    SectionChanges(file, section, entries, changes);
    return changes.isEmpty() || file.WriteMany(changes) != ProfileResult::Failed;
}
} // namespace

bool SurveyDetails::IsEmpty() const
{
    return *this == SurveyDetails{};
}

// Returns the first fault found, texts before dates, or an empty string.
QString CheckSurveyDetails(const SurveyDetails &details, std::uint8_t lang)
{
    for (const TextField &f : TextFields) {
        // Line breaks are unified before measuring, so a CRLF counts as one character, just as
        // ReadSurveyDetails counts it.
        const QString text = f.multiLine ? UnixLines(details.*f.member) : details.*f.member;
        const int longest = f.multiLine ? LongFieldLength : ShortFieldLength;
        if (text.size() > longest)
            return SurveyText::TooLong.Text(lang).arg(f.caption.Text(lang)).arg(longest);
        QString refused = UnstorableCharacters(text);
        // A line feed is no fault in a multi-line text, which is encoded before it is stored; in a
        // single-line one it stays in the list.
        if (f.multiLine)
            refused.remove(QLatin1Char('\n'));
        if (!refused.isEmpty())
            return SurveyText::Unstorable.Text(lang).arg(f.caption.Text(lang), refused);
    }
    for (const QDate &date : {details.From, details.To})
        if (!date.isNull() && !IsSurveyDate(date))
            return SurveyText::DateOutOfRange.Text(lang);
    // Compared only when both ends are given; equal dates pass, as for a survey of one day.
    if (details.From.isValid() && details.To.isValid() && details.From > details.To)
        return SurveyText::DatesReversed.Text(lang);
    return {};
}

bool IsSurveyDate(const QDate &date)
{
    return date.isValid() && date.year() >= SurveyFirstYear && date.year() <= SurveyLastYear;
}

namespace
{
// The stored survey date of the key, null when it is none or out of range.
QDate StoredDate(const QString &value)
{
    // Text that does not fit the format gives an invalid date, so unreadable and out-of-range
    // values both end up null.
    const QDate date = QDate::fromString(value, DateFormat);
    return IsSurveyDate(date) ? date : QDate();
}

// The values of the survey section by key in upper case; the first of duplicate keys counts, as
// everywhere in the file.
QHash<QString, QString> SurveyValues(const QString &commentPath)
{
    // Because the keys are stored in upper case, look them up in upper case too. With "Client" and
    // later "CLIENT" in the file, the value of "Client" is kept.
    const ProfileFile file(commentPath, CodePage::Windows1251);
    QHash<QString, QString> values;
    for (const auto &[key, value] : file.ReadSection(SurveySection))
        if (!values.contains(key.toUpper()))
            values.insert(key.toUpper(), value);
    return values;
}
} // namespace

// Lists the dates that ReadSurveyDetails drops without a word, each with its text as it stands in
// the file. Blank values are left out, as they mean that no date was given.
std::vector<std::pair<QString, QString>> UnusedSurveyDates(const QString &commentPath)
{
    std::vector<std::pair<QString, QString>> unused;
    if (commentPath.isEmpty())
        return unused;
    const QHash<QString, QString> values = SurveyValues(commentPath);
    for (const QString &key : {QStringLiteral("From"), QStringLiteral("To")}) {
        const auto it = values.constFind(key.toUpper());
        if (it != values.constEnd() && !it->trimmed().isEmpty() && StoredDate(*it).isNull())
            unused.emplace_back(key, *it);
    }
    return unused;
}

// The counterpart for texts that ReadSurveyDetails cuts short. The length is that of the decoded
// text before cutting, and a missing key counts as length 0.
std::vector<std::pair<QString, qsizetype>> OverlongSurveyFields(const QString &commentPath)
{
    std::vector<std::pair<QString, qsizetype>> overlong;
    if (commentPath.isEmpty())
        return overlong;
    const QHash<QString, QString> values = SurveyValues(commentPath);
    for (const TextField &f : TextFields) {
        const qsizetype length =
            ReadText(values.value(QString::fromLatin1(f.key).toUpper()), f.multiLine).size();
        if (length > (f.multiLine ? LongFieldLength : ShortFieldLength))
            overlong.emplace_back(QString::fromLatin1(f.key), length);
    }
    return overlong;
}

SurveyDetails ReadSurveyDetails(const QString &commentPath)
{
    SurveyDetails d;
    if (commentPath.isEmpty())
        return d;
    const QHash<QString, QString> values = SurveyValues(commentPath);
    for (const TextField &f : TextFields) {
        QString text = ReadText(values.value(QString::fromLatin1(f.key).toUpper()), f.multiLine);
        // A hand-edited file may hold more than the dialog lets anyone type: no more is read.
        const int longest = f.multiLine ? LongFieldLength : ShortFieldLength;
        if (text.size() > longest) {
            text.truncate(longest);
            // The cut may fall between the two halves of a surrogate pair; the lone first half is
            // dropped, leaving the text one unit shorter than the limit.
            if (text.back().isHighSurrogate())
                text.chop(1);
        }
        d.*f.member = text;
    }
    d.From = StoredDate(values.value(QStringLiteral("FROM")));
    d.To = StoredDate(values.value(QStringLiteral("TO")));
    return d;
}

bool WriteSurveyDetails(const QString &commentPath, const SurveyDetails &details)
{
    // Holds only what is filled in: empty texts and missing dates get no entry.
    SectionEntries entries;
    for (const TextField &f : TextFields)
        if (!(details.*f.member).isEmpty())
            entries.append({QString::fromLatin1(f.key), StoredText(details.*f.member, f.multiLine)});
    if (details.From.isValid())
        entries.append({QStringLiteral("From"), details.From.toString(DateFormat)});
    if (details.To.isValid())
        entries.append({QStringLiteral("To"), details.To.toString(DateFormat)});
    return Write(commentPath, SurveySection, entries);
}

InstrumentIdentity ReadInstrumentIdentity(const QString &commentPath)
{
    InstrumentIdentity identity;
    if (commentPath.isEmpty())
        return identity;
    const ProfileFile file(commentPath, CodePage::Windows1251);
    identity.Version = file.Read(InstrumentSection, QStringLiteral("Version"), {}, 1024);
    // A missing or malformed time gives an invalid QDateTime, which WriteInstrumentIdentity leaves
    // out again.
    identity.Read =
        QDateTime::fromString(file.Read(InstrumentSection, QStringLiteral("Read"), {}, 64), ReadFormat);
    return identity;
}

bool WriteInstrumentIdentity(const QString &commentPath, const InstrumentIdentity &identity)
{
    SectionEntries entries;
    // The version text comes from the instrument: what the file cannot keep is left out.
    QString version = identity.Version;
    // The loop runs over a separate string of refused characters, so removing them from version
    // does not disturb it.
    for (const QChar c : UnstorableCharacters(version))
        version.remove(c);
    if (!version.trimmed().isEmpty())
        entries.append({QStringLiteral("Version"), version.trimmed()});
    if (identity.Read.isValid())
        entries.append({QStringLiteral("Read"), identity.Read.toString(ReadFormat)});
    return Write(commentPath, InstrumentSection, entries);
}

// Does nothing without an open project or with a blank version. The project is marked as modified
// only after the write has succeeded, so a failure leaves that mark alone.
bool KeepInstrumentOfRead(ProjectStore &store, const QString &version, const QDateTime &when)
{
    if (!store.IsOpen() || version.trimmed().isEmpty())
        return false;
    if (!WriteInstrumentIdentity(store.CommentPath(), {version, when}))
        return false;
    store.SetModified();
    return true;
}

CompanyBlock ReadCompanyBlock(const ProfileFile &settings)
{
    CompanyBlock c;
    c.Name = settings.Read(CompanySection, QStringLiteral("Name"), {}, 1024);
    // Read as multi-line text, matching the encoding in WriteCompanyBlock; changing one side alone
    // would garble the line breaks.
    c.Address = ReadText(settings.Read(CompanySection, QStringLiteral("Address"), {}, 4096), true);
    c.Logo = settings.Read(CompanySection, QStringLiteral("Logo"), {}, 4096);
    return c;
}

bool WriteCompanyBlock(ProfileFile &settings, const CompanyBlock &company)
{
    // Unlike the survey details, all three keys are passed on even when empty. The address is
    // encoded first and only then given to StoredValue, as the reader decodes what Read returns.
    const QList<ProfileChange> changes{
        {CompanySection, QStringLiteral("Name"), StoredValue(company.Name)},
        {CompanySection, QStringLiteral("Address"), StoredValue(StoredText(company.Address, true))},
        {CompanySection, QStringLiteral("Logo"), StoredValue(company.Logo)}};
    return settings.WriteMany(changes) != ProfileResult::Failed;
}

CommentPartChange ChangeSurveyDetails(ProjectStore &store, const SurveyDetails &details)
{
    const QString path = store.CommentPath();
    // Both lambdas refer to path and details by reference, so they may run only during this call.
    // The comparison reads the file anew and does not rely on a remembered state.
    return ChangeCommentPart(
        store, UndoTextsSurveyDetails, [&] { return ReadSurveyDetails(path) == details; },
        [&] { return WriteSurveyDetails(path, details); });
}

// Each end is settled on its own: an entered date wins, otherwise the earliest or latest valid
// reading date stands in. With only To entered as 10 May and readings from 3 and 7 May, the result
// is 3 to 10 May. An end with neither source stays null.
std::pair<QDate, QDate> SurveyDates(const SurveyDetails &details, const std::vector<QDate> &readingDates)
{
    QDate first, last;
    for (const QDate &d : readingDates) {
        if (!d.isValid())
            continue;
        if (!first.isValid() || d < first)
            first = d;
        if (!last.isValid() || d > last)
            last = d;
    }
    return {details.From.isValid() ? details.From : first, details.To.isValid() ? details.To : last};
}
