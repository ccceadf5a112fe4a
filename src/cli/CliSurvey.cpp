/*
 * Sets or prints the survey details kept in a project's comment part. SurveyOptionsOf turns the
 * option texts into optional values, where an engaged but empty value means clearing the field.
 * RunSurvey prints JSON when no option is given; otherwise it merges the options over the stored
 * details, checks the merged result, writes it to the store's comment file, marks the store
 * modified and saves. Nothing is written before the check has passed.
 */
#include "CliSurvey.h"

#include "CliOutput.h"
#include "CliProject.h"
#include "app/TextPair.h"
#include "survey/SurveyDetails.h"

#include <QJsonObject>

namespace
{

namespace CliText
{
inline constexpr TextPair NotWritten{"данные обследования не удалось записать в проект",
                                     "the survey details could not be written into the project"};
inline constexpr TextPair CommentsUnreadable{"комментарии проекта не читаются: ",
                                             "the project's comments cannot be read: "};
inline constexpr TextPair Stored{"данные обследования сохранены", "survey details stored"};
inline constexpr TextPair Unchanged{"данные обследования не изменились", "survey details unchanged"};
inline constexpr TextPair BadDate{"--%1 ждёт дату в виде гггг-мм-дд", "--%1 needs a date as yyyy-mm-dd"};
inline constexpr TextPair DateOutOfRange{"--%1 ждёт дату с 1900-01-01 по 2100-12-31",
                                         "--%1 needs a date from 1900-01-01 to 2100-12-31"};
} // namespace CliText

// Parsing and printing share this format, so a printed date can be given back as an option.
const QString DateFormat = QStringLiteral("yyyy-MM-dd");

// The key stays in the JSON object with null, so a reader finds the same keys whatever is filled
// in.
QJsonValue TextOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QJsonValue DateOrNull(const QDate &date)
{
    return date.isValid() ? QJsonValue(date.toString(DateFormat)) : QJsonValue(QJsonValue::Null);
}

// Copies the given options over d. An option left out is an empty optional and leaves its field
// alone; an empty text is a value and clears it.
void Apply(SurveyDetails &d, const SurveyOptions &o)
{
    // The pairs hold pointers: *given is the optional, **given its text.
    for (const auto &[given, field] :
         {std::pair{&o.Client, &d.Client}, std::pair{&o.Object, &d.Object},
          std::pair{&o.Location, &d.Location}, std::pair{&o.Order, &d.Order},
          std::pair{&o.Operator, &d.Operator}, std::pair{&o.CheckedBy, &d.CheckedBy},
          std::pair{&o.Requirement, &d.Requirement}, std::pair{&o.Remarks, &d.Remarks}})
        if (*given)
            *field = **given;
    // An empty --from arrives as an engaged optional with an invalid date, which replaces the
    // stored date.
    if (o.From)
        d.From = *o.From;
    if (o.To)
        d.To = *o.To;
}

int PrintSurvey(const QString &path)
{
    ProjectFileView view;
    CommentPartFile comments;
    QString error;
    if (!view.Open(path, &error)) {
        PrintError(error);
        return ExitFailed;
    }
    // The readers below take a path, so the comment part is first put into a file of its own.
    if (!comments.Create(view, &error)) {
        PrintError(QStringLiteral("%1: %2%3").arg(path, CliText::CommentsUnreadable.Text(), error));
        return ExitFailed;
    }
    const SurveyDetails d = ReadSurveyDetails(comments.Path());
    const InstrumentIdentity instrument = ReadInstrumentIdentity(comments.Path());
    const QJsonObject json{
        {QStringLiteral("client"), TextOrNull(d.Client)},
        {QStringLiteral("object"), TextOrNull(d.Object)},
        {QStringLiteral("location"), TextOrNull(d.Location)},
        {QStringLiteral("order"), TextOrNull(d.Order)},
        {QStringLiteral("from"), DateOrNull(d.From)},
        {QStringLiteral("to"), DateOrNull(d.To)},
        {QStringLiteral("operator"), TextOrNull(d.Operator)},
        {QStringLiteral("checked_by"), TextOrNull(d.CheckedBy)},
        {QStringLiteral("requirement"), TextOrNull(d.Requirement)},
        {QStringLiteral("remarks"), TextOrNull(d.Remarks)},
        {QStringLiteral("instrument"),
         QJsonObject{{QStringLiteral("version"), TextOrNull(instrument.Version)},
                     {QStringLiteral("read"), instrument.Read.isValid()
                                                  ? QJsonValue(instrument.Read.toString(Qt::ISODate))
                                                  : QJsonValue(QJsonValue::Null)}}}};
    return PrintJson(QJsonDocument(json)) ? ExitOk : ExitFailed;
}

} // namespace

