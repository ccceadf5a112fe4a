/*
 * Carries out the command-line work on a project's elements: listing and editing them, assigning
 * or excluding table rows, setting a grid, printing statistics and writing a cover map. Commands
 * that change something hand a lambda to ChangeProjectElements, which gives it a copy of the
 * elements and saves the project only if the lambda succeeds and the copy differs from what was
 * read. Commands that only read open a ProjectRead, which keeps the view, the extracted comment
 * file, the elements and the acceptance settings together for the run. The helpers here print the
 * reason where they detect a failure, so a caller just passes ExitFailed on.
 */
#include "CliElements.h"

#include "CliOutput.h"
#include "CliProject.h"
#include "elements/ElementSummary.h"
#include "maps/MapPaint.h"
#include "stats/StatsTexts.h"
#include "survey/SurveyReport.h"
#include "tables/TableRows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <functional>
#include <map>
#include <optional>

namespace
{

namespace CliText
{
// Each pair holds the Russian text, then the English one. Both must use the same numbered places,
// as one chain of arg calls fills whichever is chosen.
inline constexpr TextPair Warning{"предупреждение", "warning"};
inline constexpr TextPair NotWritten{"элементы не удалось записать в проект",
                                     "the elements could not be written into the project"};
// Ends with its own colon and space because ProjectRead::Open appends the error directly after it.
inline constexpr TextPair CommentsUnreadable{"комментарии проекта не читаются: ",
                                             "the project's comments cannot be read: "};
inline constexpr TextPair TableUnreadable{"таблицу %1 не удалось прочитать", "table %1 could not be read"};
inline constexpr TextPair Added{"добавлен элемент %1", "added element %1"};
inline constexpr TextPair Changed{"изменён элемент %1", "changed element %1"};
inline constexpr TextPair Removed{"удалён элемент %1; его строки остались без элемента",
                                  "removed element %1; its rows are left without element"};
// The Russian text has %3 before %2. QString::arg fills the lowest number first, not the leftmost
// place, so the caller passes table, count and element in that order for both languages.
inline constexpr TextPair Assigned{"таблица %1: строк отнесено к элементу %3: %2",
                                   "table %1: %2 row(s) assigned to %3"};
inline constexpr TextPair Unassigned{"таблица %1: строк без элемента теперь: %2",
                                     "table %1: %2 row(s) without element now"};
inline constexpr TextPair Excluded{"таблица %1: строк исключено из оценки: %2",
                                   "table %1: %2 row(s) left out of the evaluation"};
inline constexpr TextPair Included{"таблица %1: строк снова участвуют в оценке: %2",
                                   "table %1: %2 row(s) count in the evaluation again"};
inline constexpr TextPair NoRowNumbered{"в таблице %1 нет строк с номерами %2",
                                        "table %1 has no rows numbered %2"};
inline constexpr TextPair NoRowInTime{"в таблице %1 нет строк с %2 по %3",
                                      "table %1 has no rows from %2 to %3"};
inline constexpr TextPair NoElements{"элементов нет", "no elements"};
inline constexpr TextPair Location{"место", "location"};
inline constexpr TextPair OwnRequirement{"своё требование", "own requirement"};
inline constexpr TextPair ProjectRequirement{"требование проекта", "the project's requirement"};
inline constexpr TextPair Rows{"строки", "rows"};
inline constexpr TextPair Mm{"мм", "mm"};
inline constexpr TextPair CNomBand{"c_nom (−Δc_minus / +Δc_plus), мм", "c_nom (−Δc_minus / +Δc_plus), mm"};
inline constexpr TextPair OutsideBand{"Вне c_nom − Δc_minus … c_nom + Δc_plus",
                                      "Outside c_nom − Δc_minus … c_nom + Δc_plus"};
inline constexpr TextPair Distribution{"Распределение", "Distribution"};
inline constexpr TextPair GridSet{
    "сетка элемента %1: %2 × %3 ячеек, шаг %4 × %5 мм, начало %6, путь %7, вдоль %8",
    "grid of element %1: %2 × %3 cells, spacing %4 × %5 mm, origin %6, path %7, along %8"};
inline constexpr TextPair MapNotWritten{"карту не удалось записать", "the map could not be written"};
inline constexpr TextPair ExcludedReading{"%1: %2 мм, %3", "%1: %2 mm, %3"};
} // namespace CliText

// Elements and exclusions are looked up by comment box, the rows by table kind. Whatever is
// neither H nor D ends up as Scan, so a new kind needs its own case here and in TableName.
CommentBox BoxOf(TableKind table)
{
    return table == TableKind::H ? CommentBox::H : table == TableKind::D ? CommentBox::D : CommentBox::Scan;
}

// Not translated: the same names go into the messages of both languages.
QString TableName(TableKind table)
{
    return table == TableKind::H   ? QStringLiteral("H")
           : table == TableKind::D ? QStringLiteral("D")
                                   : QStringLiteral("Scan");
}

// The decimal point of the messages: their language's, whatever the locale's numbers are.
QString DecimalPoint()
{
    return LangDecimalPoint(LangIndex.load());
}

// A value as the user gave it: no more digits than needed.
QString ValueText(double v)
{
    return GivenNumberText(v, DecimalPoint());
}

// The element of the name: the one of exactly that name, else the only one of that name without
// regard to case; says so when there is none, or several that differ only in case.
const Element *FindOrSay(const ProjectElements &elements, const QString &name)
{
    // Callers that go on to change the elements first copy what they need from the returned
    // pointer, since it refers to an element they do not own.
    const std::vector<const Element *> matched = elements.MatchName(name);
    if (matched.size() == 1)
        return matched.front();
    // No match and several matches both give null, so the caller needs only one test and prints
    // nothing more.
    if (matched.empty()) {
        PrintError(QStringLiteral("%1: %2").arg(NormalElementName(name), ElementText::NoSuchElement.Text()));
    } else {
        QStringList names;
        for (const Element *e : matched)
            names << e->Name;
        // The three texts go in with one arg call, which replaces them in a single pass: a name
        // that itself contains something like %2 is left as it is. Nothing separates the ambiguity
        // text from the names, so that text has to bring its own separator.
        PrintError(QStringLiteral("%1: %2%3")
                       .arg(NormalElementName(name), ElementText::NameAmbiguous.Text(),
                            names.join(QStringLiteral(", "))));
    }
    return nullptr;
}

// The element with what the options give; a requirement given in part starts from the one that
// applies to the element now (for a new element, the project's).
void Apply(Element &e, const ElementOptions &o, const AcceptanceSettings &project)
{
    // An option that was not given leaves its field as it is, so the same function serves a new
    // element and an existing one.
    if (o.Name)
        e.Name = *o.Name;
    if (o.Kind)
        e.Kind = *o.Kind;
    if (o.Location)
        e.Location = *o.Location;
    // Without this return, changing only a name or a location would also give the element a
    // requirement of its own, and it would stop following the project's.
    if (!o.ChangesRequirement())
        return;
    // For example, with a project c_min of 30 and an element without its own requirement, giving
    // only c_nom 35 stores an own requirement with c_min 30 and c_nom 35.
    ElementRequirement r = EffectiveRequirement(e, project);
    // Each pair joins an option to the field it sets. The test asks whether the option holds a
    // value, not whether the value is nonzero, so a given 0 is stored. An empty option is skipped,
    // which means a limit already set cannot be cleared this way.
    for (const auto &[given, value] :
         {std::pair{&o.CMin, &r.CMin}, std::pair{&o.CNom, &r.CNom}, std::pair{&o.DevMinus, &r.DevMinus},
          std::pair{&o.DevPlus, &r.DevPlus}})
        if (*given)
            *value = *given;
    if (o.Fit)
        r.Fit = *o.Fit;
    // The whole requirement is stored, including the parts that were only taken over, so the
    // element no longer depends on the project's settings for any of them.
    e.Requirement = r;
}

// Stores the elements into the open project and saves it; nothing is written when they are what it
// held before.
bool SaveElements(ProjectForChange &project, const QString &path, const ProjectElements &before,
                  const ProjectElements &elements)
{
    // Unchanged elements count as success: a command that repeats an earlier one still prints its
    // line and ends with ExitOk, but the project is not saved again.
    if (elements == before)
        return true;
    ProjectStore &store = project.Store();
    // The elements go into the store's comment file first. If that fails, the function returns
    // before Save, so the project itself is not written.
    if (!WriteElements(store.CommentPath(), elements)) {
        PrintError(QStringLiteral("%1: %2").arg(path, CliText::NotWritten.Text()));
        return false;
    }
    // Has to come before Save, as the elements were written to the comment file by path and not
    // through the store.
    store.SetModified();
    return project.Save();
}

// Opens the project for a change of its elements and lets change make it: change tells what went
// wrong and gives nothing, or gives the line to print once the project is saved (saved only when
// the elements changed). The project is changed whole or not at all.
int ChangeProjectElements(
    const QString &path,
    const std::function<std::optional<QString>(ProjectForChange &, ProjectElements &)> &change)
{
    // Declared before the project so that it is destroyed after it, and so covers everything from
    // opening to the final message.
    const SignalsHeld held;
    ProjectForChange project;
    if (!project.Open(path, false))
        return ExitFailed;
    // Kept as read, for SaveElements to compare with; the lambda only gets the copy made from it.
    const ProjectElements before = ReadElements(project.Store().CommentPath());
    ProjectElements elements = before;
    // An empty result means the lambda has already printed its error. Whatever it did to the copy
    // by then is dropped, which is what makes the change whole or not at all.
    const std::optional<QString> done = change(project, elements);
    if (!done || !SaveElements(project, path, before, elements))
        return ExitFailed;
    // Printed only after the save, so the line never reports a change that did not reach the
    // project.
    PrintOut(*done);
    return ExitOk;
}

// "28-40,99": the ranges as a list ParseNumberList reads.
QString NumberListText(const std::vector<NumberRange> &ranges)
{
    QStringList items;
    for (const NumberRange &n : ranges)
        items << (n.First == n.Last ? QString::number(n.First)
                                    : QStringLiteral("%1-%2").arg(n.First).arg(n.Last));
    return items.join(QLatin1Char(','));
}

// The record keys of the rows picked from a table of the open project. Says which numbers match no
// row; nothing when no row matches at all.
std::optional<std::vector<QString>> PickedKeys(const ProjectStore &store, const QString &path,
                                               const RowPick &pick)
{
    TableRows rows(pick.Table);
    {
        std::vector<TableRow> read;
        // A table that cannot be read gets a message of its own here, so it is not mistaken for
        // one in which no row matches.
        if (!TableRowsOf(store, pick.Table, LangIndex.load(), read).Opened) {
            PrintError(QStringLiteral("%1: %2").arg(
                path, CliText::TableUnreadable.Text().arg(TableName(pick.Table))));
            return std::nullopt;
        }
        rows.Append(read);
    }
    std::vector<NumberRange> unmatched;
    // Numbers take precedence: From and To are used only when no numbers were given. Only the
    // search by number fills unmatched, so a time range never leads to the warning below.
    const std::vector<QString> keys = pick.Numbers.empty() ? KeysOfTimeRange(rows, pick.From, pick.To)
                                                           : KeysOfNumbers(rows, pick.Numbers, &unmatched);
    const QString table = TableName(pick.Table);
    // Nothing matched, so the whole command stops. With some matches it goes on: for 28-40,99 in a
    // table that ends at 50, the keys of 28 to 40 are returned and 99 is named in a warning.
    if (keys.empty()) {
        const QString time = QStringLiteral("dd.MM.yy HH:mm:ss");
        PrintError(QStringLiteral("%1: %2").arg(
            path,
            pick.Numbers.empty()
                ? CliText::NoRowInTime.Text().arg(table, pick.From.toString(time), pick.To.toString(time))
                : CliText::NoRowNumbered.Text().arg(table, NumberListText(unmatched))));
        return std::nullopt;
    }
    if (!unmatched.empty())
        PrintError(QStringLiteral("%1: %2: %3")
                       .arg(path, CliText::Warning.Text(),
                            CliText::NoRowNumbered.Text().arg(table, NumberListText(unmatched))));
    return keys;
}

// A project read where it lies, with its elements and its required cover.
struct ProjectRead {
    // Declared before Comments, which is created from it, so that it outlives Comments when the
    // object is destroyed.
    ProjectFileView View;
    // Gives the elements and the acceptance settings a path to be read from. RunStats also passes
    // that path on, so the object has to live until the evaluation is done.
    CommentPartFile Comments;
    ProjectElements Elements;
    AcceptanceSettings Acceptance;

