#pragma once

#include "app/TextPair.h"
#include "maps/ElementGrid.h"
#include "stats/Acceptance.h"
#include "tables/Comments.h"

#include <QHash>
#include <QString>

#include <array>
#include <optional>
#include <span>
#include <vector>

class ProjectStore;

// The structural elements of a project (a slab, a wall, a pier...): each groups readings of the
// tables H, D and Scan and is judged against a required cover of its own or the project's. Readings
// can also be left out of the evaluation with a reason. All of it is kept in sections of its own of
// the project's comment file (Windows-1251), which older programs pass over:
//
//   [Elements]      <id>.Name, <id>.Kind, <id>.Location and, for an element with a requirement of
//                   its own, <id>.Fit (Normal or LogNormal; its presence marks the requirement)
//                   with <id>.CMin, <id>.CNom, <id>.DevMinus, <id>.DevPlus for the values given,
//                   and <id>.Grid for an element measured on a grid (GridValueText)
//   [ElementH]      <record key>=<id>, the element of a record (ElementD, ElementScan alike)
//   [ExcludedH]     <record key>=<reason>, a record left out of the evaluation (ExcludedD,
//                   ExcludedScan alike)
//
// Ids are positive numbers that stay with an element through renaming; the record keys are those
// of the comments (RecordCommentKeyOf), so assignments follow their records through sorting and
// deletion.

enum class ElementKind : int { Slab = 0, Wall, Column, Beam, Other };

// The required cover of an element, in millimetres: c_min, c_nom with the allowed deviations
// below and above it, and the distribution fitted for the quantile evaluation.
struct ElementRequirement {
    std::optional<double> CMin;
    std::optional<double> CNom;
    std::optional<double> DevMinus;
    std::optional<double> DevPlus;
    FitKind Fit = FitKind::Normal;
    friend bool operator==(const ElementRequirement &, const ElementRequirement &) = default;
};

// The project's required cover as an element's: its deviation below and above alike.
ElementRequirement RequirementOf(const AcceptanceSettings &project);

struct Element {
    int Id = 0;
    QString Name;
    ElementKind Kind = ElementKind::Other;
    QString Location;
    std::optional<ElementRequirement> Requirement; // none: the project's applies
    std::optional<ElementGrid> Grid;               // none: not measured on a grid
    friend bool operator==(const Element &, const Element &) = default;
};

// The requirement that applies to the element.
ElementRequirement EffectiveRequirement(const Element &element, const AcceptanceSettings &project);

// The band c_nom − Δc_minus ... c_nom + Δc_plus, its ends as decimals (43.7 − 4.4 is 39.3); none
// unless c_nom and both deviations are given.
std::optional<CoverBand> BandOf(const ElementRequirement &requirement);

// The word a kind is stored (and named on the command line) by: slab, wall, column, beam, other.
QString ElementKindKey(ElementKind kind);
std::optional<ElementKind> ElementKindFromKey(const QString &key);
TextPair ElementKindName(ElementKind kind);

// The tables whose rows belong to elements.
inline constexpr std::array<CommentBox, 3> ElementTables{CommentBox::H, CommentBox::D, CommentBox::Scan};

// The elements of a project, the element of each assigned record and the excluded records with
// their reasons, by table (index: CommentBox - 1).
struct ProjectElements {
    std::vector<Element> List; // in the order of their ids
    std::array<QHash<QString, int>, 3> Assigned;
    std::array<QHash<QString, QString>, 3> Excluded;

    // By halving the list, which is in the order of the ids.
    const Element *Find(int id) const;
    // The element of that name: the one of exactly that name, else the only one of that name
    // without regard to case; nullptr when there is none or several differ only in case.
    const Element *FindByName(const QString &name) const;
    // The elements a name picks: one of exactly that name, else all those of that name without
    // regard to case (more than one: the name is ambiguous).
    std::vector<const Element *> MatchName(const QString &name) const;
    // The element of the record, nullptr when it has none.
    const Element *ElementOf(CommentBox table, const QString &recordKey) const;
    // The reason a record is excluded for; none when it is not excluded.
    std::optional<QString> ExclusionOf(CommentBox table, const QString &recordKey) const;
    bool IsEmpty() const;
    friend bool operator==(const ProjectElements &, const ProjectElements &) = default;
};

// ---- Checks of what the user enters

