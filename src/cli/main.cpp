// zarnex-cli: the project files and the instrument from a terminal.

#include "CliElements.h"
#include "CliOutput.h"
#include "CliProject.h"
#include "CliRead.h"
#include "CliReport.h"
#include "Version.h"
#include "app/TextPair.h"
#include "tables/TableCsv.h"
#include "tables/TableFill.h"
#include "tables/TableRows.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocale>
#include <QMap>
#include <QStringList>

#include <cmath>
#include <optional>
#include <vector>

namespace
{

const char *const Usage = R"(Usage: zarnex-cli COMMAND FILE.expl [OPTIONS]

Commands:
  info FILE.expl       counts of H and D results and scans, date range, file format
                       version, description, and whether every record passes its checksum
  check FILE.expl      exit status 1 when the program would refuse the file or leave records
                       out (failed checksums, scan points numbered 0); warnings, with exit
                       status 0, for faults it shows as they stand (an unknown format version,
                       records numbered 0 or 0xFFFFFFFF, impossible dates, covers that are no
                       number); each kind of fault is one line with its count
  export FILE.expl --table h|d|scan --format csv [--out FILE]
                       the table as CSV, as the program exports it (standard output
                       without --out)
  read FILE.expl [--wait SECONDS] [--quiet]
                       reads the results that are new on the instrument into the project
                       (created when the file does not exist) and saves it; waits at most
                       SECONDS (default 60, 0 for ever) for the instrument
  element list FILE.expl [--format text|json]
                       the elements, each with the requirement that applies to it (its own
                       or the project's) and its rows in the tables H, D and Scan; json: an
                       array of objects with name, kind, location, c_min, c_nom, dev_minus,
                       dev_plus, fit (normal or lognormal), own_requirement and counts
                       (h, d, scan)
  element add FILE.expl NAME [--kind slab|wall|column|beam|other] [--location TEXT]
              [--cmin MM] [--cnom MM] [--dev-minus MM] [--dev-plus MM]
              [--fit normal|lognormal]
                       adds an element; with any of the requirement's options it gets a
                       requirement of its own, the project's for what is not given
  element set FILE.expl NAME [the options of add] [--name NEW]
                       changes what is given and nothing else (--name renames)
  element remove FILE.expl NAME
                       removes the element; its rows are left without element
  element assign FILE.expl NAME|--none --table h|d|scan
                 (--numbers LIST | --from TIME --to TIME)
                       puts rows into the element, or with --none into none: the rows of
                       the numbers in LIST, such as 3,5,10-20 (numbers as the table's No
                       column shows them; every row of such a number), or those measured
                       from --from to --to, both included, each TIME as
                       "dd.mm.yy hh:mm:ss"
  exclude FILE.expl --table h|d|scan (--numbers LIST | --from TIME --to TIME)
          (--reason TEXT | --include)
                       leaves the rows out of the statistics and verdicts with the reason,
                       or with --include takes them back in
  report FILE.expl --out FILE.pdf [--lang ru|en] [--element NAME] [--readings]
                       the survey report as a PDF/A file: the survey's details, the summary
                       of the elements with their verdicts, each element's statistics, charts
                       and acceptance calculation, with --readings its readings too; with
                       --element that element only. The company block comes from the
                       program's settings. Needs no display.
  stats FILE.expl --table h|d [--element NAME | --elements] [--format text|json]
                       statistics and verdict of the readings that count (excluded rows are
                       left out): those of the whole table against the project's required
                       cover, those of one element against the requirement that applies
                       to it, or with --elements those of each element in the list's order;
                       json: an object with n, min, max, mean, sd, cv (sd / mean), median,
                       q05_empirical, q10_empirical, q05_normal, q10_normal,
                       q05_lognormal, q10_lognormal, c_min, c_nom, dev_minus, dev_plus,
                       below_c_min and outside_band (numbers of readings), verdict (met,
                       not_met, too_few or not_set) and margin_mm (the fitted 5 % quantile
                       minus c_min); values unrounded, null where there is none. Readings
                       at or below 0 mm leave a log-normal fit impossible: verdict not_met,
                       margin_mm null and "verdict_reason": "lognormal_fit_impossible".
                       With --elements an array of such objects, each with "element"

The commands that change a project (read, element add, set, remove and assign, exclude)
refuse a project that another copy of the program has open, and save it whole or not at all.

Options:
  -h, --help           this text
  -V, --version        the version

Exit status: 0 success, 1 failure, 2 wrong command line, 130 interrupted.
Environment: ZARNEX_LIBUSB names the USB library to load (for example the simulated
instrument); LANG chooses Russian or English for the program's own messages.
)";

// An option as it is spelled on the command line.
QString Spelled(const QString &optionName)
{
    return (optionName.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + optionName;
}

int UsageError(const QString &message)
{
    PrintError(message);
    PrintError(QStringLiteral("try 'zarnex-cli --help'"));
    return ExitUsage;
}

QString DateText(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Opens the project for reading; says why on standard error when it cannot.
bool OpenOrSay(ProjectFileView &view, const QString &path)
{
    QString error;
    if (view.Open(path, &error))
        return true;
    PrintError(error);
    return false;
}

int RunInfo(const QString &path)
{
    ProjectFileView view;
    if (!OpenOrSay(view, path))
        return ExitFailed;
    const ProjectFacts f = FactsOf(view);
    QString error;
    const std::optional<QString> description = DescriptionOf(view, &error);
    if (!description) {
        PrintError(QStringLiteral("%1: the description cannot be read: %2").arg(path, error));
        return ExitFailed;
    }
    PrintOut(QStringLiteral("file: %1").arg(path));
    PrintOut(QStringLiteral("format version: %1").arg(f.Version));
    PrintOut(QStringLiteral("H results: %1").arg(f.H.Count));
    PrintOut(QStringLiteral("D results: %1").arg(f.D.Count));
    PrintOut(QStringLiteral("scans: %1 (%2 points)").arg(f.Scans).arg(f.Scan.Count));
    if (f.First)
        PrintOut(QStringLiteral("dates: %1 to %2").arg(DateText(*f.First), DateText(*f.Last)));
    else
        PrintOut(QStringLiteral("dates: none"));
    QString text = *description;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    PrintOut(QStringLiteral("description: %1").arg(text));
    if (f.BadCrc() == 0)
        PrintOut(QStringLiteral("checksums: all %1 records pass").arg(f.Records()));
    else
        PrintOut(QStringLiteral("checksums: %1 of %2 records fail (H %3, D %4, scan points %5)")
                     .arg(f.BadCrc())
                     .arg(f.Records())
                     .arg(f.H.BadCrc)
                     .arg(f.D.BadCrc)
                     .arg(f.Scan.BadCrc));
    return ExitOk;
}

// Faults that make the program leave data out are errors (exit status 1); what it shows as it
// stands is a warning. Each kind is one line with its count.
int RunCheck(const QString &path)
{
    ProjectFileView view;
    if (!OpenOrSay(view, path))
        return ExitFailed;
    const ProjectFacts f = FactsOf(view);
    int errors = 0;
    int warnings = 0;
    const auto error = [&](const QString &text) {
        PrintError(QStringLiteral("%1: %2").arg(path, text));
        ++errors;
    };
    const auto warning = [&](const QString &text) {
        PrintError(QStringLiteral("%1: warning: %2").arg(path, text));
        ++warnings;
    };
    if (f.BadCrc() != 0)
        error(QStringLiteral("%1 records fail their checksum (H %2, D %3, scan points %4); the tables leave "
                             "them out")
                  .arg(f.BadCrc())
                  .arg(f.H.BadCrc)
                  .arg(f.D.BadCrc)
                  .arg(f.Scan.BadCrc));
    if (f.Scan.Numbered0 != 0)
        error(QStringLiteral("scan points numbered 0, in no scan and left out of the scan table: %1")
                  .arg(f.Scan.Numbered0));
    if (!f.KnownVersion)
        warning(QStringLiteral("file format version \"%1\", not the one this program knows (1.00)")
                    .arg(f.Version));
    const auto count = [&](const QString &what, std::uint32_t h, std::uint32_t d, std::uint32_t scan) {
        if (h + d + scan != 0)
            warning(QStringLiteral("%1: %2 (H %3, D %4, scan points %5)")
                        .arg(what)
                        .arg(h + d + scan)
                        .arg(h)
                        .arg(d)
                        .arg(scan));
    };
    // Scan points numbered 0 are an error of their own above.
    count(QStringLiteral("records numbered 0 or 0xFFFFFFFF, numbers the instrument never gives"),
          f.H.Numbered0 + f.H.NumberedMax, f.D.Numbered0 + f.D.NumberedMax, f.Scan.NumberedMax);
    count(QStringLiteral("records with an impossible date or time"), f.H.BadTime, f.D.BadTime,
          f.Scan.BadTime);
    count(QStringLiteral("records whose cover is not a number or is infinite"), f.H.BadCover, f.D.BadCover,
          f.Scan.BadCover);
    if (errors != 0)
        return ExitFailed;
    const QString records = QString::number(f.Records());
    if (warnings != 0)
        PrintOut(QStringLiteral("%1: usable; warnings: %2 (%3 records)")
                     .arg(path, QString::number(warnings), records));
    else
        PrintOut(QStringLiteral("%1: sound (%2 records)").arg(path, records));
    return ExitOk;
}

int RunExport(const QString &path, TableKind kind, const QString &out)
{
    ProjectFileView view;
    if (!OpenOrSay(view, path))
        return ExitFailed;
    const std::uint8_t lang = LangIndex.load();
    std::vector<TableRow> rows;
    const FillResult fill = TableRowsOf(view, kind, lang, rows);
    if (fill.Skipped != 0)
        PrintError(QStringLiteral(
                       "%1: %2 records fail their checksum and are left out, as the table leaves them out")
                       .arg(path)
                       .arg(fill.Skipped));
    TableRows table(kind);
    table.Append(rows);
    // The element of each row, when the project has elements.
    CommentPartFile comments;
    QString error;
    if (!comments.Create(view, &error)) {
        PrintError(QStringLiteral("%1: %2").arg(path, error));
        return ExitFailed;
    }
    const ProjectElements elements = ReadElements(comments.Path());
    const QByteArray csv = TableCsv(table, lang, CsvFormatOf(QLocale()), {}, &elements);
    if (!WriteOutput(out, csv, &error)) {
        PrintError(QStringLiteral("%1: cannot write: %2")
                       .arg(out == QLatin1String("-") ? QStringLiteral("standard output") : out, error));
        return ExitFailed;
    }
    return ExitOk;
}

// One command's options, parsed by a QCommandLineParser of its own; its positional arguments are
// counted here.
class CommandLine
{
public:
    struct Valued {
        const char *Name;
        const char *ValueName;
    };

    CommandLine(QString command, const std::vector<Valued> &valued, std::initializer_list<const char *> flags)
        : command_(std::move(command))
    {
        parser_.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
        for (const Valued &v : valued) {
            parser_.addOption(
                QCommandLineOption(QString::fromLatin1(v.Name), {}, QString::fromLatin1(v.ValueName)));
            valued_ << QStringLiteral("--") + QString::fromLatin1(v.Name);
        }
        for (const char *flag : flags)
            parser_.addOption(QCommandLineOption(QString::fromLatin1(flag)));
    }

    // Parses the command's arguments (those after its name): the positional ones it needs (each
    // described for the message when it is missing) and at most `optional` more. Returns the exit
    // status when the command ends here: 0 after the usage for --help, 2 after a usage error.
    std::optional<int> Parse(const QStringList &args, std::initializer_list<const char *> needs,
                             int optional = 0)
    {
        if (!parser_.parse(QStringList{QCoreApplication::applicationFilePath()} + args)) {
            const QStringList unknown = parser_.unknownOptionNames();
            if (!unknown.isEmpty())
                return UsageError(QStringLiteral("unexpected argument '%1'").arg(Spelled(unknown[0])));
            if (!args.isEmpty() && valued_.contains(args.last()))
                return UsageError(QStringLiteral("%1 needs a value").arg(args.last()));
            return UsageError(parser_.errorText());
        }
        if (parser_.isSet(QStringLiteral("help"))) {
            PrintOut(QString::fromUtf8(Usage).trimmed());
            return ExitOk;
        }
        const QStringList positional = parser_.positionalArguments();
        if (positional.size() < qsizetype(needs.size()))
            return UsageError(QStringLiteral("%1 needs %2")
                                  .arg(command_, QString::fromLatin1(needs.begin()[positional.size()])));
        if (positional.size() > qsizetype(needs.size()) + optional)
            return UsageError(QStringLiteral("unexpected argument '%1'")
                                  .arg(positional[qsizetype(needs.size()) + optional]));
        return std::nullopt;
    }

    bool IsSet(const char *name) const { return parser_.isSet(QString::fromLatin1(name)); }
    QString Value(const char *name) const { return parser_.value(QString::fromLatin1(name)); }
    std::optional<QString> Given(const char *name) const
    {
        return IsSet(name) ? std::optional<QString>(Value(name)) : std::nullopt;
    }
    QString Positional(qsizetype i) const { return parser_.positionalArguments().value(i); }
    qsizetype PositionalCount() const { return parser_.positionalArguments().size(); }

private:
    QString command_;
    QCommandLineParser parser_;
    QStringList valued_;
};

// ---- Values of options; each says what is wrong with one and gives no value then.

std::optional<TableKind> TableOf(const CommandLine &cl, bool scan)
{
    const QString allowed = scan ? QStringLiteral("h, d or scan") : QStringLiteral("h or d");
    const QString table = cl.Value("table");
    if (table.isEmpty()) {
        UsageError(QStringLiteral("--table is needed (%1)").arg(allowed));
        return std::nullopt;
    }
    const QMap<QString, TableKind> tables{{QStringLiteral("h"), TableKind::H},
                                          {QStringLiteral("d"), TableKind::D},
                                          {QStringLiteral("scan"), TableKind::Scan}};
    const auto it = tables.constFind(table.toLower());
    if (it == tables.cend() || (!scan && *it == TableKind::Scan)) {
        UsageError(QStringLiteral("unknown table '%1' (%2)").arg(table, allowed));
        return std::nullopt;
    }
    return *it;
}

std::optional<OutputFormat> FormatOf(const CommandLine &cl)
{
    const QString format = cl.Value("format").toLower();
    if (format.isEmpty() || format == QLatin1String("text"))
        return OutputFormat::Text;
    if (format == QLatin1String("json"))
        return OutputFormat::Json;
    UsageError(QStringLiteral("unknown format '%1' (text or json)").arg(cl.Value("format")));
    return std::nullopt;
}

// The rows of --numbers, or of --from and --to.
std::optional<RowPick> RowsOf(const CommandLine &cl)
{
    RowPick pick;
    const std::optional<TableKind> table = TableOf(cl, true);
    if (!table)
        return std::nullopt;
    pick.Table = *table;
    const bool byTime = cl.IsSet("from") || cl.IsSet("to");
    if (cl.IsSet("numbers") == byTime) {
        UsageError(byTime ? QStringLiteral("--numbers and --from/--to exclude each other")
                          : QStringLiteral("--numbers LIST, or --from and --to, are needed"));
        return std::nullopt;
    }
    if (!byTime) {
        if (const auto refusal = ParseNumberList(cl.Value("numbers"), pick.Numbers)) {
            UsageError(QStringLiteral("--numbers: ") + refusal->Text());
            return std::nullopt;
        }
        return pick;
    }
    for (const auto &[name, time] : {std::pair{"from", &pick.From}, std::pair{"to", &pick.To}}) {
        const std::optional<QDateTime> given = ParseRecordTime(cl.Value(name));
        if (!given) {
            UsageError(QStringLiteral("--%1 needs a date and time as \"dd.mm.yy hh:mm:ss\"")
                           .arg(QLatin1String(name)));
            return std::nullopt;
        }
        *time = *given;
    }
    if (pick.From > pick.To) {
        UsageError(QStringLiteral("--from lies after --to"));
        return std::nullopt;
    }
    return pick;
}

// The options of element add and element set (with --name when renames); false after a usage error.
bool ElementOptionsOf(const CommandLine &cl, bool renames, ElementOptions &o)
{
    if (cl.IsSet("kind")) {
        o.Kind = ElementKindFromKey(cl.Value("kind"));
        if (!o.Kind) {
            UsageError(QStringLiteral("unknown kind '%1' (slab, wall, column, beam or other)")
                           .arg(cl.Value("kind")));
            return false;
        }
    }
    o.Location = cl.Given("location");
    for (const auto &[name, value] :
         {std::pair{"cmin", &o.CMin}, std::pair{"cnom", &o.CNom}, std::pair{"dev-minus", &o.DevMinus},
          std::pair{"dev-plus", &o.DevPlus}}) {
        if (!cl.IsSet(name))
            continue;
        bool ok = false;
        const double v = cl.Value(name).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok || !std::isfinite(v)) {
            UsageError(QStringLiteral("--%1 needs a number of millimetres").arg(QLatin1String(name)));
            return false;
        }
        *value = v;
    }
    if (cl.IsSet("fit")) {
        const QString fit = cl.Value("fit").toLower();
        if (fit != QLatin1String("normal") && fit != QLatin1String("lognormal")) {
            UsageError(QStringLiteral("unknown fit '%1' (normal or lognormal)").arg(cl.Value("fit")));
            return false;
        }
        o.Fit = fit == QLatin1String("normal") ? FitKind::Normal : FitKind::LogNormal;
    }
    if (renames)
        o.Name = cl.Given("name");
    return true;
}

// ---- The commands

int Info(const QString &command, const QStringList &args)
{
    CommandLine cl(command, {}, {});
    if (const auto end = cl.Parse(args, {"a project file"}))
        return *end;
    return command == QLatin1String("info") ? RunInfo(cl.Positional(0)) : RunCheck(cl.Positional(0));
}

int Export(const QStringList &args)
{
    CommandLine cl(QStringLiteral("export"), {{"table", "h|d|scan"}, {"format", "csv"}, {"out", "FILE"}}, {});
    if (const auto end = cl.Parse(args, {"a project file"}))
        return *end;
    const std::optional<TableKind> table = TableOf(cl, true);
    if (!table)
        return ExitUsage;
    const QString format = cl.Given("format").value_or(QStringLiteral("csv"));
    if (format.toLower() != QLatin1String("csv"))
        return UsageError(QStringLiteral("unknown format '%1' (csv)").arg(format));
    const QString out = cl.Given("out").value_or(QStringLiteral("-"));
    if (out.isEmpty())
        return UsageError(QStringLiteral("--out needs a file name"));
    return RunExport(cl.Positional(0), *table, out);
}

int Read(const QStringList &args)
{
    CommandLine cl(QStringLiteral("read"), {{"wait", "SECONDS"}}, {"quiet"});
    if (const auto end = cl.Parse(args, {"a project file"}))
        return *end;
    ReadOptions read;
    read.projectPath = cl.Positional(0);
    read.quiet = cl.IsSet("quiet");
    if (cl.IsSet("wait")) {
        bool ok = false;
        read.waitSeconds = cl.Value("wait").toInt(&ok);
        if (!ok || read.waitSeconds < 0)
            return UsageError(QStringLiteral("--wait needs a number of seconds"));
    }
    return RunRead(read);
}

int ElementCommand(const QStringList &args)
{
    const QString sub = args.value(0);
    const QString command = QStringLiteral("element ") + sub;
    const QStringList rest = args.mid(1);
    if (sub == QLatin1String("list")) {
        CommandLine cl(command, {{"format", "text|json"}}, {});
        if (const auto end = cl.Parse(rest, {"a project file"}))
            return *end;
        const std::optional<OutputFormat> format = FormatOf(cl);
        return format ? RunElementList(cl.Positional(0), *format) : ExitUsage;
    }
    if (sub == QLatin1String("add") || sub == QLatin1String("set")) {
        const bool add = sub == QLatin1String("add");
        std::vector<CommandLine::Valued> valued{{"kind", "KIND"}, {"location", "TEXT"}, {"cmin", "MM"},
                                                {"cnom", "MM"},   {"dev-minus", "MM"},  {"dev-plus", "MM"},
                                                {"fit", "FIT"}};
        if (!add)
            valued.push_back({"name", "NEW"});
        CommandLine cl(command, valued, {});
        if (const auto end = cl.Parse(rest, {"a project file", "an element name"}))
            return *end;
        ElementOptions options;
        if (!ElementOptionsOf(cl, !add, options))
            return ExitUsage;
        if (add)
            return RunElementAdd(cl.Positional(0), cl.Positional(1), options);
        if (!options.Name && !options.Kind && !options.Location && !options.ChangesRequirement())
            return UsageError(QStringLiteral("element set needs something to change"));
        return RunElementSet(cl.Positional(0), cl.Positional(1), options);
    }
    if (sub == QLatin1String("remove")) {
        CommandLine cl(command, {}, {});
        if (const auto end = cl.Parse(rest, {"a project file", "an element name"}))
            return *end;
        return RunElementRemove(cl.Positional(0), cl.Positional(1));
    }
    if (sub == QLatin1String("assign")) {
        CommandLine cl(command,
                       {{"table", "h|d|scan"}, {"numbers", "LIST"}, {"from", "TIME"}, {"to", "TIME"}},
                       {"none"});
        if (const auto end = cl.Parse(rest, {"a project file"}, 1))
            return *end;
        const bool named = cl.PositionalCount() > 1;
        if (named == cl.IsSet("none"))
            return UsageError(named ? QStringLiteral("an element name and --none exclude each other")
                                    : QStringLiteral("element assign needs an element name or --none"));
        const std::optional<RowPick> rows = RowsOf(cl);
        if (!rows)
            return ExitUsage;
        return RunElementAssign(cl.Positional(0),
                                named ? std::optional<QString>(cl.Positional(1)) : std::nullopt, *rows);
    }
    if (sub == QLatin1String("-h") || sub == QLatin1String("--help")) {
        PrintOut(QString::fromUtf8(Usage).trimmed());
        return ExitOk;
    }
    if (sub.isEmpty())
        return UsageError(QStringLiteral("element needs a sub-command (list, add, set, remove or assign)"));
    return UsageError(QStringLiteral("unknown element command '%1'").arg(sub));
}

int Exclude(const QStringList &args)
{
    CommandLine cl(
        QStringLiteral("exclude"),
        {{"table", "h|d|scan"}, {"numbers", "LIST"}, {"from", "TIME"}, {"to", "TIME"}, {"reason", "TEXT"}},
        {"include"});
    if (const auto end = cl.Parse(args, {"a project file"}))
        return *end;
    const std::optional<QString> reason = cl.Given("reason");
    if (reason.has_value() == cl.IsSet("include"))
        return UsageError(reason ? QStringLiteral("--reason and --include exclude each other")
                                 : QStringLiteral("exclude needs --reason TEXT or --include"));
    if (reason && reason->simplified().isEmpty())
        return UsageError(QStringLiteral("--reason needs a text"));
    const std::optional<RowPick> rows = RowsOf(cl);
    if (!rows)
        return ExitUsage;
    return RunExclude(cl.Positional(0), *rows, reason);
}

int Stats(const QStringList &args)
{
    CommandLine cl(QStringLiteral("stats"), {{"table", "h|d"}, {"element", "NAME"}, {"format", "text|json"}},
                   {"elements"});
    if (const auto end = cl.Parse(args, {"a project file"}))
        return *end;
    StatsRequest request;
    request.Path = cl.Positional(0);
    const std::optional<TableKind> table = TableOf(cl, false);
    if (!table)
        return ExitUsage;
    request.Table = *table;
    if (cl.IsSet("element") && cl.IsSet("elements"))
        return UsageError(QStringLiteral("--element and --elements exclude each other"));
    if (cl.IsSet("element")) {
        request.Of = StatsRequest::Scope::Element;
        request.Element = cl.Value("element");
    } else if (cl.IsSet("elements")) {
        request.Of = StatsRequest::Scope::Elements;
    }
    const std::optional<OutputFormat> format = FormatOf(cl);
    if (!format)
        return ExitUsage;
    request.Format = *format;
    return RunStats(request);
}

int Report(const QStringList &args)
{
    CommandLine cl(QStringLiteral("report"), {{"out", "FILE"}, {"lang", "ru|en"}, {"element", "NAME"}},
                   {"readings"});
    if (const auto end = cl.Parse(args, {"a project file"}))
        return *end;
    SurveyReportRequest request;
    request.Path = cl.Positional(0);
    request.Out = cl.Value("out");
    if (request.Out.isEmpty())
        return UsageError(QStringLiteral("report needs --out FILE.pdf"));
    const QString lang =
        cl.Given("lang").value_or(LangIndex == LangRus ? QStringLiteral("ru") : QStringLiteral("en"));
    if (lang != QLatin1String("ru") && lang != QLatin1String("en"))
        return UsageError(QStringLiteral("unknown language '%1' (ru or en)").arg(lang));
    request.Lang = lang == QLatin1String("ru") ? LangRus : LangEng;
    request.Element = cl.Value("element");
    request.WithReadings = cl.IsSet("readings");
    return RunReport(request);
}

} // namespace

int main(int argc, char *argv[])
{
    const std::unique_ptr<QCoreApplication> app = MakeCliApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ZARNEX"));
    QCoreApplication::setOrganizationName(QStringLiteral("ZARNEX"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZARNEX_VERSION_STRING));
    // Messages of the program's own code follow the user's language.
    LangIndex = QLocale().language() == QLocale::Russian ? LangRus : LangEng;

    // The options before the command are the program's; everything from the command on is the
    // command's, parsed by a parser of its own.
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("V"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    if (!parser.parse(QCoreApplication::arguments())) {
        const QStringList unknown = parser.unknownOptionNames();
        return UsageError(unknown.isEmpty()
                              ? parser.errorText()
                              : QStringLiteral("unknown command '%1'").arg(Spelled(unknown[0])));
    }
    if (parser.isSet(help)) {
        PrintOut(QString::fromUtf8(Usage).trimmed());
        return ExitOk;
    }
    if (parser.isSet(version)) {
        PrintOut(QStringLiteral("zarnex-cli %1").arg(QStringLiteral(ZARNEX_VERSION_STRING)));
        return ExitOk;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return UsageError(QStringLiteral("no command given"));
    const QString command = positional[0];
    const QStringList args = positional.mid(1);
    if (command == QLatin1String("info") || command == QLatin1String("check"))
        return Info(command, args);
    if (command == QLatin1String("export"))
        return Export(args);
    if (command == QLatin1String("read"))
        return Read(args);
    if (command == QLatin1String("element"))
        return ElementCommand(args);
    if (command == QLatin1String("exclude"))
        return Exclude(args);
    if (command == QLatin1String("stats"))
        return Stats(args);
    if (command == QLatin1String("report"))
        return Report(args);
    return UsageError(QStringLiteral("unknown command '%1'").arg(command));
}