    // Must succeed before anything else is used. It stops at the first failure and prints the
    // reason, leaving Elements and Acceptance at their defaults.
    bool Open(const QString &path)
    {
        QString error;
        if (!View.Open(path, &error)) {
            PrintError(error);
            return false;
        }
        if (!Comments.Create(View, &error)) {
            PrintError(QStringLiteral("%1: %2%3").arg(path, CliText::CommentsUnreadable.Text(), error));
            return false;
        }
        // Both readers take the comment file's path, so they can run only after Comments.Create
        // has succeeded.
        Elements = ReadElements(Comments.Path());
        Acceptance = ReadAcceptance(Comments.Path());
        return true;
    }

    // The records of a table's rows.
    std::vector<ArchiveRecord> Records(TableKind table) const
    {
        // Keeps just the archive record of each row, in the order of the table, which is the form
        // the cover map's readings are built from.
        std::vector<TableRow> rows;
        TableRowsOf(View, table, LangIndex.load(), rows);
        std::vector<ArchiveRecord> records;
        records.reserve(rows.size());
        for (const TableRow &row : rows)
            records.push_back(row.Record);
        return records;
    }

    // The rows of a table, as the table shows them.
    TableRows Rows(TableKind table) const
    {
        // Wraps the rows in TableRows, the form in which SurveyElementsOf takes tables H and D.
        std::vector<TableRow> read;
        TableRowsOf(View, table, LangIndex.load(), read);
        TableRows rows(table);
        rows.Append(read);
        return rows;
    }
};

// JSON has no NaN or infinity, so a statistic that could not be computed is written as null.
QJsonValue Number(double v)
{
    return std::isfinite(v) ? QJsonValue(v) : QJsonValue(QJsonValue::Null);
}

// Null stands both for a value that was not set and for one that is set but not finite.
QJsonValue Number(const std::optional<double> &v)
{
    return v ? Number(*v) : QJsonValue(QJsonValue::Null);
}

// A fixed key for JSON readers, independent of the language; FitName gives the translated name for
// text output.
QString FitKey(FitKind fit)
{
    return fit == FitKind::LogNormal ? QStringLiteral("lognormal") : QStringLiteral("normal");
}

// A band counts only when the nominal value and both deviations are set. With one of them missing,
// the output treats the band as not set.
bool HasBand(const ElementRequirement &r)
{
    return r.CNom && r.DevMinus && r.DevPlus;
}

// "35 (−5 / +10)": c_nom with its deviations below and above.
QString BandText(const ElementRequirement &r)
{
    // Reads all three values without a check, so call it only when HasBand is true.
    return QStringLiteral("%1 (−%2 / +%3)")
        .arg(ValueText(*r.CNom), ValueText(*r.DevMinus), ValueText(*r.DevPlus));
}

QString FitName(FitKind fit, std::uint8_t lang)
{
    return (fit == FitKind::LogNormal ? StatsText::FitLogNormal : StatsText::FitNormal).Text(lang);
}

// For c_min 30, c_nom 35 and deviations 5 and 10 the text is "c_min 30 mm, c_nom 35 (−5 / +10)
// mm", then the name of the fit. A missing c_min is said to be not set, while an incomplete band
// is simply left out.
QString RequirementText(const ElementRequirement &r, std::uint8_t lang)
{
    const QString mm = QLatin1Char(' ') + CliText::Mm.Text(lang);
    QString t = QStringLiteral("c_min ") + (r.CMin ? ValueText(*r.CMin) + mm : StatsText::NotSet.Text(lang));
    if (HasBand(r))
        t += QStringLiteral(", c_nom ") + BandText(r) + mm;
    return t + QStringLiteral(", ") + FitName(r.Fit, lang);
}

// ---- stats

// The table of a reading as stats names it: "h", "d".
QString TableKey(CommentBox table)
{
    return SurveyTableLetter(table).toLower();
}

// Readings evaluated together: an element's, or a whole table's (Id 0), with the tables they are
// pooled from and those left out.
struct StatsOf {
    QString Name; // empty for a whole table
    SurveyElement Readings;
    ElementVerdict Verdict;
};

// The keys are the same for every evaluation, with null where a value does not apply. The one
// exception is verdict_reason, which appears only when the log-normal fit cannot be made; RunStats
// adds the element's name for lists.
QJsonObject StatsJson(const StatsOf &of)
{
    const ElementVerdict &v = of.Verdict;
    const SampleStats &s = v.Stats;
    const ElementRequirement &r = v.Requirement;
    // margin_mm starts as null and is replaced further down, since insert overwrites an existing
    // key. The two counts are null rather than 0 when there is no limit to count against, so 0
    // always means that no reading broke the limit.
    QJsonObject o{
        {QStringLiteral("n"), qint64(s.Count)},
        {QStringLiteral("min"), Number(s.Min)},
        {QStringLiteral("max"), Number(s.Max)},
        {QStringLiteral("mean"), Number(s.Mean)},
        {QStringLiteral("sd"), Number(s.StdDev)},
        {QStringLiteral("cv"), Number(s.Variation)},
        {QStringLiteral("median"), Number(s.Median)},
        {QStringLiteral("q05_empirical"), Number(s.Q05Empirical)},
        {QStringLiteral("q10_empirical"), Number(s.Q10Empirical)},
        {QStringLiteral("q05_normal"), Number(s.Q05Normal)},
        {QStringLiteral("q10_normal"), Number(s.Q10Normal)},
        {QStringLiteral("q05_lognormal"), Number(s.Q05LogNormal)},
        {QStringLiteral("q10_lognormal"), Number(s.Q10LogNormal)},
        {QStringLiteral("c_min"), Number(r.CMin)},
        {QStringLiteral("c_nom"), Number(r.CNom)},
        {QStringLiteral("dev_minus"), Number(r.DevMinus)},
        {QStringLiteral("dev_plus"), Number(r.DevPlus)},
        {QStringLiteral("below_c_min"), r.CMin ? QJsonValue(qint64(v.Acceptance.BelowMin)) : QJsonValue()},
        {QStringLiteral("outside_band"), HasBand(r) ? QJsonValue(qint64(v.OutsideBand)) : QJsonValue()},
        {QStringLiteral("margin_mm"), QJsonValue()},
    };
    QString verdict;
    switch (v.Kind) {
    case ElementVerdictKind::NotSet:
        verdict = QStringLiteral("not_set");
        break;
    case ElementVerdictKind::TooFew:
        verdict = QStringLiteral("too_few");
        break;
    case ElementVerdictKind::NoFit:
        // Enough readings, yet the log-normal fit cannot be made: the requirement is not shown
        // to be met, and the reason says why there is no margin.
        verdict = QStringLiteral("not_met");
        o.insert(QStringLiteral("verdict_reason"), QStringLiteral("lognormal_fit_impossible"));
        break;
    case ElementVerdictKind::Met:
    case ElementVerdictKind::NotMet:
        // NotMet and NoFit share the key not_met; verdict_reason is what tells them apart.
        verdict = v.Kind == ElementVerdictKind::Met ? QStringLiteral("met") : QStringLiteral("not_met");
        // Below MinReadingsForQuantile readings the readings themselves decide: no quantile, no margin.
        if (v.Acceptance.Basis == VerdictBasis::Quantile)
            o.insert(QStringLiteral("margin_mm"), Number(v.Acceptance.Margin));
        break;
    }
    o.insert(QStringLiteral("verdict"), verdict);
    // What the verdict rests on: the fitted 5 % quantile, or (fewer than MinReadingsForQuantile) the
    // readings against c_min; none without c_min.
    QJsonValue basis;
    // Null remains only for NotSet. TooFew and NoFit also name the basis held in the evaluation.
    if (v.Kind != ElementVerdictKind::NotSet)
        basis = v.Acceptance.Basis == VerdictBasis::Readings ? QStringLiteral("readings")
                                                             : QStringLiteral("quantile");
    o.insert(QStringLiteral("basis"), basis);
    QJsonArray tables;
    for (const CommentBox t : of.Readings.Tables)
        tables.append(TableKey(t));
    o.insert(QStringLiteral("tables"), tables);
    QJsonArray excluded;
    // The reason is read without a check, so this relies on ExcludedReadings returning only
    // readings that have one.
    for (const SurveyReading *r : ExcludedReadings(of.Readings))
        excluded.append(QJsonObject{{QStringLiteral("table"), TableKey(r->Table)},
                                    {QStringLiteral("number"), qint64(r->Record)},
                                    {QStringLiteral("cover"), Number(r->Cover)},
                                    {QStringLiteral("reason"), *r->Excluded}});
    o.insert(QStringLiteral("excluded"), qint64(excluded.size()));
    o.insert(QStringLiteral("excluded_readings"), excluded);
    return o;
}

// Prints the sample statistics first, then the requirement, the counts against it and the
// evaluation, and at the end the tables and the excluded readings.
void PrintStatsText(const StatsOf &of)
{
    const ElementVerdict &v = of.Verdict;
    const std::uint8_t lang = LangIndex.load();
    const QString dp = DecimalPoint();
    const ElementRequirement &r = v.Requirement;
    // Takes the share as a fraction: 3 readings with a part of 0.125 give "3 (12.5 %)". The last
    // percent sign has no digit after it, so arg leaves it alone.
    auto share = [&](std::size_t n, double part) {
        return QStringLiteral("%1 (%2 %)").arg(n).arg(StatsNumberText(part * 100.0, 1, dp));
    };
    std::vector<StatsLine> lines = SampleStatsLines(v.Stats, lang, dp);
    const QString notSet = StatsText::NotSet.Text(lang);
    // "Not set" marks a limit that is missing, the dash a count that has no meaning without that
    // limit.
    const QString dash = StatsText::Dash.Text(lang);
    lines.push_back({StatsText::CMin.Text(lang), r.CMin ? ValueText(*r.CMin) : notSet});
    lines.push_back({CliText::CNomBand.Text(lang), HasBand(r) ? BandText(r) : notSet});
    lines.push_back({CliText::Distribution.Text(lang), FitName(r.Fit, lang)});
    lines.push_back({StatsText::BelowMin.Text(lang),
                     r.CMin ? share(v.Acceptance.BelowMin, v.Acceptance.BelowMinShare) : dash});
    lines.push_back(
        {CliText::OutsideBand.Text(lang), HasBand(r) ? share(v.OutsideBand, v.OutsideBandShare) : dash});
    // A requirement from a file that the program would refuse is judged as it stands, and said so.
    if (const auto fault = CheckRequirement(r))
        lines.push_back({StatsText::RequirementFaulty.Text(lang), fault->Text(lang)});
    lines.push_back({StatsText::Evaluation.Text(lang), AcceptanceCalculationText(v, lang, dp)});
    for (const StatsLine &line : lines)
        PrintOut(QStringLiteral("%1: %2").arg(line.Label, line.Value));
    PrintOut(SurveyTablesText(of.Readings, lang));
    const std::vector<const SurveyReading *> excluded = ExcludedReadings(of.Readings);
    PrintOut(ElementText::ExcludedTip.Text(lang) + QString::number(excluded.size()));
    for (const SurveyReading *r : excluded)
        PrintOut(QStringLiteral("  ") + CliText::ExcludedReading.Text(lang).arg(
                                            r->Number, StatsNumberText(r->Cover, 1, dp), *r->Excluded));
}

} // namespace

