// zarnex-cli: the project files and the instrument from a terminal.

#include "CliOutput.h"
#include "CliProject.h"
#include "CliRead.h"
#include "Version.h"
#include "app/TextPair.h"
#include "tables/TableCsv.h"
#include "tables/TableFill.h"
#include "tables/TableRows.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMap>
#include <QStringList>

#include <optional>
#include <span>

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

Options:
  -h, --help           this text
  -V, --version        the version

Exit status: 0 success, 1 failure, 2 wrong command line, 130 interrupted.
Environment: ZARNEX_LIBUSB names the USB library to load (for example the simulated
instrument); LANG chooses Russian or English for the program's own messages.
)";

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
    if (f.First.isValid())
        PrintOut(QStringLiteral("dates: %1 to %2").arg(DateText(f.First), DateText(f.Last)));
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
    FillResult fill;
    if (kind == TableKind::Scan) {
        const std::span<const std::uint8_t> scan = view.Archive(RecordKind::Scan);
        fill = ScanRows(scan, BuildScanIndex(scan.data(), scan.size()), lang, rows);
    } else {
        fill = ArchiveRows(view.Archive(kind == TableKind::H ? RecordKind::H : RecordKind::D), lang, rows);
    }
    if (fill.Skipped != 0)
        PrintError(QStringLiteral(
                       "%1: %2 records fail their checksum and are left out, as the table leaves them out")
                       .arg(path)
                       .arg(fill.Skipped));
    TableRows table(kind);
    table.Append(rows);
    const QByteArray csv = TableCsv(table, lang, CsvFormatOf(QLocale()));
    QString error;
    if (!WriteOutput(out, csv, &error)) {
        PrintError(QStringLiteral("%1: cannot write: %2")
                       .arg(out == QLatin1String("-") ? QStringLiteral("standard output") : out, error));
        return ExitFailed;
    }
    return ExitOk;
}

// Options of the form --name VALUE after the file; false with *error on anything else.
bool TakeOptions(const QStringList &args, const QStringList &valued, const QStringList &flags,
                 QMap<QString, QString> &values, QString *error)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (flags.contains(a)) {
            values.insert(a, QStringLiteral("1"));
        } else if (valued.contains(a)) {
            if (i + 1 >= args.size()) {
                *error = QStringLiteral("%1 needs a value").arg(a);
                return false;
            }
            values.insert(a, args[++i]);
        } else {
            *error = QStringLiteral("unexpected argument '%1'").arg(a);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ZARNEX"));
    QCoreApplication::setOrganizationName(QStringLiteral("ZARNEX"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZARNEX_VERSION_STRING));
    // Messages of the program's own code follow the user's language.
    LangIndex = QLocale().language() == QLocale::Russian ? LangRus : LangEng;

    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return UsageError(QStringLiteral("no command given"));
    const QString command = args[0];
    if (command == QLatin1String("-h") || command == QLatin1String("--help")) {
        PrintOut(QString::fromUtf8(Usage).trimmed());
        return ExitOk;
    }
    if (command == QLatin1String("-V") || command == QLatin1String("--version")) {
        PrintOut(QStringLiteral("zarnex-cli %1").arg(QStringLiteral(ZARNEX_VERSION_STRING)));
        return ExitOk;
    }
    const QStringList known{QStringLiteral("info"), QStringLiteral("check"), QStringLiteral("export"),
                            QStringLiteral("read")};
    if (!known.contains(command))
        return UsageError(QStringLiteral("unknown command '%1'").arg(command));
    if (args.size() < 2 || args[1].startsWith(QLatin1Char('-')))
        return UsageError(QStringLiteral("%1 needs a project file").arg(command));
    const QString file = args[1];
    const QStringList rest = args.mid(2);
    QMap<QString, QString> options;
    QString error;

    if (command == QLatin1String("info") || command == QLatin1String("check")) {
        if (!rest.isEmpty())
            return UsageError(QStringLiteral("unexpected argument '%1'").arg(rest[0]));
        return command == QLatin1String("info") ? RunInfo(file) : RunCheck(file);
    }
    if (command == QLatin1String("read")) {
        if (!TakeOptions(rest, {QStringLiteral("--wait")}, {QStringLiteral("--quiet")}, options, &error))
            return UsageError(error);
        ReadOptions read;
        read.projectPath = file;
        read.quiet = options.contains(QStringLiteral("--quiet"));
        if (options.contains(QStringLiteral("--wait"))) {
            bool ok = false;
            read.waitSeconds = options.value(QStringLiteral("--wait")).toInt(&ok);
            if (!ok || read.waitSeconds < 0)
                return UsageError(QStringLiteral("--wait needs a number of seconds"));
        }
        return RunRead(read);
    }
    // export
    if (!TakeOptions(rest, {QStringLiteral("--table"), QStringLiteral("--format"), QStringLiteral("--out")},
                     {}, options, &error))
        return UsageError(error);
    const QString table = options.value(QStringLiteral("--table"));
    if (table.isEmpty())
        return UsageError(QStringLiteral("--table is needed (h, d or scan)"));
    const QMap<QString, TableKind> tables{{QStringLiteral("h"), TableKind::H},
                                          {QStringLiteral("d"), TableKind::D},
                                          {QStringLiteral("scan"), TableKind::Scan}};
    if (!tables.contains(table.toLower()))
        return UsageError(QStringLiteral("unknown table '%1' (h, d or scan)").arg(table));
    const QString format = options.value(QStringLiteral("--format"), QStringLiteral("csv"));
    if (format.toLower() != QLatin1String("csv"))
        return UsageError(QStringLiteral("unknown format '%1' (csv)").arg(format));
    const QString out = options.value(QStringLiteral("--out"), QStringLiteral("-"));
    if (out.isEmpty())
        return UsageError(QStringLiteral("--out needs a file name"));
    return RunExport(file, tables.value(table.toLower()), out);
}
