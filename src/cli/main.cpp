// zarnex-cli: the project files and the instrument from a terminal.

#include "CliElements.h"
#include "CliOutput.h"
#include "CliProject.h"
#include "CliRead.h"
#include "CliRecover.h"
#include "CliReport.h"
#include "CliSurvey.h"
#include "Version.h"
#include "app/CodePage.h"
#include "app/Profile.h"
#include "app/TextPair.h"
#include "elements/Elements.h"
#include "maps/ElementGrid.h"
#include "stats/Acceptance.h"
#include "survey/SurveyDetails.h"
#include "tables/Comments.h"
#include "tables/TableCsv.h"
#include "tables/TableFill.h"
#include "tables/TableRows.h"
#include "tables/TableXlsx.h"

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

// Usage hands this out as it stands, without arg(), so a percent sign in it needs no care. An
// option added to a command below has to be described here and in the Russian text as well, since
// neither is built from the parsers' declarations.
const char *const UsageEng = R"(Usage: zarnex-cli COMMAND FILE.expl [OPTIONS]

Commands:
  info FILE.expl       counts of H and D results and scans, date range, file format
                       version, description, and whether every record passes its checksum
  check FILE.expl      exit status 1 when the program would refuse the file or leave records
                       out (failed checksums, scan points numbered 0); warnings, with exit
                       status 0, for faults it shows as they stand (an unknown format version,
                       records numbered 0 or 0xFFFFFFFF, impossible dates, covers that are no
                       number, a required cover with c_min above c_nom minus the deviation);
                       each kind of fault is one line with its count; a line each for an
                       element value edited by hand that cannot be read (section, key,
                       value), a name or reason longer than the program allows (read cut)
                       and element names that differ only in case
  export FILE.expl --table h|d|scan|scan-points [--format csv] [--out FILE]
  export FILE.expl [--table h|d|scan|scan-points] --format xlsx --out FILE
                       the table as CSV or XLSX, as the program exports it, each row with
                       its comment, and when the project has elements or excluded rows
                       with its element and the reason it is excluded for (column
                       Excluded; CSV: standard output without --out); scan-points: a
                       line per point of every scan (scan number, date, time, point, cover,
                       the scan's comment); XLSX without --table: the whole project, a
                       sheet per table, the scan points and the elements' verdicts
  set FILE.expl --description TEXT
                       sets the project's description, as the description box of the
                       program does (at most 510 characters, a line break counting as one;
                       characters a project file cannot hold are left out and named)
  read FILE.expl [--wait SECONDS] [--quiet]
                       reads the results that are new on the instrument into the project
                       (created when the file does not exist) and saves it; waits at most
                       SECONDS (default 60, 0 for ever) for the instrument
  element list FILE.expl [--format text|json]
                       the elements, each with the requirement that applies to it (its own
                       or the project's) and its rows in the tables H, D and Scan; json: an
                       array of objects with name, kind, location, c_min, c_nom, dev_minus,
                       dev_plus, fit (normal or lognormal), own_requirement, counts
                       (h, d, scan), excluded (its rows left out of the evaluation, by
                       table: h, d, scan) and grid (as stored, such as
                       "4,6,500,500,top-left,serpentine,x"; null without grid)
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
  stats FILE.expl --table h|d [--format text|json]
  stats FILE.expl [--table h|d] (--element NAME | --elements) [--format text|json]
                       statistics and verdict of the readings that count (excluded rows are
                       left out): those of the whole table against the project's required
                       cover, those of one element against the requirement that applies
                       to it, or with --elements those of each element in the list's order;
                       an element's readings are those of tables H and D together, as the
                       survey report judges it, or with --table those of that table only;
                       json: an object with n, min, max, mean, sd, cv (sd / mean), median,
                       q05_empirical, q10_empirical, q05_normal, q10_normal,
                       q05_lognormal, q10_lognormal, c_min, c_nom, dev_minus, dev_plus,
                       below_c_min and outside_band (numbers of readings), verdict (met,
                       not_met, too_few or not_set), basis (quantile; or readings: below
                       20 readings one below c_min is not_met, none is too_few; null for
                       not_set) and margin_mm (the fitted 5 % quantile minus c_min; null
                       on readings); values unrounded, null where there is none. Readings
                       at or below 0 mm leave a log-normal fit impossible: verdict not_met,
                       margin_mm null and "verdict_reason": "lognormal_fit_impossible".
                       tables: the tables whose readings are evaluated (["h", "d"]);
                       excluded: the number of readings left out, excluded_readings: an
                       array of objects with table, number, cover and reason.
                       With --elements an array of such objects, each with "element"
  survey FILE.expl [--client T] [--object T] [--location T] [--order T]
         [--from yyyy-mm-dd] [--to yyyy-mm-dd] [--operator T] [--checked-by T]
         [--requirement T] [--remarks T]
                       sets the survey details given and keeps the others (an empty
                       text clears a field, an empty date leaves it to the readings'
                       dates); without options prints them as JSON: client, object,
                       location, order, from, to, operator, checked_by, requirement,
                       remarks and instrument (version and read, the time of the last
                       read from it), null where there is none; dates lie from
                       1900-01-01 to 2100-12-31
  grid FILE.expl NAME --rows R --cols C --dx MM --dy MM
       [--origin top-left|top-right|bottom-left|bottom-right] [--path rows|serpentine]
       [--along x|y]
                       the element was measured on a grid of R rows and C columns, MM
                       apart along x (between columns) and along y (between rows); the
                       first reading lies in the origin's corner of the map (default
                       top-left); along x the readings walk a row of the map before they
                       step to the next, along y a column (default x); serpentine walks
                       every other row (column) back (default rows: all the same way);
                       MM from 1 to 100000
  map FILE.expl NAME --out FILE.png|FILE.svg|FILE.csv
                       the cover map of the element's grid: its H readings in the order
                       they were taken fill the cells along the grid's path; PNG or SVG
                       drawn with legend and axes in metres, or CSV: a line per row of the
                       map from the top down, cells from left to right, an empty field for
                       a cell without cover (not measured, or excluded). Readings beyond
                       the last cell are left out with a warning. Needs no display.
  recover FILE.expl [--apply [--force] | --discard] [--format text|json]
                       the recovery copies of the project: the program keeps its unsaved
                       changes in the per-user data folder (Recovery) after every change,
                       and a copy stays there when the program ends without saving (a
                       crash, a power cut). Lists them (json: an array of objects with file,
                       project, state (ended, running or other_host), host, user, pid,
                       written, since, results_read, comments, other_changes and
                       project_changed_since); --apply writes the newest copy whose program
                       has ended into the project file and removes it, refused when the
                       project file has changed since the copy was made unless --force;
                       --discard removes the copies whose program has ended

The commands that change a project (set, read, element add, set, remove and assign, exclude,
survey, grid) refuse a project that another copy of the program has open, and save it whole or not at all.

Options:
  -h, --help           this text
  -V, --version        the version

Exit status: 0 success, 1 failure, 2 wrong command line, 130 interrupted.
Environment: ZARNEX_LIBUSB names the USB library to load (for example the simulated
instrument); LC_ALL, LC_MESSAGES or LANG (the first one set) chooses Russian or English.
)";

// The counterpart of UsageEng: the same commands in the same order. Command names, option names
// and JSON keys stay in Latin letters because the parsers and the JSON output know them in that
// form alone.
const char *const UsageRus = R"(Вызов: zarnex-cli КОМАНДА ФАЙЛ.expl [ПАРАМЕТРЫ]