int RunElementList(const QString &path, OutputFormat format)
{
    ProjectRead project;
    if (!project.Open(path))
        return ExitFailed;
    const ProjectElements &elements = project.Elements;
    // Rows of each element by table, and those of them left out of the evaluation.
    std::map<int, std::array<int, 3>> counts, excluded;
    // The position in this array is also the index into the counts: 0 for H, 1 for D, 2 for Scan.
    // Both outputs read n[0] to n[2] by that meaning, so a change of order has to be made in all
    // of them.
    const TableKind tables[] = {TableKind::H, TableKind::D, TableKind::Scan};
    for (std::size_t t = 0; t < std::size(tables); ++t) {
        std::vector<TableRow> rows;
        TableRowsOf(project.View, tables[t], LangIndex.load(), rows);
        // Rows that belong to no element are skipped and appear in no count.
        for (const TableRow &row : rows)
            if (const QString key = RecordCommentKeyOf(row.Record);
                const Element *e = elements.ElementOf(BoxOf(tables[t]), key)) {
                // The map creates an array of zeros on first access. The same holds for the
                // lookups below, so an element without rows shows 0 for each table.
                ++counts[e->Id][t];
                // Excluded rows stay in the total: 12 rows in H with 2 of them excluded give
                // counts 12 and excluded 2, not 10 and 2.
                if (elements.ExclusionOf(BoxOf(tables[t]), key))
                    ++excluded[e->Id][t];
            }
    }
    const std::uint8_t lang = LangIndex.load();
    if (format == OutputFormat::Json) {
        QJsonArray list;
        for (const Element &e : elements.List) {
            // The limits shown are those that apply to the element, whether its own or the
            // project's; own_requirement tells which.
            const ElementRequirement r = EffectiveRequirement(e, project.Acceptance);
            const std::array<int, 3> n = counts[e.Id];
            const std::array<int, 3> x = excluded[e.Id];
            list.append(QJsonObject{
                {QStringLiteral("name"), e.Name},
                {QStringLiteral("kind"), ElementKindKey(e.Kind)},
                {QStringLiteral("location"), e.Location},
                {QStringLiteral("c_min"), Number(r.CMin)},
                {QStringLiteral("c_nom"), Number(r.CNom)},
                {QStringLiteral("dev_minus"), Number(r.DevMinus)},
                {QStringLiteral("dev_plus"), Number(r.DevPlus)},
                {QStringLiteral("fit"), FitKey(r.Fit)},
                {QStringLiteral("own_requirement"), e.Requirement.has_value()},
                {QStringLiteral("counts"), QJsonObject{{QStringLiteral("h"), n[0]},
                                                       {QStringLiteral("d"), n[1]},
                                                       {QStringLiteral("scan"), n[2]}}},
                {QStringLiteral("excluded"), QJsonObject{{QStringLiteral("h"), x[0]},
                                                         {QStringLiteral("d"), x[1]},
                                                         {QStringLiteral("scan"), x[2]}}},
                {QStringLiteral("grid"), e.Grid ? QJsonValue(GridValueText(*e.Grid)) : QJsonValue()},
            });
        }
        return PrintJson(QJsonDocument(list)) ? ExitOk : ExitFailed;
    }
    // Only the text output needs this line; JSON shows the same case as an empty array.
    if (elements.List.empty())
        PrintOut(CliText::NoElements.Text(lang));
    for (const Element &e : elements.List) {
        QString line = QStringLiteral("%1 (%2)").arg(e.Name, ElementKindName(e.Kind).Text(lang));
        if (!e.Location.isEmpty())
            line += QStringLiteral("; %1: %2").arg(CliText::Location.Text(lang), e.Location);
        const std::array<int, 3> n = counts[e.Id];
        // The three texts fill %1 to %3 in one call, and the counts then take %4 to %6 in turn.
        line += QStringLiteral("; %1: %2; %3: H %4, D %5, Scan %6")
                    .arg((e.Requirement ? CliText::OwnRequirement : CliText::ProjectRequirement).Text(lang),
                         RequirementText(EffectiveRequirement(e, project.Acceptance), lang),
                         CliText::Rows.Text(lang))
                    .arg(n[0])
                    .arg(n[1])
                    .arg(n[2]);
        PrintOut(line);
    }
    return ExitOk;
}