namespace ElementText
{
inline constexpr TextPair NameEmpty{"Укажите название элемента.", "Give the element a name."};
inline constexpr TextPair NameTooLong{"Название элемента длиннее 100 символов.",
                                      "The element's name is longer than 100 characters."};
inline constexpr TextPair NameUnencodable{
    "В названии есть символы, которые нельзя сохранить в файле проекта: ",
    "The name holds characters the project file cannot store: "};
inline constexpr TextPair LocationUnencodable{
    "В расположении есть символы, которые нельзя сохранить в файле проекта: ",
    "The location holds characters the project file cannot store: "};
inline constexpr TextPair NameTaken{"Элемент с таким названием уже есть: ",
                                    "There is already an element of this name: "};
inline constexpr TextPair Negative{"Значения требуемого слоя не могут быть отрицательными.",
                                   "The values of the required cover cannot be negative."};
inline constexpr TextPair NeedsNominal{
    "Для допуска укажите номинальный слой и оба отклонения (вниз и вверх).",
    "For the tolerance give the nominal cover and both deviations (below and above)."};
inline constexpr TextPair MinAboveBand{"c_min должен быть не больше c_nom − Δc_minus: ",
                                       "c_min must not exceed c_nom − Δc_minus: "};
inline constexpr TextPair NoSuchElement{"Такого элемента нет.", "There is no such element."};
inline constexpr TextPair NameAmbiguous{
    "Название подходит к нескольким элементам, различающимся только регистром букв; укажите его точно: ",
    "The name fits several elements that differ only in the case of letters; give it exactly: "};
inline constexpr TextPair ColumnHeader{"Элемент", "Element"};
inline constexpr TextPair WithoutElement{"без элемента", "without element"};
inline constexpr TextPair ExcludedTip{"Исключено из оценки: ", "Excluded from the evaluation: "};
} // namespace ElementText

// Why an entry is refused: a message, and what it refers to (characters, a name).
struct ElementRefusal {
    TextPair Message;
    QString Detail;
    QString Text(std::uint8_t lang) const;
    QString Text() const { return Text(LangIndex.load(std::memory_order_relaxed)); }
};

inline constexpr int ElementNameMaxLength = 100;

// The name as it is kept: without leading and trailing blanks.
QString NormalElementName(const QString &name);
// A name for a new element or for the element exceptId: 1-100 characters, all of them storable
// in Windows-1251 (no control characters), no other element of the same name regardless of case.
std::optional<ElementRefusal> CheckElementName(const ProjectElements &elements, const QString &name,
                                               int exceptId = 0);
// No negative values; c_nom with both deviations or none of them; c_min ≤ c_nom − Δc_minus.
std::optional<ElementRefusal> CheckRequirement(const ElementRequirement &requirement);

// A requirement kept in a file that the dialogs would refuse (edited by hand, or written by an
// older version): the project's (ElementId 0) or an element's own, and what is wrong with it.
struct RequirementFault {
    int ElementId = 0;
    QString ElementName;
    QString Text;
};
std::vector<RequirementFault> RequirementFaults(const ProjectElements &elements,
                                                const AcceptanceSettings &project, std::uint8_t lang);

namespace ElementText
{
inline constexpr TextPair ReasonEmpty{"Укажите причину исключения.", "Give the reason for the exclusion."};
inline constexpr TextPair ReasonTooLong{"Причина длиннее 200 символов.",
                                        "The reason is longer than 200 characters."};
inline constexpr TextPair ReasonUnencodable{
    "В причине есть символы, которые нельзя сохранить в файле проекта: ",
    "The reason holds characters the project file cannot store: "};
} // namespace ElementText

inline constexpr int ExclusionReasonMaxLength = 200;

// A reason for leaving a reading out, as it is kept (SetExcluded: runs of blanks and line breaks
// made one blank): 1-200 characters, all of them storable in Windows-1251 (no control characters).
std::optional<ElementRefusal> CheckExclusionReason(const QString &reason);

// ---- Changes of the list (in memory; WriteElements stores them)

// AddElement and ChangeElement refuse what CheckElementName, CheckRequirement and CheckGrid
// refuse, and a location with characters the file cannot keep.

// Adds the element (its name made normal) with a new id, which is returned in *id.
std::optional<ElementRefusal> AddElement(ProjectElements &elements, Element element, int *id = nullptr);
// The element of element.Id becomes this one (name, kind, location, requirement, grid).
std::optional<ElementRefusal> ChangeElement(ProjectElements &elements, Element element);
// Removes the element; its records are left without element. False when there is no such element.
bool RemoveElement(ProjectElements &elements, int id);
// The records belong to the element id, or to none for id 0. False for an unknown id.
bool AssignRecords(ProjectElements &elements, CommentBox table, std::span<const QString> recordKeys, int id);
// Leaves the record out of the evaluation with the reason, or takes it back in (no reason).
void SetExcluded(ProjectElements &elements, CommentBox table, const QString &recordKey,
                 const std::optional<QString> &reason);