Команды:
  info ФАЙЛ.expl       число результатов H и D и сканов, диапазон дат, версия формата
                       файла, описание и верны ли контрольные суммы всех записей
  check ФАЙЛ.expl      код возврата 1, когда программа отказалась бы открыть файл или
                       пропустила бы записи (неверные контрольные суммы, точки сканов с
                       номером 0); предупреждения с кодом 0 о том, что она показывает как
                       есть (неизвестная версия формата, записи с номером 0 или 0xFFFFFFFF,
                       невозможные даты, защитный слой не число, требуемый слой с c_min
                       больше c_nom минус отклонение); каждый вид ошибок - одна строка с
                       их числом; по строке на каждое значение элементов, вписанное вручную
                       и не читаемое (раздел, ключ, значение), на название или причину
                       длиннее допустимого (читаются обрезанными) и на названия элементов,
                       различающиеся только регистром
  export ФАЙЛ.expl --table h|d|scan|scan-points [--format csv] [--out ФАЙЛ]
  export ФАЙЛ.expl [--table h|d|scan|scan-points] --format xlsx --out ФАЙЛ
                       таблица в CSV или XLSX, как её экспортирует программа, каждая
                       строка с комментарием, а если в проекте есть элементы или
                       исключённые строки - с элементом и причиной исключения (столбец
                       Исключено; CSV без --out - на стандартный вывод);
                       scan-points: строка на каждую точку каждого скана (номер скана,
                       дата, время, точка, слой, комментарий скана); XLSX без --table:
                       весь проект, лист на таблицу, точки сканов и оценки элементов
  set ФАЙЛ.expl --description ТЕКСТ
                       задаёт описание проекта, как поле описания в программе (не более
                       510 символов, перевод строки - один символ; символы, которых
                       файл проекта не вмещает, пропускаются и называются)
  read ФАЙЛ.expl [--wait СЕКУНДЫ] [--quiet]
                       считывает новые результаты прибора в проект (создаётся, если файла
                       нет) и сохраняет его; ждёт прибор не более СЕКУНД (по умолчанию 60,
                       0 - без конца)
  element list ФАЙЛ.expl [--format text|json]
                       элементы, у каждого - требование, которое к нему применяется (своё
                       или проекта), и его строки в таблицах H, D и Scan; json: массив
                       объектов с name, kind, location, c_min, c_nom, dev_minus, dev_plus,
                       fit (normal или lognormal), own_requirement, counts (h, d, scan),
                       excluded (его строки, исключённые из оценки, по таблицам: h, d,
                       scan) и grid (как хранится, например
                       "4,6,500,500,top-left,serpentine,x"; null без сетки)
  element add ФАЙЛ.expl ИМЯ [--kind slab|wall|column|beam|other] [--location ТЕКСТ]
              [--cmin ММ] [--cnom ММ] [--dev-minus ММ] [--dev-plus ММ]
              [--fit normal|lognormal]
                       добавляет элемент; с любым из параметров требования он получает
                       своё требование, недостающее берётся из требования проекта
  element set ФАЙЛ.expl ИМЯ [параметры add] [--name НОВОЕ]
                       меняет заданное и ничего больше (--name переименовывает)
  element remove ФАЙЛ.expl ИМЯ
                       удаляет элемент; его строки остаются без элемента
  element assign ФАЙЛ.expl ИМЯ|--none --table h|d|scan
                 (--numbers СПИСОК | --from ВРЕМЯ --to ВРЕМЯ)
                       относит строки к элементу, с --none - ни к какому: строки с номерами
                       из СПИСКА, например 3,5,10-20 (номера как в столбце № таблицы; все
                       строки с таким номером), или измеренные с --from по --to
                       включительно, ВРЕМЯ в виде "дд.мм.гг чч:мм:сс"
  exclude ФАЙЛ.expl --table h|d|scan (--numbers СПИСОК | --from ВРЕМЯ --to ВРЕМЯ)
          (--reason ТЕКСТ | --include)
                       исключает строки из статистики и оценок с указанной причиной или
                       с --include возвращает их
  report ФАЙЛ.expl --out ФАЙЛ.pdf [--lang ru|en] [--element ИМЯ] [--readings]
                       отчет об обследовании в PDF/A: данные обследования, сводка по
                       элементам с оценками, статистика, диаграммы и расчет оценки каждого
                       элемента, с --readings и его показания; с --element - только этот
                       элемент. Блок организации берется из настроек программы. Дисплей
                       не нужен.
  stats ФАЙЛ.expl --table h|d [--format text|json]
  stats ФАЙЛ.expl [--table h|d] (--element ИМЯ | --elements) [--format text|json]
                       статистика и оценка учитываемых показаний (исключённые строки не
                       учитываются): всей таблицы - по требуемому защитному слою проекта,
                       одного элемента - по его требованию, с --elements - каждого
                       элемента по порядку списка; показания элемента - это показания
                       таблиц H и D вместе, как их оценивает отчет об обследовании, или
                       с --table - только этой таблицы; json: объект с n, min, max, mean, sd,
                       cv (sd / mean), median, q05_empirical, q10_empirical, q05_normal,
                       q10_normal, q05_lognormal, q10_lognormal, c_min, c_nom, dev_minus,
                       dev_plus, below_c_min и outside_band (числа показаний), verdict
                       (met, not_met, too_few или not_set), basis (quantile; или readings:
                       при менее 20 показаниях одно ниже c_min дает not_met, ни одного -
                       too_few; null для not_set) и margin_mm (5-процентный квантиль
                       подобранного распределения минус c_min; null при readings); значения не
                       округлены, null, где значения нет. Показания 0 мм и меньше
                       исключают логнормальное распределение: verdict not_met, margin_mm
                       null и "verdict_reason": "lognormal_fit_impossible".
                       tables: таблицы, показания которых оценены (["h", "d"]);
                       excluded: число исключённых показаний, excluded_readings: массив
                       объектов с table, number, cover и reason.
                       С --elements - массив таких объектов, у каждого есть "element"
  survey ФАЙЛ.expl [--client Т] [--object Т] [--location Т] [--order Т]
         [--from гггг-мм-дд] [--to гггг-мм-дд] [--operator Т] [--checked-by Т]
         [--requirement Т] [--remarks Т]
                       задает указанные данные обследования и сохраняет остальные (пустой
                       текст очищает поле, пустая дата возвращает даты показаний); без
                       параметров выводит их в JSON: client, object, location, order, from,
                       to, operator, checked_by, requirement, remarks и instrument (version
                       и read - время последнего считывания), null, где значения нет;
                       даты - с 1900-01-01 по 2100-12-31
  grid ФАЙЛ.expl ИМЯ --rows R --cols C --dx ММ --dy ММ
       [--origin top-left|top-right|bottom-left|bottom-right] [--path rows|serpentine]
       [--along x|y]
                       элемент измерен по сетке из R рядов и C столбцов с шагом ММ по x
                       (между столбцами) и по y (между рядами); первое показание лежит в
                       углу карты origin (по умолчанию top-left); вдоль x показания идут
                       по ряду карты, затем переходят к следующему, вдоль y - по столбцу
                       (по умолчанию x); serpentine - каждый второй ряд (столбец) в
                       обратную сторону (по умолчанию rows - все в одну сторону);
                       ММ - от 1 до 100000
  map ФАЙЛ.expl ИМЯ --out ФАЙЛ.png|ФАЙЛ.svg|ФАЙЛ.csv
                       карта защитного слоя по сетке элемента: его показания H в порядке
                       измерения заполняют ячейки по пути сетки; PNG или SVG - рисунок с
                       легендой и осями в метрах, CSV - строка на ряд карты сверху вниз,
                       ячейки слева направо, пустое поле для ячейки без слоя (не измерена
                       или исключена). Показания сверх последней ячейки не входят в карту,
                       о них предупреждается. Дисплей не нужен.
  recover ФАЙЛ.expl [--apply [--force] | --discard] [--format text|json]
                       копии проекта для восстановления: программа хранит несохранённые
                       изменения в папке данных пользователя (Recovery) после каждого
                       изменения, и копия остаётся там, если программа завершилась без
                       сохранения (сбой, отключение питания). Выводит их (json: массив
                       объектов с file, project, state (ended, running или other_host),
                       host, user, pid, written, since, results_read, comments,
                       other_changes и project_changed_since); --apply записывает в файл
                       проекта самую новую копию завершившейся программы и удаляет её,
                       отказывает, если файл проекта изменён после создания копии, без
                       --force; --discard удаляет копии завершившихся программ

Команды, которые меняют проект (set, read, element add, set, remove и assign, exclude,
survey, grid), не трогают проект, открытый в другой копии программы, и сохраняют его целиком или никак.

Параметры:
  -h, --help           этот текст
  -V, --version        версия

Код возврата: 0 успех, 1 ошибка, 2 неверная командная строка, 130 прервано.
Окружение: ZARNEX_LIBUSB - загружаемая библиотека USB (например, имитатор прибора);
LC_ALL, LC_MESSAGES или LANG (первая заданная) выбирает русский или английский язык.
)";

// The usage in the language of the messages.
QString Usage()
{
    // The language is looked up at the call, so LangIndex has to be set first, as main does. The
    // literals are UTF-8, and trimming drops the line break that ends them.
    return QString::fromUtf8(LangIndex.load() == LangRus ? UsageRus : UsageEng).trimmed();
}

