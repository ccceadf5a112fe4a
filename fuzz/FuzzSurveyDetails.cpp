// libFuzzer target: the survey details and the instrument details kept in a project's comment file
// (sections Survey and Instrument). Arbitrary bytes are the comment file. What is read can be
// checked and told in both languages; details that the check lets pass are written back and read
// as they were, and so is the instrument, with what the file cannot keep left out of its version.

#include "FuzzKit.h"
#include "project/CommentSections.h"
#include "survey/SurveyDetails.h"

#include <QTemporaryDir>

using namespace fuzzkit;

namespace
{

constexpr const char *Target = "FuzzSurveyDetails";

// Writes until a write changes the file no more: a key the file holds twice comes forward when
// the first copy is removed (the first of duplicate keys is the one read). False when it keeps
// changing past the writes made here.
template <class Write> bool WriteSteadily(const QString &path, Write &&write)
{
    constexpr int Writes = 16;
    QByteArray before = ReadFile(path);
    for (int pass = 0; pass < Writes; ++pass) {
        if (!write())
            Fail(Target, "a write to a writable file failed");
        const QByteArray after = ReadFile(path);
        if (after == before)
            return true;
        before = after;
    }
    return false;
}

// The version as the file keeps it: trimmed, without the characters it cannot hold.
QString KeptVersion(QString version)
{
    for (const QChar c : UnstorableCharacters(version))
        version.remove(c);
    return version.trimmed();
}

void CheckDates(const SurveyDetails &d)
{
    const std::vector<QDate> readings{QDate(2021, 3, 15), QDate(), QDate(2020, 12, 31), QDate(2021, 1, 2)};
    const auto [from, to] = SurveyDates(d, readings);
    if (from != (d.From.isValid() ? d.From : QDate(2020, 12, 31)) ||
        to != (d.To.isValid() ? d.To : QDate(2021, 3, 15)))
        Fail(Target, "the survey dates are not the details' or the readings' range");
    const auto [none1, none2] = SurveyDates(d, {});
    if (none1 != d.From || none2 != d.To)
        Fail(Target, "the survey dates without readings are not the details'");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("comment.ini"));
    WriteFile(path, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));

    const SurveyDetails details = ReadSurveyDetails(path);
    const InstrumentIdentity instrument = ReadInstrumentIdentity(path);
    if ((details.From.isValid() || details.To.isValid()) && details.IsEmpty())
        Fail(Target, "details with dates count as empty");
    CheckDates(details);
    const QString fault = CheckSurveyDetails(details, LangEng);
    if (fault.isEmpty() != CheckSurveyDetails(details, LangRus).isEmpty())
        Fail(Target, "the check of the details depends on the language");

    // The instrument first: its write leaves the details as they were.
    const InstrumentIdentity kept{KeptVersion(instrument.Version), instrument.Read};
    if (WriteSteadily(path, [&] { return WriteInstrumentIdentity(path, instrument); })) {
        if (ReadInstrumentIdentity(path) != kept)
            Fail(Target, "the instrument written does not read back:", ReadInstrumentIdentity(path).Version);
        if (ReadSurveyDetails(path) != details)
            Fail(Target, "writing the instrument changed the survey details");
    }

    if (!fault.isEmpty())
        return 0;
    if (!WriteSteadily(path, [&] { return WriteSurveyDetails(path, details); }))
        return 0;
    const SurveyDetails back = ReadSurveyDetails(path);
    if (back != details)
        Fail(Target, "the survey details written do not read back");
    if (!CheckSurveyDetails(back, LangEng).isEmpty())
        Fail(Target, "details read back are refused by the check");
    if (ReadInstrumentIdentity(path) != kept)
        Fail(Target, "writing the survey details changed the instrument");

    // Every field changed at once: the new values are stored, the instrument stays.
    SurveyDetails changed = back;
    changed.Client = QStringLiteral("ООО \"Мост\"");
    changed.Remarks = QStringLiteral(" первая строка\nвторая; =третья\n");
    changed.From = QDate(2021, 3, 1);
    changed.To = QDate(2021, 3, 15);
    changed.CheckedBy.clear();
    if (!WriteSteadily(path, [&] { return WriteSurveyDetails(path, changed); }) ||
        ReadSurveyDetails(path) != changed)
        Fail(Target, "changed survey details do not read back");
    if (ReadInstrumentIdentity(path) != kept)
        Fail(Target, "changing the survey details changed the instrument");
    return 0;
}