int RunElementAdd(const QString &path, const QString &name, const ElementOptions &options)
{
    return ChangeProjectElements(
        path, [&](ProjectForChange &project, ProjectElements &elements) -> std::optional<QString> {
            Element e;
            // Set before Apply, so a name among the options would replace it.
            e.Name = name;
            // A new element has no requirement yet, so limits given in part are completed from the
            // project's settings, read here from the open project.
            Apply(e, options, ReadAcceptance(project.Store().CommentPath()));
            int id = 0;
            if (const auto refusal = AddElement(elements, e, &id)) {
                PrintError(refusal->Text());
                return std::nullopt;
            }
            // Looked up by the new id rather than taken from the argument, so the message shows
            // the name as it is stored.
            return CliText::Added.Text().arg(elements.Find(id)->Name);
        });
}

int RunElementSet(const QString &path, const QString &name, const ElementOptions &options)
{
    return ChangeProjectElements(
        path, [&](ProjectForChange &project, ProjectElements &elements) -> std::optional<QString> {
            const Element *found = FindOrSay(elements, name);
            if (!found)
                return std::nullopt;
            // The changes are made on a copy that keeps its Id, by which the stored element is
            // found again below. ChangeElement can then refuse the result as a whole.
            Element e = *found;
            Apply(e, options, ReadAcceptance(project.Store().CommentPath()));
            if (const auto refusal = ChangeElement(elements, e)) {
                PrintError(refusal->Text());
                return std::nullopt;
            }
            // After a rename this is the new name, as stored.
            return CliText::Changed.Text().arg(elements.Find(e.Id)->Name);
        });
}