namespace MainText
{
// The second line of a usage error; UsageError prints it after the message proper.
inline constexpr TextPair TryHelp{"подсказка: 'zarnex-cli --help'", "try 'zarnex-cli --help'"};
inline constexpr TextPair NoCommand{"команда не задана", "no command given"};
// Also used for an unknown option before the command, which is then shown with its dashes.
inline constexpr TextPair UnknownCommand{"неизвестная команда '%1'", "unknown command '%1'"};
inline constexpr TextPair UnexpectedArgument{"лишний аргумент '%1'", "unexpected argument '%1'"};
inline constexpr TextPair NeedsValue{"%1: нужно значение", "%1 needs a value"};
// %1 is the command and %2 what it lacks: a positional argument such as AnElementName, or an
// option such as --rows for the grid.
inline constexpr TextPair Needs{"%1: нужно указать %2", "%1 needs %2"};
inline constexpr TextPair AProjectFile{"файл проекта", "a project file"};
inline constexpr TextPair AnElementName{"имя элемента", "an element name"};

inline constexpr TextPair DescriptionUnreadable{"%1: описание не читается: %2",
                                                "%1: the description cannot be read: %2"};
inline constexpr TextPair InfoFile{"файл: %1", "file: %1"};
inline constexpr TextPair InfoVersion{"версия формата: %1", "format version: %1"};
inline constexpr TextPair InfoH{"результаты H: %1", "H results: %1"};
inline constexpr TextPair InfoD{"результаты D: %1", "D results: %1"};
// The scans are counted apart from their points, as one scan is stored as many point records.
inline constexpr TextPair InfoScans{"сканы: %1 (точек: %2)", "scans: %1 (%2 points)"};
inline constexpr TextPair InfoDates{"даты: с %1 по %2", "dates: %1 to %2"};
inline constexpr TextPair InfoNoDates{"даты: нет", "dates: none"};
inline constexpr TextPair InfoDescription{"описание: %1", "description: %1"};
inline constexpr TextPair InfoAllPass{"контрольные суммы: все %1 записей верны",
                                      "checksums: all %1 records pass"};
// The arguments are filled in this order: failed records, all records, then the failed ones of H,
// D and the scan points. Both languages have to use the same numbers for the same values.
inline constexpr TextPair InfoSomeFail{
    "контрольные суммы: неверны у %1 из %2 записей (H %3, D %4, точки сканов %5)",
    "checksums: %1 of %2 records fail (H %3, D %4, scan points %5)"};

// %1 is the file. RunExport uses this frame too, for its warning about cut cells.
inline constexpr TextPair CheckWarning{"%1: предупреждение: %2", "%1: warning: %2"};
inline constexpr TextPair CheckBadCrc{
    "у %1 записей неверна контрольная сумма (H %2, D %3, точки сканов %4); таблицы их не показывают",
    "%1 records fail their checksum (H %2, D %3, scan points %4); the tables leave them out"};
inline constexpr TextPair CheckScanNumbered0{
    "точки сканов с номером 0 не входят ни в один скан и не показаны в таблице сканов: %1",
    "scan points numbered 0, in no scan and left out of the scan table: %1"};
inline constexpr TextPair CheckVersion{"версия формата файла \"%1\", а программа знает версию 1.00",
                                       "file format version \"%1\", not the one this program knows (1.00)"};
// %1 is one of the three descriptions below, %2 the total of the three counts that follow it in
// brackets.
inline constexpr TextPair CheckCount{"%1: %2 (H %3, D %4, точки сканов %5)",
                                     "%1: %2 (H %3, D %4, scan points %5)"};
inline constexpr TextPair CheckNumbers{
    "записи с номером 0 или 0xFFFFFFFF, каких прибор не даёт",
    "records numbered 0 or 0xFFFFFFFF, numbers the instrument never gives"};
inline constexpr TextPair CheckTimes{"записи с невозможной датой или временем",
                                     "records with an impossible date or time"};
inline constexpr TextPair CheckCovers{"записи, у которых защитный слой не число или бесконечен",
                                      "records whose cover is not a number or is infinite"};
inline constexpr TextPair CheckProjectRequirement{"требуемый слой проекта: %1",
                                                  "the project's required cover: %1"};
inline constexpr TextPair CheckElementRequirement{"требование элемента \"%1\": %2",
                                                  "the requirement of element \"%1\": %2"};
// %1 is the section, %2 the key and %3 the value, laid out as the line stands in the file so that
// it can be searched for there.
inline constexpr TextPair CheckUnreadable{"[%1] %2=%3: значение не читается, программа его пропускает",
                                          "[%1] %2=%3: the value cannot be read; the program passes it over"};
inline constexpr TextPair CheckNameCut{
    "элемент \"%1\": название длиннее %2 символов, прочитано обрезанным",
    "element \"%1\": the name is longer than %2 characters and is read cut"};
inline constexpr TextPair CheckReasonCut{"[%1] %2: причина длиннее %3 символов, прочитана обрезанной",
                                         "[%1] %2: the reason is longer than %3 characters and is read cut"};
inline constexpr TextPair CheckDuplicateName{
    "названия элементов различаются только регистром: \"%1\" и \"%2\"",
    "element names differ only in case: \"%1\" and \"%2\""};
// %2 is the length found and %3 the limit, which depends on the field.
inline constexpr TextPair CheckSurveyField{
    "поле данных обследования %1: %2 символов, длиннее %3, прочитано обрезанным",
    "the survey field %1: %2 characters, longer than %3, is read cut"};
inline constexpr TextPair CheckSurveyDate{"дата обследования %1=\"%2\" не используется: %3",
                                          "the survey date %1=\"%2\" is not used: %3"};
// Printed in place of CheckSound when there were warnings but no errors; the exit status is 0 for
// both.
inline constexpr TextPair CheckUsable{"%1: годен; предупреждений: %2 (записей: %3)",
                                      "%1: usable; warnings: %2 (%3 records)"};
inline constexpr TextPair CheckSound{"%1: исправен (записей: %2)", "%1: sound (%2 records)"};

// %1 cells, %2 the characters a cell holds, %3 sheet, %4 row, %5 column of the first.
inline constexpr TextPair ExportCellsCut{
    "текст ячеек длиннее %2 символов обрезан до них, в конце \"…\": %1 (первая: лист \"%3\", строка %4, "
    "столбец %5)",
    "%1 cell(s) longer than %2 characters cut to them, \"…\" at the end (the first: sheet \"%3\", row %4, "
    "column %5)"};
inline constexpr TextPair ExportSkipped{
    "%1: у %2 записей неверна контрольная сумма, они пропущены, как и в таблице",
    "%1: %2 records fail their checksum and are left out, as the table leaves them out"};

// These lists go into %1 of TableNeeded and %2 of UnknownTable, so each command names exactly the
// tables it takes.
inline constexpr TextPair TablesWithScan{"h, d или scan", "h, d or scan"};
inline constexpr TextPair TablesWithScanPoints{"h, d, scan или scan-points", "h, d, scan or scan-points"};
inline constexpr TextPair TablesWithoutScan{"h или d", "h or d"};
inline constexpr TextPair TableNeeded{"нужен --table (%1)", "--table is needed (%1)"};
inline constexpr TextPair UnknownTable{"неизвестная таблица '%1' (%2)", "unknown table '%1' (%2)"};
inline constexpr TextPair UnknownFormat{"неизвестный формат '%1' (%2)", "unknown format '%1' (%2)"};
inline constexpr TextPair TextOrJson{"text или json", "text or json"};
// Both option names are passed with their dashes, as in OnlyWith below.
inline constexpr TextPair OneOf{"%1 и %2 исключают друг друга", "%1 and %2 exclude each other"};
inline constexpr TextPair OnlyWith{"%1 действует только вместе с %2", "%1 goes only with %2"};
inline constexpr TextPair CsvOrXlsx{"csv или xlsx", "csv or xlsx"};
inline constexpr TextPair NumbersOrTimes{"--numbers и --from/--to исключают друг друга",
                                         "--numbers and --from/--to exclude each other"};
inline constexpr TextPair NumbersOrTimesNeeded{"нужен --numbers СПИСОК или --from и --to",
                                               "--numbers LIST, or --from and --to, are needed"};
// The dashes are part of this text, so %1 takes the bare option name. The same holds for
// MillimetresNeeded and CountNeeded.
inline constexpr TextPair TimeNeeded{"--%1: нужны дата и время в виде \"дд.мм.гг чч:мм:сс\"",
                                     "--%1 needs a date and time as \"dd.mm.yy hh:mm:ss\""};
inline constexpr TextPair FromAfterTo{"--from позже --to", "--from lies after --to"};
inline constexpr TextPair UnknownKind{"неизвестный вид '%1' (slab, wall, column, beam или other)",
                                      "unknown kind '%1' (slab, wall, column, beam or other)"};
inline constexpr TextPair MillimetresNeeded{"--%1: нужно число миллиметров",
                                            "--%1 needs a number of millimetres"};
inline constexpr TextPair UnknownFit{"неизвестное распределение '%1' (normal или lognormal)",
                                     "unknown fit '%1' (normal or lognormal)"};
inline constexpr TextPair OutNeedsName{"--out: нужно имя файла", "--out needs a file name"};
inline constexpr TextPair ReportNeedsOut{"для report нужен --out ФАЙЛ.pdf", "report needs --out FILE.pdf"};
inline constexpr TextPair UnknownOrigin{
    "неизвестный угол '%1' (top-left, top-right, bottom-left или bottom-right)",
    "unknown origin '%1' (top-left, top-right, bottom-left or bottom-right)"};
inline constexpr TextPair UnknownPath{"неизвестный путь '%1' (rows или serpentine)",
                                      "unknown path '%1' (rows or serpentine)"};
inline constexpr TextPair UnknownAlong{"неизвестное направление '%1' (x или y)",
                                       "unknown direction '%1' (x or y)"};
inline constexpr TextPair CountNeeded{"--%1: нужно целое число", "--%1 needs a whole number"};
inline constexpr TextPair MapNeedsOut{"для map нужен --out ФАЙЛ.png, ФАЙЛ.svg или ФАЙЛ.csv",
                                      "map needs --out FILE.png, FILE.svg or FILE.csv"};
inline constexpr TextPair UnknownLanguage{"неизвестный язык '%1' (ru или en)",
                                          "unknown language '%1' (ru or en)"};
inline constexpr TextPair XlsxNeedsOut{"для --format xlsx нужен --out ФАЙЛ",
                                       "--format xlsx needs --out FILE"};
inline constexpr TextPair WaitNeedsSeconds{"--wait: нужно число секунд", "--wait needs a number of seconds"};
// %1 is the command, for element set with its sub-command.
inline constexpr TextPair NothingToChange{"%1: не задано, что изменить", "%1 needs something to change"};
inline constexpr TextPair NameOrNone{"имя элемента и --none исключают друг друга",
                                     "an element name and --none exclude each other"};
inline constexpr TextPair NameOrNoneNeeded{"element assign: нужно имя элемента или --none",
                                           "element assign needs an element name or --none"};
inline constexpr TextPair SubCommandNeeded{"element: нужна команда (list, add, set, remove или assign)",
                                           "element needs a sub-command (list, add, set, remove or assign)"};
inline constexpr TextPair UnknownElementCommand{"неизвестная команда element '%1'",
                                                "unknown element command '%1'"};
inline constexpr TextPair ReasonOrInclude{"--reason и --include исключают друг друга",
                                          "--reason and --include exclude each other"};
inline constexpr TextPair ReasonOrIncludeNeeded{"exclude: нужен --reason ТЕКСТ или --include",
                                                "exclude needs --reason TEXT or --include"};
inline constexpr TextPair ReasonNeedsText{"--reason: нужен текст", "--reason needs a text"};
inline constexpr TextPair ElementOrElements{"--element и --elements исключают друг друга",
                                            "--element and --elements exclude each other"};
// %1 is the limit and %2 the length counted, so the user sees by how much the text has to shrink.
inline constexpr TextPair DescriptionTooLong{"описание длиннее %1 символов (%2)",
                                             "the description is longer than %1 characters (%2)"};
inline constexpr TextPair DescriptionNotWritten{"%1: описание не удалось записать в проект",
                                                "%1: the description could not be written into the project"};
inline constexpr TextPair DescriptionSet{"%1: описание задано", "%1: description set"};
} // namespace MainText

// The language of the messages, looked up as the C library looks up that of its messages: LC_ALL,
// else LC_MESSAGES, else LANG. Russian for a Russian locale, English for any other.
std::uint8_t MessageLanguage()
{
    // The first variable that is not empty decides, even when it is not Russian: with LC_ALL=C and
    // LANG=ru_RU.UTF-8 the messages are English.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // A variable set to an empty text gives an empty array just as an unset one does, and the
        // search goes on with the next name.
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty())
            return value.startsWith("ru") ? LangRus : LangEng;
    }
    // Reached when none of the three variables has a value.
    return LangEng;
}

