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

namespace
{

const char *const Usage = R"(Usage: zarnex-cli COMMAND FILE.expl [OPTIONS]

Commands:
  info FILE.expl       counts of H and D results and scans, date range, file format
                       version, description, and whether every record passes its checksum
  check FILE.expl      exit status 0 when the file is sound; otherwise a message and 1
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
bool OpenOrSay(ProjectReader &reader, const QString &path)
{
    QString error;
    if (reader.Open(path, &error))
        return true;
    PrintError(error);
    return false;
}

int RunInfo(const QString &path)
{
    ProjectReader reader;
    if (!OpenOrSay(reader, path))
        return ExitFailed;
    const ProjectFacts f = FactsOf(reader.Store());
    PrintOut(QStringLiteral("file: %1").arg(path));
    PrintOut(QStringLiteral("format version: %1").arg(f.Version));
    PrintOut(QStringLiteral("H results: %1").arg(f.CountH));
    PrintOut(QStringLiteral("D results: %1").arg(f.CountD));
    PrintOut(QStringLiteral("scans: %1 (%2 points)").arg(f.Scans).arg(f.ScanRecords));
    if (f.First.isValid())
        PrintOut(QStringLiteral("dates: %1 to %2").arg(DateText(f.First), DateText(f.Last)));
    else
        PrintOut(QStringLiteral("dates: none"));
    QString description = f.Description;
    description.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    PrintOut(QStringLiteral("description: %1").arg(description));
    const std::uint32_t total = f.CountH + f.CountD + f.ScanRecords;
    if (f.Bad() == 0 && f.ShortFiles == 0)
        PrintOut(QStringLiteral("checksums: all %1 records pass").arg(total));
    else
        PrintOut(QStringLiteral("checksums: %1 of %2 records fail (H %3, D %4, scan points %5)")
                     .arg(f.Bad())
                     .arg(total)
                     .arg(f.BadH)
                     .arg(f.BadD)
                     .arg(f.BadScan));
    return ExitOk;
}

int RunCheck(const QString &path)
{
    ProjectReader reader;
    if (!OpenOrSay(reader, path))
        return ExitFailed;
    const ProjectFacts f = FactsOf(reader.Store());
    if (f.ShortFiles != 0) {
        PrintError(QStringLiteral("%1: the project's data could not be read whole").arg(path));
        return ExitFailed;
    }
    if (f.Bad() != 0) {
        PrintError(QStringLiteral("%1: %2 records fail their checksum (H %3, D %4, scan points %5)")
                       .arg(path)
                       .arg(f.Bad())
                       .arg(f.BadH)
                       .arg(f.BadD)
                       .arg(f.BadScan));
        return ExitFailed;
    }
    PrintOut(QStringLiteral("%1: sound (%2 records)").arg(path).arg(f.CountH + f.CountD + f.ScanRecords));
    return ExitOk;
}

int RunExport(const QString &path, TableKind kind, const QString &out)
{
    ProjectReader reader;
    if (!OpenOrSay(reader, path))
        return ExitFailed;
    ProjectStore &store = reader.Store();
    const std::uint8_t lang = LangIndex.load();
    std::vector<TableRow> rows;
    const FillResult fill =
        kind == TableKind::Scan
            ? ReadScanRows(store.ArchScanPath(), store.ArchScanIndPath(), lang, rows)
            : ReadArchiveRows(store.ArchivePath(kind == TableKind::H ? RecordKind::H : RecordKind::D), lang,
                              rows);
    if (!fill.Opened) {
        PrintError(QStringLiteral("%1: the table could not be read").arg(path));
        return ExitFailed;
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
    if (!WriteFileAtomically(out, csv, &error)) {
        PrintError(QStringLiteral("%1: cannot write: %2").arg(out, error));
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