int RunElementRemove(const QString &path, const QString &name)
{
    return ChangeProjectElements(
        path, [&](ProjectForChange &, ProjectElements &elements) -> std::optional<QString> {
            const Element *found = FindOrSay(elements, name);
            if (!found)
                return std::nullopt;
            // Copied first, because found refers to the element that the next call removes.
            const QString removed = found->Name;
            RemoveElement(elements, found->Id);
            return CliText::Removed.Text().arg(removed);
        });
}

int RunElementAssign(const QString &path, const std::optional<QString> &name, const RowPick &rows)
{
    return ChangeProjectElements(
        path, [&](ProjectForChange &project, ProjectElements &elements) -> std::optional<QString> {
            // No name is a valid request and means taking the rows away from their elements; a
            // name that is not found is an error. The next test tells the two apart.
            const Element *element = name ? FindOrSay(elements, *name) : nullptr;
            if (name && !element)
                return std::nullopt;
            const QString elementName = element ? element->Name : QString();
            const std::optional<std::vector<QString>> keys = PickedKeys(project.Store(), path, rows);
            if (!keys)
                return std::nullopt;
            // Id 0 stands for no element.
            AssignRecords(elements, BoxOf(rows.Table), *keys, element ? element->Id : 0);
            const QString table = TableName(rows.Table);
            // The element's name goes in last, so that a percent sign with a digit in it cannot be
            // taken for a place still to be filled. The count is that of the rows picked,
            // including any that already belonged to the element.
            return name ? CliText::Assigned.Text().arg(table).arg(keys->size()).arg(elementName)
                        : CliText::Unassigned.Text().arg(table).arg(keys->size());
        });
}