// An option as it is spelled on the command line.
QString Spelled(const QString &optionName)
{
    // A name of one letter takes one dash and a longer one two: V becomes -V, out becomes --out.
    return (optionName.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + optionName;
}

// Prints the message and the hint and returns the status for a wrong command line, so a command
// can write return UsageError(...). The helpers that give an optional drop the status and return
// no value; their callers then return ExitUsage without printing again.
int UsageError(const QString &message)
{
    PrintError(message);
    PrintError(MainText::TryHelp());
    return ExitUsage;
}

// A fixed format, the same in both languages, so the order of day and month cannot be misread.
QString DateText(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Opens the project for reading; says why on standard error when it cannot.
bool OpenOrSay(ProjectFileView &view, const QString &path)
{
    // The view supplies the reason; a caller gets false after it has been printed and returns
    // ExitFailed without a message of its own.
    QString error;
    if (view.Open(path, &error))
        return true;
    PrintError(error);
    return false;
}

// Gathers the facts and the description before the first line goes out, so a project whose
// description cannot be read yields an error and no half-printed list. Failed checksums are
// reported as a fact and leave the exit status at 0; check is the command that judges them.
int RunInfo(const QString &path)
{
    ProjectFileView view;
    if (!OpenOrSay(view, path))
        return ExitFailed;
    const ProjectFacts f = FactsOf(view);
    QString error;
    // An empty optional means that the description could not be read. A project without
    // description text is a different case: the optional is engaged and the text in it empty.
    const std::optional<QString> description = DescriptionOf(view, &error);
    if (!description) {
        PrintError(MainText::DescriptionUnreadable().arg(path, error));
        return ExitFailed;
    }
    PrintOut(MainText::InfoFile().arg(path));
    PrintOut(MainText::InfoVersion().arg(f.Version));
    PrintOut(MainText::InfoH().arg(f.H.Count));
    PrintOut(MainText::InfoD().arg(f.D.Count));
    // The count of Scan is that of its records, which are points; Scans is the number of scans
    // they form.
    PrintOut(MainText::InfoScans().arg(f.Scans).arg(f.Scan.Count));
    // First stands for both ends here: when it is set, Last is read without a test of its own.
    if (f.First)
        PrintOut(MainText::InfoDates().arg(DateText(*f.First), DateText(*f.Last)));
    else
        PrintOut(MainText::InfoNoDates());
    // Without this step the carriage returns would count as control characters and be printed as
    // escapes; the line feeds alone pass as line breaks.
    QString text = *description;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // The description's line breaks are its own; any other control character is escaped.
    PrintOutLines(MainText::InfoDescription().arg(text));
    // Either one short line for the good case or the failures split by kind of record, so the user
    // sees which table loses rows.
    if (f.BadCrc() == 0)
        PrintOut(MainText::InfoAllPass().arg(f.Records()));
    else
        PrintOut(MainText::InfoSomeFail()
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
    // A file that cannot be opened at all ends the check here, with the same status as one with
    // errors in it.
    ProjectFileView view;
    if (!OpenOrSay(view, path))
        return ExitFailed;
    const ProjectFacts f = FactsOf(view);
    // The two counters decide the end: any error gives exit status 1, while warnings change just
    // the wording of the last line.
    int errors = 0;
    int warnings = 0;
    // Both helpers print to standard error at once and count one fault line, not the records it
    // covers: 12 records with a bad checksum are one error. Standard output gets the closing line
    // alone.
    const auto error = [&](const QString &text) {
        PrintError(QStringLiteral("%1: %2").arg(path, text));
        ++errors;
    };
    const auto warning = [&](const QString &text) {
        PrintError(MainText::CheckWarning().arg(path, text));
        ++warnings;
    };
    // The tables leave such records out, so the data shown would be incomplete; that makes it an
    // error and not a warning.
    if (f.BadCrc() != 0)
        error(MainText::CheckBadCrc().arg(f.BadCrc()).arg(f.H.BadCrc).arg(f.D.BadCrc).arg(f.Scan.BadCrc));
    // Number 0 is an error for scan points, which then belong to no scan, but a warning for H and
    // D, whose rows are still shown.
    if (f.Scan.Numbered0 != 0)
        error(MainText::CheckScanNumbered0().arg(f.Scan.Numbered0));
    if (!f.KnownVersion)
        warning(MainText::CheckVersion().arg(f.Version));
    // Adds up the three kinds and stays silent when there is nothing to tell. With h = 2, d = 0
    // and scan = 1 the line ends in 3 (H 2, D 0, scan points 1).
    const auto count = [&](const QString &what, std::uint32_t h, std::uint32_t d, std::uint32_t scan) {
        if (h + d + scan != 0)
            warning(MainText::CheckCount().arg(what).arg(h + d + scan).arg(h).arg(d).arg(scan));
    };
    // Scan points numbered 0 are an error of their own above.
    count(MainText::CheckNumbers(), f.H.Numbered0 + f.H.NumberedMax, f.D.Numbered0 + f.D.NumberedMax,
          f.Scan.NumberedMax);
    // From here on the records are shown as they stand, so an impossible time costs no row and
    // remains a warning.
    count(MainText::CheckTimes(), f.H.BadTime, f.D.BadTime, f.Scan.BadTime);
    count(MainText::CheckCovers(), f.H.BadCover, f.D.BadCover, f.Scan.BadCover);
    // Requirements that the dialogs would refuse (c_min above c_nom − Δc_minus, say) are judged
    // as they stand: a warning each.
    CommentPartFile comments;
    if (comments.Create(view, nullptr)) {
        // Taken once for the whole block, so that the texts RequirementFaults makes are in one
        // language.
        const std::uint8_t lang = LangIndex.load();
        const QString commentPath = comments.Path();
        // ReadElements returns what it could read and lists here what it passed over or cut; the
        // faults do not stop it.
        std::vector<ElementReadFault> readFaults;
        const ProjectElements elements = ReadElements(commentPath, &readFaults);
        // What the reader passed over or cut in a file edited by hand; a value is shown in part.
        const auto shown = [](const QString &value) {
            // Cut at 80 characters with an ellipsis behind them: a value of 100 characters is
            // shown as its first 80 and the mark, one of exactly 80 in full. A damaged line in the
            // file thus cannot flood the terminal.
            constexpr int Shown = 80;
            return value.size() > Shown ? value.left(Shown) + QStringLiteral("…") : value;
        };
        // Inside this loop f is the fault and hides the project's facts of the same name; the
        // facts are needed again after the block.
        for (const ElementReadFault &f : readFaults) {
            // Each kind fills its own members of the fault: Section, Key and Value for an
            // unreadable line, Element for a cut name, Section and Key for a cut reason, Value and
            // Element for two like names. There is no default branch, so a kind added later is
            // passed over until it gets a case here.
            switch (f.What) {
            case ElementReadFault::Kind::Unreadable:
                // The three texts go into one arg() call, which replaces them in a single pass; a
                // percent sign followed by a digit in a value is then not taken for a placeholder.
                warning(MainText::CheckUnreadable().arg(f.Section, shown(f.Key), shown(f.Value)));
                break;
            case ElementReadFault::Kind::NameCut:
                // The second argument is the limit, not the length of the name that was found.
                warning(MainText::CheckNameCut().arg(f.Element).arg(ElementNameMaxLength));
                break;
            case ElementReadFault::Kind::ReasonCut:
                warning(
                    MainText::CheckReasonCut().arg(f.Section, shown(f.Key)).arg(ExclusionReasonMaxLength));
                break;
            case ElementReadFault::Kind::DuplicateName:
                // The two names that differ only in case, both printed so that the user can find
                // each of them in the file.
                warning(MainText::CheckDuplicateName().arg(f.Value, f.Element));
                break;
            }
        }
        // The project's own requirement carries the element id 0 and has no name to show; every
        // other fault names its element. The project's requirement is read from the same file as
        // the elements.
        for (const RequirementFault &fault : RequirementFaults(elements, ReadAcceptance(commentPath), lang))
            warning(fault.ElementId == 0
                        ? MainText::CheckProjectRequirement().arg(fault.Text)
                        : MainText::CheckElementRequirement().arg(fault.ElementName, fault.Text));
        // Stored values the program passes over: a survey date out of range (a grid CheckGrid
        // refuses is told above, with every value the element reader cannot read).
        for (const auto &[key, value] : UnusedSurveyDates(commentPath))
            warning(MainText::CheckSurveyDate().arg(key, value, SurveyText::DateOutOfRange()));
        // The length is the one found in the file. Requirement and Remarks are held to the long
        // limit and the other fields to the short one, so the limit printed is picked by the key.
        for (const auto &[key, length] : OverlongSurveyFields(commentPath))
            warning(MainText::CheckSurveyField().arg(key).arg(length).arg(
                key == QLatin1String("Requirement") || key == QLatin1String("Remarks") ? LongFieldLength
                                                                                       : ShortFieldLength));
    }
    // With an error the command ends without a line on standard output: the reasons are already on
    // standard error. The warnings have been printed by then as well, as no fault cuts the check
    // short.
    if (errors != 0)
        return ExitFailed;
    // Made a text so that path and numbers fit into one arg() call; a path with %2 in its name
    // then stays as it is.
    const QString records = QString::number(f.Records());
    if (warnings != 0)
        PrintOut(MainText::CheckUsable().arg(path, QString::number(warnings), records));
    else
        PrintOut(MainText::CheckSound().arg(path, records));
    return ExitOk;
}

// What export writes: one table, the scan points, or (neither) the whole project.
struct ExportWhat {
    // Without a value, and with ScanPoints false, the whole project is meant. That holds for a
    // workbook; a CSV holds one table and needs one of the two members set.
    std::optional<TableKind> Table;
    bool ScanPoints = false;
};

// Reads the rows through the view and the comments and elements from the comment part, joins them
// and writes a CSV or a workbook. For a CSV, what must name a table or the scan points, because
// the table is taken from it without a test; Export sees to that before the call. An out of "-"
// stands for standard output.
int RunExport(const QString &path, const ExportWhat &what, bool xlsx, const QString &out)
{
    ProjectFileView view;
    if (!OpenOrSay(view, path))
        return ExitFailed;
    // Loaded once so that rows, headings and sheet names of one export share a language.
    const std::uint8_t lang = LangIndex.load();
    // The comments and the elements of the rows.
    CommentPartFile commentFile;
    QString error;
    // The export stops here rather than write rows stripped of their comments, elements and
    // exclusions.
    if (!commentFile.Create(view, &error)) {
        PrintError(QStringLiteral("%1: %2").arg(path, error));
        return ExitFailed;
    }
    // One set of elements serves all the sheets, which hold pointers to it; it therefore has to
    // live until the workbook is written.
    const ProjectElements elements = ReadElements(commentFile.Path());
    // Fills the rows of one table. Records left out for their checksum are told on standard error,
    // so they do not mix with a CSV on standard output, and do not make the export fail.
    const auto rowsOf = [&](TableKind kind) {
        std::vector<TableRow> rows;
        const FillResult fill = TableRowsOf(view, kind, lang, rows);
        if (fill.Skipped != 0)
            PrintError(MainText::ExportSkipped().arg(path).arg(fill.Skipped));
        TableRows table(kind);
        table.Append(rows);
        return table;
    };
    // Picks the comment box that belongs to the table: H and D have their own, and what is left,
    // the scan table, takes Scan.
    const auto commentsOf = [&](TableKind kind) {
        return StoredComments(commentFile.Path(), kind == TableKind::H   ? CommentBox::H
                                                  : kind == TableKind::D ? CommentBox::D
                                                                         : CommentBox::Scan);
    };
    // A span into the view's data, not a copy; the view stays open until the function returns, and
    // so do the bytes.
    const std::span<const std::uint8_t> scanArchive = view.Archive(RecordKind::Scan);
    // Splits the archive into its scans through a fresh index and takes the points that belong to
    // the rows handed in. The argument has to be the scan table.
    const auto pointsOf = [&](const TableRows &scans) {
        return ScanPointsOf(scanArchive, BuildScanIndex(scanArchive.data(), scanArchive.size()), scans);
    };

    bool written = false;
    // Filled by the workbook writer alone; for a CSV the count stays as it starts and the warning
    // at the end does not appear.
    XlsxCutCells cut; // cells cut to what a workbook cell holds
    if (!xlsx) {
        // The points are looked up through their scans, so for scan-points the scan table is read
        // although it is not written itself.
        const TableRows table = rowsOf(what.ScanPoints ? TableKind::Scan : *what.Table);
        const StoredComments comments = commentsOf(table.Kind());
        // The format follows the locale, while lang chooses the words; the two can differ.
        const CsvFormat format = CsvFormatOf(QLocale());
        // Either writer returns the whole text first, and WriteOutput sends it to the file or to
        // standard output. The scan points get the scans' comments and no elements; a table gets
        // both.
        written = WriteOutput(out,
                              what.ScanPoints ? ScanPointsCsv(pointsOf(table), lang, format, &comments)
                                              : TableCsv(table, lang, format, {}, &elements, &comments),
                              &error);
    } else {
        // As File > Export writes them: one table, or the whole project with the scan points and
        // the elements' verdicts.
        const bool project = !what.Table && !what.ScanPoints;
        // The order is relied on below: the summary takes tables 0 and 1 as H and D, and the
        // points are made from the last one, which is the scan table.
        std::vector<TableKind> kinds;
        if (project)
            kinds = {TableKind::H, TableKind::D, TableKind::Scan};
        else
            kinds = {what.ScanPoints ? TableKind::Scan : *what.Table};
        // Both vectors are filled before any pointer into them is taken. A push_back after that
        // point could move the contents and leave the sheets pointing to freed memory.
        std::vector<TableRows> tables;
        std::vector<StoredComments> comments;
        for (const TableKind kind : kinds) {
            tables.push_back(rowsOf(kind));
            comments.push_back(commentsOf(kind));
        }
        // A sheet points to its table, comments and elements and owns none of them.
        std::vector<XlsxSheet> sheets;
        // For the scan points alone no table sheet is made: the scan table read above serves just
        // to find the points.
        if (!what.ScanPoints)
            for (std::size_t i = 0; i < tables.size(); ++i)
                sheets.push_back({XlsxSheetName(kinds[i], lang), &tables[i], {}, &elements, &comments[i]});
        std::vector<ScanPoint> points;
        XlsxScanPointsSheet pointsSheet;
        if (project || what.ScanPoints) {
            // The last table is Scan in both cases that come here, either as the third of the
            // project or as the one table read for the points.
            points = pointsOf(tables.back());
            // The scans' comments go with the points, as each point's line carries the comment of
            // its scan.
            pointsSheet = {&points, &comments.back()};
        }
        // Left as constructed for a single table or the scan points; its pointers are set for the
        // whole project alone.
        XlsxElementsSheet summary;
        if (project) {
            summary.Elements = &elements;
            summary.Project = ReadAcceptance(commentFile.Path());
            // H and D are what the verdicts rest on, so the summary gets these two and not the
            // scans.
            summary.H = &tables[0];
            summary.D = &tables[1];
            // From the locale, not from lang, as the number format of the CSV is.
            summary.DecimalPoint = QLocale().decimalPoint();
        }
        // The summary and the points sheet are passed in each case, filled or not; what was not
        // asked for is recognised by its unset members.
        written = WriteTableXlsx(out, sheets, lang, &error, &summary, &pointsSheet, &cut);
    }
    if (!written) {
        // "-" is no name a user would know the output by, so standard output is put into words.
        PrintError(OutputText::CannotWrite().arg(
            out == QLatin1String("-") ? OutputText::StandardOutput() : out, error));
        return ExitFailed;
    }
    // Cut cells are a warning: the workbook is complete apart from them and the status stays 0.
    // The sheet, row and column named are those of the first one, the count covers them all.
    if (cut.Count > 0)
        PrintError(MainText::CheckWarning().arg(out, MainText::ExportCellsCut()
                                                         .arg(cut.Count)
                                                         .arg(XlsxCellMaxLength)
                                                         .arg(cut.Sheet)
                                                         .arg(cut.Row)
                                                         .arg(cut.Column)));
    return ExitOk;
}

// The description box for the comment editor: it holds the text given; what the editor says is
// kept for the end.
class GivenDescription : public CommentView
{
public:
    // The text is fixed for the life of the object; the command makes one box for one description.
    explicit GivenDescription(QString text) : text_(std::move(text)) {}
    // The same text whichever box is asked for: RunSetDescription reports a change of the
    // description box and of no other.
    QString BoxText(CommentBox) override { return text_; }
    // Text the editor would put back into the box is dropped, as there is no box on a screen to
    // update.
    void SetBoxText(CommentBox, const QString &) override {}
    // There is no table here: the row is a constant, and RecordPosition gives no record for it, so
    // a comment cannot end up at a measurement.
    int CurrentRow(CommentBox) override { return 0; }
    std::optional<std::uint32_t> RecordPosition(CommentBox, int) override { return std::nullopt; }
    // The timers do nothing because the command writes at once by calling the editor's timer
    // handler itself, without waiting for a pause in typing.
    void StartTimer(int) override {}
    void StopTimer() override {}
    bool TimerRunning() override { return false; }
    // Collected and not printed at once, so that the caller can put the project's path before each
    // message and leave them out when the write fails.
    void StatusMessage(const QString &text) override { messages_ << text; }
    const QStringList &Messages() const { return messages_; }

private:
    QString text_;
    QStringList messages_;
};

// Writes the description as the description box does, and saves the project.
int RunSetDescription(const QString &path, const QString &text)
{
    // The store is changed first and saved last. Every return before Save leaves the project file
    // without the new description.
    ProjectForChange project;
    if (!project.Open(path, false))
        return ExitFailed;
    // The box is made before the editor and therefore destroyed after it; the editor works on it
    // as its view.
    GivenDescription box(text);
    CommentEditor editor(project.Store(), box);
    // Tells the editor that the description was edited, as typing in the program would; without it
    // there would be nothing for the write below to store.
    editor.BoxChanged(CommentBox::Description);
    // Does what the program does when the typing timer runs out. It is called directly because
    // StartTimer of this view starts nothing.
    editor.TimerWriteCommentTimer();
    // A description still pending after the write was not stored, so saving now would report a
    // success that did not happen.
    if (editor.Pending(CommentBox::Description)) {
        PrintError(MainText::DescriptionNotWritten().arg(path));
        return ExitFailed;
    }
    // What the editor had to say about the text, such as characters left out, is told on standard
    // error and does not stop the save.
    for (const QString &message : box.Messages())
        PrintError(QStringLiteral("%1: %2").arg(path, message));
    if (!project.Save())
        return ExitFailed;
    PrintOut(MainText::DescriptionSet().arg(path));
    return ExitOk;
}

// One command's options, parsed by a QCommandLineParser of its own; its positional arguments are
// counted here.
class CommandLine
{
public:
    // An option that takes a value, with the word that stands for the value in the option's
    // declaration. Both are plain Latin literals, read while the CommandLine is built.
    struct Valued {
        const char *Name;
        const char *ValueName;
    };

    // Declares what the command accepts; an option missing from both lists is refused by Parse as
    // unexpected. The command's name is kept for messages alone and may be of two words, as
    // element add is.
    CommandLine(QString command, const std::vector<Valued> &valued, std::initializer_list<const char *> flags)
        : command_(std::move(command))
    {
        // Each command declares help itself, because main's parser hands over everything after the
        // command's name unread; so "export --help" is answered here.
        parser_.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
        for (const Valued &v : valued) {
            parser_.addOption(
                QCommandLineOption(QString::fromLatin1(v.Name), {}, QString::fromLatin1(v.ValueName)));
            // Kept with the dashes, the way it is typed, so that Parse can compare it with the
            // last argument directly.
            valued_ << QStringLiteral("--") + QString::fromLatin1(v.Name);
        }
        for (const char *flag : flags)
            parser_.addOption(QCommandLineOption(QString::fromLatin1(flag)));
    }

    // Parses the command's arguments (those after its name): the positional ones it needs (each
    // described for the message when it is missing) and at most `optional` more. Returns the exit
    // status when the command ends here: 0 after the usage for --help, 2 after a usage error.
    std::optional<int> Parse(const QStringList &args, std::initializer_list<TextPair> needs, int optional = 0)
    {
        // The parser takes the first entry for the program's name and skips it. Without the path
        // put in front, the first real argument, mostly the project file, would be lost.
        if (!parser_.parse(QStringList{QCoreApplication::applicationFilePath()} + args)) {
            // The causes are told apart from the most exact to the least: an unknown option is
            // named, then an option at the end without its value, and whatever remains gets the
            // parser's own words.
            const QStringList unknown = parser_.unknownOptionNames();
            if (!unknown.isEmpty())
                return UsageError(MainText::UnexpectedArgument().arg(Spelled(unknown[0])));
            // "export a.expl --out" ends in an option that wants a value, which gives "--out needs
            // a value".
            if (!args.isEmpty() && valued_.contains(args.last()))
                return UsageError(MainText::NeedsValue().arg(args.last()));
            return UsageError(parser_.errorText());
        }
        // Asked before the positional arguments are counted, so "map --help" works without a file
        // or an element name.
        if (parser_.isSet(QStringLiteral("help"))) {
            PrintOutLines(Usage());
            return ExitOk;
        }
        // Options and their values are already taken out, so what remains is the file, the element
        // name and anything surplus.
        const QStringList positional = parser_.positionalArguments();
        // The number of arguments present is also the index of the first one missing: "map a.expl"
        // has 1 of 2, so entry 1 of needs, the element name, is put into the message.
        if (positional.size() < qsizetype(needs.size()))
            return UsageError(MainText::Needs().arg(command_, needs.begin()[positional.size()].Text()));
        // Names the first argument too many. For element assign, with one needed and one optional,
        // three arguments make entry 2 the unexpected one.
        if (positional.size() > qsizetype(needs.size()) + optional)
            return UsageError(
                MainText::UnexpectedArgument().arg(positional[qsizetype(needs.size()) + optional]));
        // No status means that the command goes on; the callers return *end in the other case.
        // From here on the needed positional arguments are known to be there.
        return std::nullopt;
    }

    bool IsSet(const char *name) const { return parser_.isSet(QString::fromLatin1(name)); }
    // Gives an empty text both for an option left out and for one given empty. Where the two
    // differ, use Given.
    QString Value(const char *name) const { return parser_.value(QString::fromLatin1(name)); }
    // Keeps "not given" apart from "given empty": without --location there is no value, with an
    // empty one there is an empty text, which the commands take as something to store.
    std::optional<QString> Given(const char *name) const
    {
        return IsSet(name) ? std::optional<QString>(Value(name)) : std::nullopt;
    }
    // An index past the end yields an empty text instead of a failed access; the optional argument
    // of element assign is counted with PositionalCount before it is used.
    QString Positional(qsizetype i) const { return parser_.positionalArguments().value(i); }
    qsizetype PositionalCount() const { return parser_.positionalArguments().size(); }

private:
    // Starts the message about a missing argument, for example "grid needs an element name".
    QString command_;
    QCommandLineParser parser_;
    QStringList valued_;
};

// ---- Values of options; each says what is wrong with one and gives no value then.

// allowed: the tables to name in a usage error, when not those the command takes by scan.
std::optional<TableKind> TableOf(const CommandLine &cl, bool scan, const QString &allowedText = {})
{
    // A text handed in wins over the two standard lists. Export needs this, as scan-points is no
    // TableKind and is dealt with before the call.
    const QString allowed = !allowedText.isEmpty() ? allowedText
                            : scan                 ? MainText::TablesWithScan()
                                                   : MainText::TablesWithoutScan();
    // A missing --table and an empty one are treated alike: the message lists the tables that can
    // be named.
    const QString table = cl.Value("table");
    if (table.isEmpty()) {
        UsageError(MainText::TableNeeded().arg(allowed));
        return std::nullopt;
    }
    // The keys are lower case and the lookup lowers what was typed, so --table H works as well as
    // --table h.
    const QMap<QString, TableKind> tables{{QStringLiteral("h"), TableKind::H},
                                          {QStringLiteral("d"), TableKind::D},
                                          {QStringLiteral("scan"), TableKind::Scan}};
    const auto it = tables.constFind(table.toLower());
    // scan is a known table but unusable where the caller passes false, as stats does; it is then
    // refused with the same words as an unknown name, and the list in the message leaves it out.
    if (it == tables.cend() || (!scan && *it == TableKind::Scan)) {
        UsageError(MainText::UnknownTable().arg(table, allowed));
        return std::nullopt;
    }
    return *it;
}

std::optional<OutputFormat> FormatOf(const CommandLine &cl)
{
    // Without the option, or with an empty value, the output is text. The comparison ignores case,
    // while the message repeats the value as it was typed.
    const QString format = cl.Value("format").toLower();
    if (format.isEmpty() || format == QLatin1String("text"))
        return OutputFormat::Text;
    if (format == QLatin1String("json"))
        return OutputFormat::Json;
    UsageError(MainText::UnknownFormat().arg(cl.Value("format"), MainText::TextOrJson()));
    return std::nullopt;
}

// The rows of --numbers, or of --from and --to.
std::optional<RowPick> RowsOf(const CommandLine &cl)
{
    // Either Numbers or From and To get filled, never both; the table is set in each case.
    RowPick pick;
    const std::optional<TableKind> table = TableOf(cl, true);
    if (!table)
        return std::nullopt;
    pick.Table = *table;
    // One of the two time options is enough to choose this way of picking rows. That the other one
    // is missing shows when its text is parsed.
    const bool byTime = cl.IsSet("from") || cl.IsSet("to");
    // Equal means a conflict: both true is numbers together with times, both false is neither of
    // them. byTime then tells which of the two messages fits.
    if (cl.IsSet("numbers") == byTime) {
        UsageError(byTime ? MainText::NumbersOrTimes() : MainText::NumbersOrTimesNeeded());
        return std::nullopt;
    }
    if (!byTime) {
        // A value returned is the reason for refusal; without one the list has been written into
        // pick.Numbers.
        if (const auto refusal = ParseNumberList(cl.Value("numbers"), pick.Numbers)) {
            UsageError(QStringLiteral("--numbers: ") + refusal->Text());
            return std::nullopt;
        }
        return pick;
    }
    // Both ends are parsed, whichever was given: an option left out goes through the same parsing
    // as an empty text, and the message names the end at fault.
    for (const auto &[name, time] : {std::pair{"from", &pick.From}, std::pair{"to", &pick.To}}) {
        const std::optional<QDateTime> given = ParseRecordTime(cl.Value(name));
        if (!given) {
            UsageError(MainText::TimeNeeded().arg(QLatin1String(name)));
            return std::nullopt;
        }
        *time = *given;
    }
    // Equal times pass, which picks the rows of that single second, as both ends are included.
    if (pick.From > pick.To) {
        UsageError(MainText::FromAfterTo());
        return std::nullopt;
    }
    return pick;
}

// The options of element add and element set (with --name when renames); false after a usage error.
bool ElementOptionsOf(const CommandLine &cl, bool renames, ElementOptions &o)
{
    // The key is turned into a kind at once, so a misspelt one is refused before a project is
    // opened. Without the option Kind stays empty, which means no change.
    if (cl.IsSet("kind")) {
        o.Kind = ElementKindFromKey(cl.Value("kind"));
        if (!o.Kind) {
            UsageError(MainText::UnknownKind().arg(cl.Value("kind")));
            return false;
        }
    }
    // An empty text is kept as a value here: it clears the location, while a missing option leaves
    // it alone.
    o.Location = cl.Given("location");
    // The pairs tie each option name to the optional it fills; skipped ones stay empty, and the
    // commands can tell which parts of the requirement were given.
    for (const auto &[name, value] :
         {std::pair{"cmin", &o.CMin}, std::pair{"cnom", &o.CNom}, std::pair{"dev-minus", &o.DevMinus},
          std::pair{"dev-plus", &o.DevPlus}}) {
        if (!cl.IsSet(name))
            continue;
        bool ok = false;
        // A decimal comma is accepted beside the point: 25,5 becomes 25.5. Value returns a copy,
        // so the replacement does not touch the parser's text.
        const double v = cl.Value(name).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok || !std::isfinite(v)) {
            UsageError(MainText::MillimetresNeeded().arg(QLatin1String(name)));
            return false;
        }
        *value = v;
    }
    if (cl.IsSet("fit")) {
        const QString fit = cl.Value("fit").toLower();
        if (fit != QLatin1String("normal") && fit != QLatin1String("lognormal")) {
            UsageError(MainText::UnknownFit().arg(cl.Value("fit")));
            return false;
        }
        // Two words are left after the test above, so what is not normal is lognormal.
        o.Fit = fit == QLatin1String("normal") ? FitKind::Normal : FitKind::LogNormal;
    }
    // element add does not declare --name, so it must not be asked for there; element set uses it
    // to rename.
    if (renames)
        o.Name = cl.Given("name");
    return true;
}

// ---- The commands

int Info(const QString &command, const QStringList &args)
{
    // info and check take the same command line, a project file and no options, and so share one
    // function; the command's name goes into the messages.
    CommandLine cl(command, {}, {});
    if (const auto end = cl.Parse(args, {MainText::AProjectFile}))
        return *end;
    return command == QLatin1String("info") ? RunInfo(cl.Positional(0)) : RunCheck(cl.Positional(0));
}

// Settles every question of the command line before RunExport opens the project: a CSV has a table
// or the scan points, and a workbook has a file name.
int Export(const QStringList &args)
{
    CommandLine cl(QStringLiteral("export"),
                   {{"table", "h|d|scan|scan-points"}, {"format", "csv|xlsx"}, {"out", "FILE"}}, {});
    if (const auto end = cl.Parse(args, {MainText::AProjectFile}))
        return *end;
    // CSV when the option is left out. An empty --format is given all the same, and is refused
    // below as unknown.
    const QString format = cl.Given("format").value_or(QStringLiteral("csv")).toLower();
    if (format != QLatin1String("csv") && format != QLatin1String("xlsx"))
        return UsageError(MainText::UnknownFormat().arg(format, MainText::CsvOrXlsx()));
    const bool xlsx = format == QLatin1String("xlsx");
    ExportWhat what;
    // A workbook of the whole project needs no table.
    if (cl.Value("table").compare(QLatin1String("scan-points"), Qt::CaseInsensitive) == 0) {
        // Dealt with before TableOf, which does not know this word.
        what.ScanPoints = true;
    } else if (!xlsx || cl.IsSet("table")) {
        // Reached for a CSV even without --table, so that TableOf reports it as missing; a
        // workbook without it skips this branch and takes in the whole project.
        what.Table = TableOf(cl, true, MainText::TablesWithScanPoints());
        if (!what.Table)
            return ExitUsage;
    }
    // A single dash stands for standard output, whether it was typed or is the default.
    const QString out = cl.Given("out").value_or(QStringLiteral("-"));
    // An empty name usually comes from an unset shell variable; it is refused rather than taken
    // for the default.
    if (out.isEmpty())
        return UsageError(MainText::OutNeedsName());
    // Catches both a missing --out and one given as a dash: a workbook is not written to standard
    // output.
    if (xlsx && out == QLatin1String("-"))
        return UsageError(MainText::XlsxNeedsOut());
    return RunExport(cl.Positional(0), what, xlsx, out);
}

int Set(const QStringList &args)
{
    CommandLine cl(QStringLiteral("set"), {{"description", "TEXT"}}, {});
    if (const auto end = cl.Parse(args, {MainText::AProjectFile}))
        return *end;
    const std::optional<QString> description = cl.Given("description");
    // An empty description is a valid one and clears the text; what is refused is the missing
    // option.
    if (!description)
        return UsageError(MainText::NothingToChange().arg(QStringLiteral("set")));
    // Counted as the description box counts it.
    const qsizetype length = EncodeCommentText(*description).size();
    // Tested before the project is opened, so a text too long leaves the project untouched. The
    // length is that of the encoded text, which can differ from the number of characters typed.
    if (length > CommentEditor::MaxTextLength)
        return UsageError(MainText::DescriptionTooLong().arg(CommentEditor::MaxTextLength).arg(length));
    return RunSetDescription(cl.Positional(0), *description);
}

int Read(const QStringList &args)
{
    CommandLine cl(QStringLiteral("read"), {{"wait", "SECONDS"}}, {"quiet"});
    if (const auto end = cl.Parse(args, {MainText::AProjectFile}))
        return *end;
    // Without --wait the member keeps the default that ReadOptions gives it.
    ReadOptions read;
    read.projectPath = cl.Positional(0);
    read.quiet = cl.IsSet("quiet");
    if (cl.IsSet("wait")) {
        bool ok = false;
        read.waitSeconds = cl.Value("wait").toInt(&ok);
        // 0 passes and means waiting without end; negative numbers, fractions and words are
        // refused.
        if (!ok || read.waitSeconds < 0)
            return UsageError(MainText::WaitNeedsSeconds());
    }
    return RunRead(read);
}

int ElementCommand(const QStringList &args)
{
    // An empty text when nothing follows the word element; it falls through all the comparisons to
    // the last lines.
    const QString sub = args.value(0);
    // The full name with the sub-command, so a message reads "element remove needs an element
    // name".
    const QString command = QStringLiteral("element ") + sub;
    // What follows the sub-command, as each branch builds a parser for its own options.
    const QStringList rest = args.mid(1);
    if (sub == QLatin1String("list")) {
        CommandLine cl(command, {{"format", "text|json"}}, {});
        if (const auto end = cl.Parse(rest, {MainText::AProjectFile}))
            return *end;
        const std::optional<OutputFormat> format = FormatOf(cl);
        // FormatOf has already said what was wrong, so no second message is printed here.
        return format ? RunElementList(cl.Positional(0), *format) : ExitUsage;
    }
    if (sub == QLatin1String("add") || sub == QLatin1String("set")) {
        // The two share their options and their parsing. They differ in --name, which set alone
        // takes, and in set insisting on something to change.
        const bool add = sub == QLatin1String("add");
        std::vector<CommandLine::Valued> valued{{"kind", "KIND"}, {"location", "TEXT"}, {"cmin", "MM"},
                                                {"cnom", "MM"},   {"dev-minus", "MM"},  {"dev-plus", "MM"},
                                                {"fit", "FIT"}};
        // Declared for set alone; element add --name is therefore refused by the parser as an
        // unexpected argument.
        if (!add)
            valued.push_back({"name", "NEW"});
        CommandLine cl(command, valued, {});
        if (const auto end = cl.Parse(rest, {MainText::AProjectFile, MainText::AnElementName}))
            return *end;
        ElementOptions options;
        // The second argument is true for set, matching the declaration of --name just above; the
        // two have to change together.
        if (!ElementOptionsOf(cl, !add, options))
            return ExitUsage;
        if (add)
            return RunElementAdd(cl.Positional(0), cl.Positional(1), options);
        // A bare add is useful, as it makes an element with nothing but a name, but a bare set
        // would open and save the project for nothing.
        if (!options.Name && !options.Kind && !options.Location && !options.ChangesRequirement())
            return UsageError(MainText::NothingToChange().arg(command));
        return RunElementSet(cl.Positional(0), cl.Positional(1), options);
    }
    if (sub == QLatin1String("remove")) {
        CommandLine cl(command, {}, {});
        if (const auto end = cl.Parse(rest, {MainText::AProjectFile, MainText::AnElementName}))
            return *end;
        return RunElementRemove(cl.Positional(0), cl.Positional(1));
    }
    if (sub == QLatin1String("assign")) {
        CommandLine cl(command,
                       {{"table", "h|d|scan"}, {"numbers", "LIST"}, {"from", "TIME"}, {"to", "TIME"}},
                       {"none"});
        // The file is needed and the element name optional, because --none can stand in its place.
        if (const auto end = cl.Parse(rest, {MainText::AProjectFile}, 1))
            return *end;
        const bool named = cl.PositionalCount() > 1;
        // Equal means a fault, as with the rows: a name and --none together, or neither of them.
        // After this line exactly one of the two is given.
        if (named == cl.IsSet("none"))
            return UsageError(named ? MainText::NameOrNone() : MainText::NameOrNoneNeeded());
        const std::optional<RowPick> rows = RowsOf(cl);
        if (!rows)
            return ExitUsage;
        // No name is passed on as an empty optional, which puts the rows into no element.
        return RunElementAssign(cl.Positional(0),
                                named ? std::optional<QString>(cl.Positional(1)) : std::nullopt, *rows);
    }
    // These arrive here as plain words, since main's parser stops reading options at the command;
    // "element --help" would otherwise be an unknown sub-command.
    if (sub == QLatin1String("-h") || sub == QLatin1String("--help")) {
        PrintOutLines(Usage());
        return ExitOk;
    }
    // Tells a forgotten sub-command, with the list of those there are, from a misspelt one, which
    // is named below.
    if (sub.isEmpty())
        return UsageError(MainText::SubCommandNeeded());
    return UsageError(MainText::UnknownElementCommand().arg(sub));
}

int Exclude(const QStringList &args)
{
    CommandLine cl(
        QStringLiteral("exclude"),
        {{"table", "h|d|scan"}, {"numbers", "LIST"}, {"from", "TIME"}, {"to", "TIME"}, {"reason", "TEXT"}},
        {"include"});
    if (const auto end = cl.Parse(args, {MainText::AProjectFile}))
        return *end;
    const std::optional<QString> reason = cl.Given("reason");
    // Exactly one of --reason and --include has to be given. Equal values mean both or neither,
    // and reason tells which message applies.
    if (reason.has_value() == cl.IsSet("include"))
        return UsageError(reason ? MainText::ReasonOrInclude() : MainText::ReasonOrIncludeNeeded());
    // A reason of spaces alone counts as none. The test works on a simplified copy; the text
    // itself is passed on as it was typed.
    if (reason && reason->simplified().isEmpty())
        return UsageError(MainText::ReasonNeedsText());
    const std::optional<RowPick> rows = RowsOf(cl);
    if (!rows)
        return ExitUsage;
    // An empty optional for the reason is what stands for --include: the rows are taken back in.
    return RunExclude(cl.Positional(0), *rows, reason);
}

// Turns the options into a request with a scope and an optional table. With no element option the
// whole table is judged and has to be named; with one of them a missing table means H and D
// together.
int Stats(const QStringList &args)
{
    CommandLine cl(QStringLiteral("stats"), {{"table", "h|d"}, {"element", "NAME"}, {"format", "text|json"}},
                   {"elements"});
    if (const auto end = cl.Parse(args, {MainText::AProjectFile}))
        return *end;
    StatsRequest request;
    request.Path = cl.Positional(0);
    if (cl.IsSet("element") && cl.IsSet("elements"))
        return UsageError(MainText::ElementOrElements());
    // An element's readings are those of tables H and D unless a table is named.
    if (cl.IsSet("table") || (!cl.IsSet("element") && !cl.IsSet("elements"))) {
        // Scan is not accepted, as the false says. An explicit but wrong --table is refused for
        // elements too, instead of falling back to both tables.
        request.Table = TableOf(cl, false);
        if (!request.Table)
            return ExitUsage;
    }
    if (cl.IsSet("element")) {
        // Without --element or --elements the scope keeps the request's default, and the table set
        // above is what is evaluated.
        request.Of = StatsRequest::Scope::Element;
        request.Element = cl.Value("element");
    } else if (cl.IsSet("elements")) {
        request.Of = StatsRequest::Scope::Elements;
    }
    // Parsed last, so when several options are wrong the format is the one reported last.
    const std::optional<OutputFormat> format = FormatOf(cl);
    if (!format)
        return ExitUsage;
    request.Format = *format;
    return RunStats(request);
}

int Survey(const QStringList &args)
{
    std::vector<CommandLine::Valued> valued;
    // Declared from the same list that the header gives for the command. SurveyOptionsOf asks for
    // its options by these names, so a name it uses has to be in that list.
    for (const char *name : SurveyOptionNames)
        valued.push_back({name, "TEXT"});
    CommandLine cl(QStringLiteral("survey"), valued, {});
    if (const auto end = cl.Parse(args, {MainText::AProjectFile}))
        return *end;
    QString error;
    // Passes the command line as a lookup, which keeps the survey code free of the parser. The
    // reference to cl is good for this call, as the function is done with it when it returns.
    const std::optional<SurveyOptions> options =
        SurveyOptionsOf([&cl](const char *name) { return cl.Given(name); }, &error);
    // The date errors come back as a text and are printed here, with the usage status; every other
    // refusal is RunSurvey's.
    return options ? RunSurvey(cl.Positional(0), *options) : UsageError(error);
}

int Grid(const QStringList &args)
{
    // rows, cols, dx and dy are declared as options, yet the command cannot do without them; the
    // loops below refuse the first one missing.
    CommandLine cl(QStringLiteral("grid"),
                   {{"rows", "R"},
                    {"cols", "C"},
                    {"dx", "MM"},
                    {"dy", "MM"},
                    {"origin", "CORNER"},
                    {"path", "rows|serpentine"},
                    {"along", "x|y"}},
                   {});
    if (const auto end = cl.Parse(args, {MainText::AProjectFile, MainText::AnElementName}))
        return *end;
    // Origin, Path and Along keep the defaults of ElementGrid unless an option replaces them.
    ElementGrid grid;
    // Whole numbers, read with toInt: 4 passes, 4.5 and an empty text do not. Whether the count
    // suits a grid is not decided here.
    for (const auto &[name, value] : {std::pair{"rows", &grid.Rows}, std::pair{"cols", &grid.Cols}}) {
        if (!cl.IsSet(name))
            return UsageError(
                MainText::Needs().arg(QStringLiteral("grid"), QStringLiteral("--") + QLatin1String(name)));
        bool ok = false;
        *value = cl.Value(name).toInt(&ok);
        if (!ok)
            return UsageError(MainText::CountNeeded().arg(QLatin1String(name)));
    }
    // Spacings may have a fraction, with a comma or a point: 12,5 becomes 12.5.
    for (const auto &[name, value] : {std::pair{"dx", &grid.Dx}, std::pair{"dy", &grid.Dy}}) {
        if (!cl.IsSet(name))
            return UsageError(
                MainText::Needs().arg(QStringLiteral("grid"), QStringLiteral("--") + QLatin1String(name)));
        bool ok = false;
        *value = cl.Value(name).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok || !std::isfinite(*value))
            return UsageError(MainText::MillimetresNeeded().arg(QLatin1String(name)));
    }
    if (cl.IsSet("origin")) {
        // An empty optional means an unknown word; the message repeats it and lists the four
        // corners. Path and direction below work the same way.
        const auto origin = GridOriginFromKey(cl.Value("origin"));
        if (!origin)
            return UsageError(MainText::UnknownOrigin().arg(cl.Value("origin")));
        grid.Origin = *origin;
    }
    if (cl.IsSet("path")) {
        const auto path = GridPathFromKey(cl.Value("path"));
        if (!path)
            return UsageError(MainText::UnknownPath().arg(cl.Value("path")));
        grid.Path = *path;
    }
    if (cl.IsSet("along")) {
        const auto along = GridAlongFromKey(cl.Value("along"));
        if (!along)
            return UsageError(MainText::UnknownAlong().arg(cl.Value("along")));
        grid.Along = *along;
    }
    // The grid is complete at this point: four values given by the user and three given or by
    // default.
    return RunGrid(cl.Positional(0), cl.Positional(1), grid);
}

int Map(const QStringList &args)
{
    CommandLine cl(QStringLiteral("map"), {{"out", "FILE"}}, {});
    if (const auto end = cl.Parse(args, {MainText::AProjectFile, MainText::AnElementName}))
        return *end;
    const QString out = cl.Value("out");
    // The part after the last dot, in lower case, decides the format: plan.v2.PNG gives png. There
    // is no --format for this command.
    const QString suffix = out.section(QLatin1Char('.'), -1).toLower();
    const QMap<QString, MapOutput> outputs{{QStringLiteral("csv"), MapOutput::Csv},
                                           {QStringLiteral("png"), MapOutput::Png},
                                           {QStringLiteral("svg"), MapOutput::Svg}};
    // For a name without a dot, section returns the whole name, so a file called just csv would
    // pass as a format; the first test rules it out. A missing --out is an empty text and fails
    // here too.
    if (!out.contains(QLatin1Char('.')) || !outputs.contains(suffix))
        return UsageError(MainText::MapNeedsOut());
    return RunMap(cl.Positional(0), cl.Positional(1), out, outputs.value(suffix));
}

int Report(const QStringList &args)
{
    CommandLine cl(QStringLiteral("report"), {{"out", "FILE"}, {"lang", "ru|en"}, {"element", "NAME"}},
                   {"readings"});
    if (const auto end = cl.Parse(args, {MainText::AProjectFile}))
        return *end;
    SurveyReportRequest request;
    request.Path = cl.Positional(0);
    // A missing --out and an empty one both end in the same error; a report is not sent to
    // standard output by default.
    request.Out = cl.Value("out");
    if (request.Out.isEmpty())
        return UsageError(MainText::ReportNeedsOut());
    // The report's language follows that of the messages unless --lang says otherwise, so a
    // Russian report can be made from an English terminal.
    const QString lang =
        cl.Given("lang").value_or(LangIndex == LangRus ? QStringLiteral("ru") : QStringLiteral("en"));
    // Compared as typed, so the two codes have to be in lower case.
    if (lang != QLatin1String("ru") && lang != QLatin1String("en"))
        return UsageError(MainText::UnknownLanguage().arg(lang));
    request.Lang = lang == QLatin1String("ru") ? LangRus : LangEng;
    request.Element = cl.Value("element");
    request.WithReadings = cl.IsSet("readings");
    return RunReport(request);
}

int Recover(const QStringList &args)
{
    CommandLine cl(QStringLiteral("recover"), {{"format", "text|json"}}, {"apply", "discard", "force"});
    if (const auto end = cl.Parse(args, {MainText::AProjectFile}))
        return *end;
    RecoverRequest request;
    request.Path = cl.Positional(0);
    // One would write a copy into the project and the other delete the copies, so the pair is
    // refused rather than given an order.
    if (cl.IsSet("apply") && cl.IsSet("discard"))
        return UsageError(MainText::OneOf().arg(QStringLiteral("--apply"), QStringLiteral("--discard")));
    // --force lifts a refusal of --apply and has no meaning for the list or for --discard; it is
    // refused there instead of being silently ignored.
    if (cl.IsSet("force") && !cl.IsSet("apply"))
        return UsageError(MainText::OnlyWith().arg(QStringLiteral("--force"), QStringLiteral("--apply")));
    // Without either option the copies are only listed, so the bare command changes nothing.
    request.What = cl.IsSet("apply")     ? RecoverRequest::Action::Apply
                   : cl.IsSet("discard") ? RecoverRequest::Action::Discard
                                         : RecoverRequest::Action::List;
    request.Force = cl.IsSet("force");
    // Text by default. An empty value counts as given and is refused as unknown.
    const QString format = cl.Given("format").value_or(QStringLiteral("text"));
    if (format != QLatin1String("text") && format != QLatin1String("json"))
        return UsageError(MainText::UnknownFormat().arg(format, MainText::TextOrJson()));
    request.Json = format == QLatin1String("json");
    return RunRecover(request);
}

} // namespace