// ---- Storage in the comment file

namespace ElementKeys
{
inline const char *const Section = "Elements";
inline const char *const Name = "Name";
inline const char *const Kind = "Kind";
inline const char *const Location = "Location";
inline const char *const Fit = "Fit";
inline const char *const CMin = "CMin";
inline const char *const CNom = "CNom";
inline const char *const DevMinus = "DevMinus";
inline const char *const DevPlus = "DevPlus";
inline const char *const Grid = "Grid";
} // namespace ElementKeys

// Sections of a table's assignments (ElementH, ElementD, ElementScan) and exclusions (ExcludedH,
// ExcludedD, ExcludedScan).
const QString &ElementSectionOf(CommentBox table);
const QString &ExcludedSectionOf(CommentBox table);

// What a read of the elements took otherwise than the file holds it (a file edited by hand): a
// value it could not read (Key and Value as in the file; an assignment to an element that is not
// listed is one), a name or a reason longer than the dialogs allow (cut to that length), or a
// name that another element bears too, regardless of case. Element names the element concerned.
struct ElementReadFault {
    enum class Kind { Unreadable, NameCut, ReasonCut, DuplicateName };
    Kind What = Kind::Unreadable;
    QString Section;
    QString Key;
    QString Value;
    QString Element;
};

// The elements kept in a comment file. Entries without a name, and assignments to an element
// that is not listed, are passed over; so is a value that cannot be read (a grid that is no grid
// CheckGrid accepts, a kind, a distribution or a number that is none). A name longer than
// ElementNameMaxLength and a reason longer than ExclusionReasonMaxLength are cut to that length.
// With faults, what was passed over or cut is told there, in the order of the file.
ProjectElements ReadElements(const QString &commentPath, std::vector<ElementReadFault> *faults = nullptr);
// Stores the elements: only keys whose value differs are changed, so the rest of the file stays as
// it is, byte for byte; the file is rewritten once for all of them. Values the reader could not
// read stay as they are while their element is listed and nothing was given in their place. False
// when the file could not be written (it is then left as it was).
bool WriteElements(const QString &commentPath, const ProjectElements &elements);

// ---- Changes of the open project

inline constexpr UndoTexts UndoTextsElementAssign{
    {"Назначение элемента отменено", "Assignment to an element undone"},
    {"Назначение элемента восстановлено", "Assignment to an element redone"},
    {"Отмена назначения элемента", "Undo assignment to an element"},
    {"Восстановление назначения элемента", "Redo assignment to an element"}};
inline constexpr UndoTexts UndoTextsElementEdit{
    {"Изменение элемента отменено", "Change of an element undone"},
    {"Изменение элемента восстановлено", "Change of an element redone"},
    {"Отмена изменения элемента", "Undo change of an element"},
    {"Восстановление изменения элемента", "Redo change of an element"}};
inline constexpr UndoTexts UndoTextsElementDelete{
    {"Удаление элемента отменено", "Deletion of an element undone"},
    {"Удаление элемента восстановлено", "Deletion of an element redone"},
    {"Отмена удаления элемента", "Undo deletion of an element"},
    {"Восстановление удаления элемента", "Redo deletion of an element"}};
inline constexpr UndoTexts UndoTextsExclusion{
    {"Изменение исключённых показаний отменено", "Change of the excluded readings undone"},
    {"Изменение исключённых показаний восстановлено", "Change of the excluded readings redone"},
    {"Отмена изменения исключённых показаний", "Undo change of the excluded readings"},
    {"Восстановление изменения исключённых показаний", "Redo change of the excluded readings"}};

using ElementsChange = CommentPartChange;

// The elements of the open project become these, as one undoable step under the texts that marks
// the project as changed. Nothing happens when they equal the stored ones, no project is open or it
// is open read-only.
ElementsChange ChangeElements(ProjectStore &store, const ProjectElements &elements, const UndoTexts &texts);

// ---- Verdict of an element

enum class ElementVerdictKind {
    NotSet, // no c_min
    TooFew, // fewer than MinReadingsForQuantile readings, none of them below c_min
    NoFit,  // the log-normal fit cannot be made: a reading at or below zero
    Met,    // the fitted 5 % quantile is at least c_min
    NotMet, // it lies below c_min; or, with too few readings for it, a reading does
            // (Acceptance.Basis tells which)
};