int RunExclude(const QString &path, const RowPick &rows, const std::optional<QString> &reason)
{
    // Checked before the project is opened, so a refused reason costs nothing. Without a reason
    // the command does the opposite and takes the rows back into the evaluation.
    if (reason)
        if (const auto refusal = CheckExclusionReason(*reason)) {
            PrintError(refusal->Text());
            return ExitFailed;
        }
    return ChangeProjectElements(
        path, [&](ProjectForChange &project, ProjectElements &elements) -> std::optional<QString> {
            const std::optional<std::vector<QString>> keys = PickedKeys(project.Store(), path, rows);
            if (!keys)
                return std::nullopt;
            // An empty reason lifts the exclusion, so one call serves both directions.
            for (const QString &key : *keys)
                SetExcluded(elements, BoxOf(rows.Table), key, reason);
            // Counts the rows picked, also those that already were in the requested state.
            return (reason ? CliText::Excluded : CliText::Included)
                .Text()
                .arg(TableName(rows.Table))
                .arg(keys->size());
        });
}

int RunStats(const StatsRequest &request)
{
    ProjectRead project;
    if (!project.Open(request.Path))
        return ExitFailed;
    const ProjectElements &elements = project.Elements;
    const QString dp = DecimalPoint();

    // Every evaluation gathers its readings as the survey report does (SurveyElementsOf): an
    // element's from tables H and D pooled, or from the one table asked for; a whole table's as
    // the readings of no element, its exclusions kept.
    const bool wholeTable = request.Of == StatsRequest::Scope::Table;
    // Stays null unless a single element was asked for; the filter in the loop below depends on
    // that.
    const Element *only = nullptr;
    if (request.Of == StatsRequest::Scope::Element && !(only = FindOrSay(elements, request.Element)))
        return ExitFailed;
    // A copy, because a whole table is evaluated with an empty element list so that its readings
    // all come out under Id 0. Clearing only the list leaves the exclusions in place.
    ProjectElements grouping = elements;
    if (wholeTable)
        grouping.List.clear();
    // Without a table both are read and pooled; with one, the other stays empty.
    const bool withH = !request.Table || *request.Table == TableKind::H;
    const bool withD = !request.Table || *request.Table == TableKind::D;
    const TableRows h = withH ? project.Rows(TableKind::H) : TableRows(TableKind::H);
    const TableRows d = withD ? project.Rows(TableKind::D) : TableRows(TableKind::D);
    std::vector<StatsOf> evaluated;
    // A whole table keeps only the entry with Id 0; otherwise that entry is dropped, and for a
    // single element so are the others. With elements 1 and 2 and only pointing to 2, entries 0
    // and 1 are skipped.
    for (SurveyElement &e :
         SurveyElementsOf(grouping, project.Acceptance, h, d, project.Comments.Path(), dp, nullptr)) {
        // The readings without element are no element of the list.
        if (wholeTable ? e.Id != 0 : e.Id == 0 || (only && e.Id != only->Id))
            continue;
        // Names only the table asked for, so the output does not mention one that was not read.
        if (request.Table)
            e.Tables = {BoxOf(*request.Table)};
        // The verdict and the name have to be taken before e is moved into the entry.
        ElementVerdict verdict = SurveyVerdict(e);
        QString name = e.Name;
        evaluated.push_back({std::move(name), std::move(e), std::move(verdict)});
    }
    // Adds an entry without readings under the project's requirement, so that an empty table still
    // prints a full result and front() below has something to return.
    if (wholeTable && evaluated.empty()) { // a table without readings
        SurveyElement none{0, {}, ElementKind::Other, {}, RequirementOf(project.Acceptance), {}, {}, {}};
        // A request for a whole table must name the table, as it is read here without a check.
        none.Tables = {BoxOf(*request.Table)};
        ElementVerdict verdict = SurveyVerdict(none);
        evaluated.push_back({QString(), std::move(none), std::move(verdict)});
    }

    if (request.Format == OutputFormat::Json) {
        // A single element or table is written as one object, while a request for all elements
        // gives an array even if it holds just one.
        if (request.Of != StatsRequest::Scope::Elements)
            return PrintJson(QJsonDocument(StatsJson(evaluated.front()))) ? ExitOk : ExitFailed;
        QJsonArray list;
        for (const StatsOf &of : evaluated) {
            QJsonObject o = StatsJson(of);
            o.insert(QStringLiteral("element"), of.Name);
            list.append(o);
        }
        return PrintJson(QJsonDocument(list)) ? ExitOk : ExitFailed;
    }
    const std::uint8_t lang = LangIndex.load();
    if (request.Of == StatsRequest::Scope::Elements && evaluated.empty())
        PrintOut(CliText::NoElements.Text(lang));
    for (std::size_t i = 0; i < evaluated.size(); ++i) {
        // An empty line between evaluations, none before the first or after the last.
        if (i > 0)
            PrintOut(QString());
        if (request.Of != StatsRequest::Scope::Table)
            PrintOut(QStringLiteral("%1: %2").arg(ElementText::ColumnHeader.Text(lang), evaluated[i].Name));
        PrintStatsText(evaluated[i]);
    }
    return ExitOk;
}