// Tests whether options were given, not their content: --client with an empty text counts as a
// change.
bool SurveyOptions::ChangesSomething() const
{
    return Client || Object || Location || Order || Operator || CheckedBy || Requirement || Remarks || From ||
           To;
}

std::optional<SurveyOptions> SurveyOptionsOf(const std::function<std::optional<QString>(const char *)> &given,
                                             QString *error)
{
    SurveyOptions o;
    for (const auto &[name, field] :
         {std::pair{"client", &o.Client}, std::pair{"object", &o.Object}, std::pair{"location", &o.Location},
          std::pair{"order", &o.Order}, std::pair{"operator", &o.Operator},
          std::pair{"checked-by", &o.CheckedBy}, std::pair{"requirement", &o.Requirement},
          std::pair{"remarks", &o.Remarks}})
        *field = given(name);
    for (const auto &[name, date] : {std::pair{"from", &o.From}, std::pair{"to", &o.To}}) {
        const std::optional<QString> value = given(name);
        if (!value)
            continue;
        // An empty text parses to an invalid date, and the assignment engages the optional all the
        // same; that is how clearing a date differs from leaving it out.
        const QString text = value->trimmed();
        *date = QDate::fromString(text, DateFormat);
        // 2024-02-30 fails here, because no such day exists.
        if (!text.isEmpty() && !(*date)->isValid()) {
            *error = CliText::BadDate.Text().arg(QLatin1String(name));
            return std::nullopt;
        }
        // Reached with a real date or an empty text; 1899-12-31 parses but lies before the first
        // day allowed.
        if (!text.isEmpty() && !IsSurveyDate(**date)) {
            *error = CliText::DateOutOfRange.Text().arg(QLatin1String(name));
            return std::nullopt;
        }
    }
    return o;
}

int RunSurvey(const QString &path, const SurveyOptions &options)
{
    if (!options.ChangesSomething())
        return PrintSurvey(path);
    const SignalsHeld held; // the project is changed whole or not at all
    ProjectForChange project;
    if (!project.Open(path, false))
        return ExitFailed;
    ProjectStore &store = project.Store();
    // The stored details are kept beside the changed copy to tell below whether anything differs.
    const SurveyDetails before = ReadSurveyDetails(store.CommentPath());
    SurveyDetails details = before;
    Apply(details, options);
    // The merged details are checked, not the options alone, so a new --from is judged together
    // with the stored end date.
    if (const QString refusal = CheckSurveyDetails(details, LangIndex.load()); !refusal.isEmpty()) {
        PrintError(refusal);
        return ExitFailed;
    }
    // Giving the values already stored succeeds without writing or saving the project.
    if (details == before) {
        PrintOut(CliText::Unchanged.Text());
        return ExitOk;
    }
    if (!WriteSurveyDetails(store.CommentPath(), details)) {
        PrintError(QStringLiteral("%1: %2").arg(path, CliText::NotWritten.Text()));
        return ExitFailed;
    }
    // The details were written through the path alone, so the store is told of the change before
    // it is saved.
    store.SetModified();
    if (!project.Save())
        return ExitFailed;
    PrintOut(CliText::Stored.Text());
    return ExitOk;
}