// Sets up the application, reads the options before the command and passes the rest to the
// command's function, whose exit status becomes the program's. The setup has an order: the
// application object first, then its names and the language, as messages and settings depend on
// them.
int main(int argc, char *argv[])
{
    // Made before the parsing proper, because the kind of application depends on the command; it
    // finds this out from argc and argv itself. It lives until main returns, so every command runs
    // under it.
    const std::unique_ptr<QCoreApplication> app = MakeCliApplication(argc, argv);
    // Qt builds the default places of settings and per-user data from these two names. Changing
    // them would cut the tool off from the settings and recovery copies kept under them.
    QCoreApplication::setApplicationName(QStringLiteral("ZARNEX"));
    QCoreApplication::setOrganizationName(QStringLiteral("ZARNEX"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZARNEX_VERSION_STRING));
    // Set before the first message can be printed, as every text, usage errors included, is chosen
    // by it.
    LangIndex = MessageLanguage();

    // The options before the command are the program's; everything from the command on is the
    // command's, parsed by a parser of its own.
    QCommandLineParser parser;
    // For "export a.expl --out b.csv" the parser gives four positional arguments, --out among
    // them. Without this mode it would read --out as an option of the program and refuse it as
    // unknown.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("V"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    // Fails just for what stands before the command, as nothing after it is read as an option.
    if (!parser.parse(QCoreApplication::arguments())) {
        const QStringList unknown = parser.unknownOptionNames();
        // A stray option in the command's place, such as --foo, is reported as an unknown command
        // with its dashes; other faults get the parser's own text.
        return UsageError(unknown.isEmpty() ? parser.errorText()
                                            : MainText::UnknownCommand().arg(Spelled(unknown[0])));
    }
    // Help comes before version, and both before the command: "zarnex-cli -h export" prints the
    // usage and exports nothing.
    if (parser.isSet(help)) {
        PrintOutLines(Usage());
        return ExitOk;
    }
    if (parser.isSet(version)) {
        PrintOut(QStringLiteral("zarnex-cli %1").arg(QStringLiteral(ZARNEX_VERSION_STRING)));
        return ExitOk;
    }
    const QStringList positional = parser.positionalArguments();
    // Called without arguments the tool reports a usage error and status 2; the usage itself is
    // printed on request.
    if (positional.isEmpty())
        return UsageError(MainText::NoCommand());
    const QString command = positional[0];
    // The command's name is taken off, so each function gets just what follows it.
    const QStringList args = positional.mid(1);
    // The names are compared exactly, case included. info and check pass their name along, as Info
    // serves both.
    if (command == QLatin1String("info") || command == QLatin1String("check"))
        return Info(command, args);
    if (command == QLatin1String("export"))
        return Export(args);
    if (command == QLatin1String("read"))
        return Read(args);
    if (command == QLatin1String("set"))
        return Set(args);
    if (command == QLatin1String("element"))
        return ElementCommand(args);
    if (command == QLatin1String("exclude"))
        return Exclude(args);
    if (command == QLatin1String("stats"))
        return Stats(args);
    if (command == QLatin1String("survey"))
        return Survey(args);
    if (command == QLatin1String("report"))
        return Report(args);
    if (command == QLatin1String("grid"))
        return Grid(args);
    if (command == QLatin1String("map"))
        return Map(args);
    if (command == QLatin1String("recover"))
        return Recover(args);
    // Reached when no comparison matched; the word is repeated as it was typed.
    return UsageError(MainText::UnknownCommand().arg(command));
}