// ---- grid and map

int RunGrid(const QString &path, const QString &name, const ElementGrid &grid)
{
    return ChangeProjectElements(
        path, [&](ProjectForChange &, ProjectElements &elements) -> std::optional<QString> {
            const Element *found = FindOrSay(elements, name);
            if (!found)
                return std::nullopt;
            Element e = *found;
            // Replaces any earlier grid as a whole; nothing of the old one is merged in.
            e.Grid = grid;
            if (const auto refusal = ChangeElement(elements, e)) {
                PrintError(refusal->Text());
                return std::nullopt;
            }
            // The name, rows and columns fill %1 to %3 one by one, then the five texts fill %4 to
            // %8 in a single call.
            return CliText::GridSet.Text().arg(e.Name).arg(grid.Rows).arg(grid.Cols).arg(
                ValueText(grid.Dx), ValueText(grid.Dy), GridOriginKey(grid.Origin), GridPathKey(grid.Path),
                GridAlongKey(grid.Along));
        });
}

int RunMap(const QString &path, const QString &name, const QString &out, MapOutput output)
{
    ProjectRead project;
    if (!project.Open(path))
        return ExitFailed;
    // Refers to an element of project.Elements, which is not changed here, so the pointer stays
    // usable to the end of the function.
    const Element *e = FindOrSay(project.Elements, name);
    if (!e)
        return ExitFailed;
    // The grid defines the cells of the map, so without one there is nothing to draw and no output
    // is written.
    if (!e->Grid) {
        PrintError(QStringLiteral("%1: %2").arg(e->Name, MapText::NoGrid.Text()));
        return ExitFailed;
    }
    // The map is built from table H alone; rows of D and Scan do not enter it.
    const std::vector<ArchiveRecord> records = project.Records(TableKind::H);
    MapFigureInput input;
    input.Map = FillCoverMap(*e->Grid, ElementMapReadings(project.Elements, e->Id, records));
    input.Requirement = EffectiveRequirement(*e, project.Acceptance);
    input.Element = e->Name;
    input.Lang = LangIndex.load();
    // Only a warning: the map is still written and the command can still succeed.
    if (input.Map.Extra > 0)
        PrintError(
            QStringLiteral("%1: %2: %3")
                .arg(e->Name, CliText::Warning.Text(), MapText::ExtraReadings.Text().arg(input.Map.Extra)));
    // Stays false unless one of the writers reports success, so an output kind without a case
    // would end as a failure.
    bool written = false;
    QString reason;
    switch (output) {
    case MapOutput::Csv:
        written = WriteOutput(out, CoverMapCsv(input.Map).toUtf8(), &reason);
        break;
    case MapOutput::Png:
        // PNG and SVG take their size from the same function, so both formats show the map with
        // the same dimensions.
        written = SaveCoverMapPng(input, CoverMapImageSize(input.Map), out, &reason);
        break;
    case MapOutput::Svg:
        written = SaveCoverMapSvg(input, CoverMapImageSize(input.Map), out, &reason);
        break;
    }
    if (!written) {
        // A writer may fail without giving a reason; the general message then stands in for it.
        PrintError(reason.isEmpty() ? QStringLiteral("%1: %2").arg(out, CliText::MapNotWritten.Text())
                                    : OutputText::CannotWrite.Text().arg(out, reason));
        return ExitFailed;
    }
    return ExitOk;
}