struct ElementVerdict {
    ElementRequirement Requirement;
    SampleStats Stats;
    // Counts and shares below c_min, the fitted 5 % quantile and its margin (for Met and NotMet).
    AcceptanceResult Acceptance;
    // Readings outside c_nom − Δc_minus ... c_nom + Δc_plus (0 when the band is not given).
    std::size_t OutsideBand = 0;
    double OutsideBandShare = 0;
    ElementVerdictKind Kind = ElementVerdictKind::NotSet;
    // For Met and NotMet: mean and standard deviation the quantile is made of (of the logarithms
    // for the log-normal fit).
    double FitMean = 0, FitStdDev = 0;
};

// The verdict on the readings (excluded ones already left out) against the requirement.
ElementVerdict EvaluateElement(std::span<const double> readings, const ElementRequirement &requirement);
// True when the record belongs to the element id (0: to none) and is not excluded.
bool CountsFor(const ProjectElements &elements, CommentBox table, const QString &recordKey, int id);
// The cover readings of the records of table H or D that count for the element id (0: the
// records without element). The points of a scan count by the scan's key instead (CountsFor).
std::vector<double> ElementReadings(const ProjectElements &elements, CommentBox table, int id,
                                    std::span<const ArchiveRecord> records);

namespace ElementText
{
inline constexpr TextPair VerdictNotSet{"требование не задано", "requirement not set"};
// %1 readings, %2 MinReadingsForQuantile.
inline constexpr TextPair VerdictTooFew{
    "мало показаний для оценки по квантилю (%1 из %2); ни одного ниже c_min",
    "too few readings for the quantile test (%1 of %2); no reading below c_min"};
// %1 readings below c_min, %2 readings, %3 c_min.
inline constexpr TextPair VerdictBelowMin{"не выполнено: %1 из %2 показаний ниже c_min %3 мм",
                                          "not met: %1 of %2 readings below c_min %3 mm"};
inline constexpr TextPair ShortBelowMin{"не выполнено (%1 из %2 ниже c_min)",
                                        "not met (%1 of %2 below c_min)"};
inline constexpr TextPair VerdictNoFit{
    "логнормальное распределение неприменимо: есть показания не больше 0 мм",
    "log-normal fit not possible: readings at or below 0 mm"};
inline constexpr TextPair VerdictMet{"выполнено", "met"};
inline constexpr TextPair ShortNotMet{"не выполнено (−%1 мм)", "not met (−%1 mm)"};
inline constexpr TextPair ShortTooFew{"мало показаний (%1 из %2)", "too few readings (%1 of %2)"};
inline constexpr TextPair ShortNotSet{"c_min не задан", "c_min not set"};
inline constexpr TextPair ShortNoFit{"логнорм. неприменимо", "no log-normal fit"};
inline constexpr TextPair VerdictNotMet{"не выполнено, недостаёт %1 мм", "not met, short by %1 mm"};
// %1 mean, %2 standard deviation, %3 quantile, %4 the factor 1.645.
inline constexpr TextPair QuantileNormal{"5 %-квантиль = среднее − %4·s = %1 − %4·%2 = %3 мм",
                                         "5 % quantile = mean − %4·s = %1 − %4·%2 = %3 mm"};
inline constexpr TextPair QuantileLogNormal{
    "5 %-квантиль = exp(среднее ln − %4·s ln) = exp(%1 − %4·%2) = %3 мм",
    "5 % quantile = exp(mean of ln − %4·s of ln) = exp(%1 − %4·%2) = %3 mm"};
inline constexpr TextPair AgainstMin{"%1 c_min %2 мм", "%1 c_min %2 mm"};
} // namespace ElementText

// The verdict in a few words: "met", "not met, short by 1.25 mm", "not met: 3 of 15 readings
// below c_min 45 mm", "too few readings for the quantile test (15 of 20); no reading below c_min"...
QString VerdictText(const ElementVerdict &verdict, std::uint8_t lang, const QString &decimalPoint);
// The verdict in a word or two, for a column of verdicts: "met", "not met (−1.2 mm)", "not met (3 of
// 15 below c_min)", "too few readings (15 of 20)", "c_min not set".
QString VerdictShortText(const ElementVerdict &verdict, std::uint8_t lang, const QString &decimalPoint);
// The acceptance with its calculation, e.g. "5 % quantile = mean − 1.645·s = 41.20 − 1.645·6.30 =
// 30.84 mm ≥ c_min 25 mm: met"; the verdict alone when there is no quantile to show. The figures
// are printed with the digits it takes for the calculation to be true as printed: recomputed from
// the printed mean and s, it gives the printed quantile to its last digit, and the printed quantile
// stands on the side of c_min that the verdict says.
QString AcceptanceCalculationText(const ElementVerdict &verdict, std::uint8_t lang,
                                  const QString &decimalPoint);
