/*
 * Keeps the elements of a project: finds, checks and changes them, stores them in the comment file
 * and judges their readings. AddElement, ChangeElement and RemoveElement keep the list in the
 * order of the ids, which the halving search in PlaceOf depends on; assignments and exclusions are
 * held per table by record key. ReadElements takes what it can from the file and reports the rest,
 * and WriteElements reads the file again first so that unreadable values can stay. EvaluateElement
 * turns readings into a verdict, and the text functions choose enough digits for the printed
 * calculation to agree with it.
 */
#include "Elements.h"

#include "app/CodePage.h"
#include "app/Profile.h"
#include "project/CommentSections.h"
#include "project/Project.h"
#include "stats/CoverCompare.h"
#include "stats/StatsTexts.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// Tables count from 1, the arrays from 0. A table value of 0 would wrap to a huge index, so
// callers must pass a real table.
std::size_t TableIndex(CommentBox table)
{
    return std::size_t(table) - 1;
}

// Joins the id and the field with a point, so id 7 gives "7." and the field name. ReadFrom splits
// the key at its first point again.
QString ElementKey(int id, const char *field)
{
    return QString::number(id) + QLatin1Char('.') + QLatin1String(field);
}

std::optional<double> NumberOf(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok); // C locale: a point always
    // Text such as "inf" or "nan" converts without an error, hence the second test.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

using Entries = SectionEntries;

// The keys and values of the Elements section that stand for the list, element by element.
Entries ListValues(const std::vector<Element> &list)
{
    Entries v;
    for (const Element &e : list) {
        v.append({ElementKey(e.Id, ElementKeys::Name), e.Name});
        v.append({ElementKey(e.Id, ElementKeys::Kind), ElementKindKey(e.Kind)});
        // An empty location gets no line; the reader gives an empty text for a missing line, so
        // nothing is lost.
        if (!e.Location.isEmpty())
            v.append({ElementKey(e.Id, ElementKeys::Location), e.Location});
        if (e.Grid)
            v.append({ElementKey(e.Id, ElementKeys::Grid), GridValueText(*e.Grid)});
        if (!e.Requirement)
            continue;
        const ElementRequirement &r = *e.Requirement;
        // Written for each element with a requirement of its own, even when no number is set. The
        // reader takes this line as the sign that there is such a requirement; without it the
        // element would follow the project's after reloading.
        v.append({ElementKey(e.Id, ElementKeys::Fit),
                  r.Fit == FitKind::LogNormal ? QStringLiteral("LogNormal") : QStringLiteral("Normal")});
        const std::pair<const char *, const std::optional<double> *> numbers[] = {
            {ElementKeys::CMin, &r.CMin},
            {ElementKeys::CNom, &r.CNom},
            {ElementKeys::DevMinus, &r.DevMinus},
            {ElementKeys::DevPlus, &r.DevPlus}};
        for (const auto &[key, value] : numbers)
            if (*value)
                v.append({ElementKey(e.Id, key), AcceptanceNumberText(**value)});
    }
    return v;
}

// The entries of a table's assignments or exclusions, in the order of their keys (the order of
// time).
template <class V, class F> Entries SortedEntries(const QHash<QString, V> &map, F &&text)
{
    Entries v;
    v.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        v.append({it.key(), text(it.value())});
    // A QHash has no fixed order of iteration; without the sort the same map could be written in a
    // different order each time.
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

ElementRequirement RequirementOf(const AcceptanceSettings &project)
{
    // The project knows one deviation, which serves here as both the one below and the one above.
    return ElementRequirement{project.CMin, project.CNom, project.Deviation, project.Deviation, project.Fit};
}

ElementRequirement EffectiveRequirement(const Element &element, const AcceptanceSettings &project)
{
    // An element's own requirement replaces the project's as a whole. A value it leaves unset
    // stays unset and is not filled in from the project.
    return element.Requirement ? *element.Requirement : RequirementOf(project);
}

std::optional<CoverBand> BandOf(const ElementRequirement &r)
{
    return CoverBandOf(r.CNom, r.DevMinus, r.DevPlus);
}

QString ElementKindKey(ElementKind kind)
{
    // Indexed by the enum's value, so the order must follow ElementKind, as in ElementKindName.
    // These words are also what the file stores: after a change here, the old words in existing
    // files would no longer be recognized.
    static const char *const keys[] = {"slab", "wall", "column", "beam", "other"};
    return QLatin1String(keys[int(kind)]);
}

std::optional<ElementKind> ElementKindFromKey(const QString &key)
{
    // Runs up to Other, so a new kind has to stand before Other in the enum to be found.
    for (int k = 0; k <= int(ElementKind::Other); ++k)
        if (key.compare(ElementKindKey(ElementKind(k)), Qt::CaseInsensitive) == 0)
            return ElementKind(k);
    return std::nullopt;
}

TextPair ElementKindName(ElementKind kind)
{
    static constexpr TextPair names[] = {
        {"плита", "slab"}, {"стена", "wall"}, {"колонна", "column"}, {"балка", "beam"}, {"другое", "other"}};
    return names[int(kind)];
}

// ---- The list

namespace
{
// The place of the element id in the list, which is in the order of the ids; end() when it is not.
template <class List> auto PlaceOf(List &list, int id)
{
    const auto it =
        std::lower_bound(list.begin(), list.end(), id, [](const Element &e, int v) { return e.Id < v; });
    // When the id is missing, lower_bound stops at the next greater one: looking for 4 among 2, 5,
    // 7 gives 5, which must not pass for a match.
    return it != list.end() && it->Id == id ? it : list.end();
}
} // namespace

// The pointer leads into List itself, so it must not be used after elements have been added or
// removed.
const Element *ProjectElements::Find(int id) const
{
    const auto it = PlaceOf(List, id);
    return it == List.end() ? nullptr : &*it;
}

std::vector<const Element *> ProjectElements::MatchName(const QString &name) const
{
    const QString n = NormalElementName(name);
    std::vector<const Element *> folded;
    // An exact match ends the search and is returned alone, dropping the candidates gathered so
    // far. With "Slab" and "SLAB" listed, "Slab" gives one element but "slab" gives both.
    for (const Element &e : List) {
        if (e.Name == n)
            return {&e};
        if (e.Name.compare(n, Qt::CaseInsensitive) == 0)
            folded.push_back(&e);
    }
    return folded;
}

const Element *ProjectElements::FindByName(const QString &name) const
{
    const std::vector<const Element *> matched = MatchName(name);
    // Several names that differ in case alone leave the choice open, and that counts as not found.
    return matched.size() == 1 ? matched.front() : nullptr;
}

const Element *ProjectElements::ElementOf(CommentBox table, const QString &recordKey) const
{
    // 0 stands for no assignment, as AddElement gives ids from 1 on. An assigned id that is no
    // longer listed also ends in null, through Find.
    const int id = Assigned[TableIndex(table)].value(recordKey, 0);
    return id == 0 ? nullptr : Find(id);
}

std::optional<QString> ProjectElements::ExclusionOf(CommentBox table, const QString &recordKey) const
{
    const auto &excluded = Excluded[TableIndex(table)];
    const auto it = excluded.constFind(recordKey);
    // The key's presence is what excludes a record, so an empty reason comes back as an empty text
    // and not as none.
    return it == excluded.cend() ? std::nullopt : std::optional<QString>(*it);
}

bool ProjectElements::IsEmpty() const
{
    // Exclusions need no element, so an empty list alone does not make the whole empty.
    return List.empty() &&
           std::all_of(Assigned.begin(), Assigned.end(), [](const auto &a) { return a.isEmpty(); }) &&
           std::all_of(Excluded.begin(), Excluded.end(), [](const auto &x) { return x.isEmpty(); });
}

QString ElementRefusal::Text(std::uint8_t lang) const
{
    return Message.Text(lang) + Detail;
}

QString NormalElementName(const QString &name)
{
    return name.trimmed();
}

std::optional<ElementRefusal> CheckElementName(const ProjectElements &elements, const QString &name,
                                               int exceptId)
{
    const QString n = NormalElementName(name);
    if (n.isEmpty())
        return ElementRefusal{ElementText::NameEmpty, {}};
    // Counted in code points, as CutToLength counts when reading: a character that takes two
    // UTF-16 units counts once. Were the two to differ, an accepted name could come back cut.
    if (n.toUcs4().size() > ElementNameMaxLength)
        return ElementRefusal{ElementText::NameTooLong, {}};
    // The refused characters travel in Detail, and ElementRefusal::Text puts them after the
    // message.
    if (const QString refused = UnstorableCharacters(n); !refused.isEmpty())
        return ElementRefusal{ElementText::NameUnencodable, refused};
    // exceptId leaves out the element being changed, which would otherwise clash with its own
    // name. Case is ignored, as in MatchName, so that a typed name can pick a single element.
    for (const Element &e : elements.List)
        if (e.Id != exceptId && e.Name.compare(n, Qt::CaseInsensitive) == 0)
            return ElementRefusal{ElementText::NameTaken, e.Name};
    return std::nullopt;
}

std::optional<ElementRefusal> CheckRequirement(const ElementRequirement &r)
{
    // Unset values pass and 0 is allowed. NaN needs the isfinite test, because NaN < 0 is false.
    for (const auto &v : {r.CMin, r.CNom, r.DevMinus, r.DevPlus})
        if (v && (!std::isfinite(*v) || *v < 0))
            return ElementRefusal{ElementText::Negative, {}};
    // The nominal and its two deviations are set together or not at all. Comparing each with the
    // nominal catches a nominal without deviations as well as a deviation without a nominal.
    if (r.CNom.has_value() != r.DevMinus.has_value() || r.CNom.has_value() != r.DevPlus.has_value())
        return ElementRefusal{ElementText::NeedsNominal, {}};
    // BandOf(r) and DevMinus are used here without a test of their own, so this step has to follow
    // the one above. With c_min 22 and a nominal of 25 less 5, the band begins at 20, and the
    // refusal reads 22 > 25 − 5.
    if (r.CMin && r.CNom && CoverCompare::Above(*r.CMin, BandOf(r)->Low))
        return ElementRefusal{ElementText::MinAboveBand,
                              AcceptanceNumberText(*r.CMin) + QStringLiteral(" > ") +
                                  AcceptanceNumberText(*r.CNom) + QStringLiteral(" − ") +
                                  AcceptanceNumberText(*r.DevMinus)};
    return std::nullopt;
}

std::vector<RequirementFault> RequirementFaults(const ProjectElements &elements,
                                                const AcceptanceSettings &project, std::uint8_t lang)
{
    std::vector<RequirementFault> faults;
    // Id 0 with an empty name stands for the project's own requirement. It is reported once, not
    // again for each element that follows it.
    if (const QString fault = CheckAcceptance(project, lang); !fault.isEmpty())
        faults.push_back({0, {}, fault});
    for (const Element &e : elements.List)
        if (e.Requirement)
            if (const auto refusal = CheckRequirement(*e.Requirement))
                faults.push_back({e.Id, e.Name, refusal->Text(lang)});
    return faults;
}

std::optional<ElementRefusal> CheckExclusionReason(const QString &reason)
{
    // Checked in the form SetExcluded stores, with runs of blanks reduced to one, so blanks that
    // will not be kept do not count towards the length.
    const QString r = reason.simplified();
    if (r.isEmpty())
        return ElementRefusal{ElementText::ReasonEmpty, {}};
    if (r.toUcs4().size() > ExclusionReasonMaxLength)
        return ElementRefusal{ElementText::ReasonTooLong, {}};
    if (const QString refused = UnstorableCharacters(r); !refused.isEmpty())
        return ElementRefusal{ElementText::ReasonUnencodable, refused};
    return std::nullopt;
}

namespace
{
// The requirement and the grid of an element, when it has them.
std::optional<ElementRefusal> CheckElementValues(const Element &element)
{
    if (element.Requirement)
        if (auto refusal = CheckRequirement(*element.Requirement))
            return refusal;
    if (element.Grid)
        if (const auto fault = CheckGrid(*element.Grid))
            return ElementRefusal{*fault, {}};
    return std::nullopt;
}
} // namespace

// Everything is checked before the list is touched, so a refusal leaves the elements as they were.
// An Id set by the caller is ignored; id, when given, receives the new one on success alone.
std::optional<ElementRefusal> AddElement(ProjectElements &elements, Element element, int *id)
{
    element.Name = NormalElementName(element.Name);
    if (auto refusal = CheckElementName(elements, element.Name))
        return refusal;
    if (const QString refused = UnstorableCharacters(element.Location); !refused.isEmpty())
        return ElementRefusal{ElementText::LocationUnencodable, refused};
    if (auto refusal = CheckElementValues(element))
        return refusal;
    // The id after the largest; after the largest there is, the first one free. The list stays in
    // the order of the ids.
    std::vector<int> ids;
    ids.reserve(elements.List.size());
    for (const Element &e : elements.List)
        ids.push_back(e.Id);
    std::sort(ids.begin(), ids.end());
    int next = 1;
    // Ids 1, 2, 5 give 6, not the gap at 3. Gaps are used once the largest int is taken: with 1,
    // 2, 4 and that largest one, next climbs to 3 and the loop stops at 4. An empty list gives 1.
    if (!ids.empty() && ids.back() < std::numeric_limits<int>::max())
        next = ids.back() + 1;
    else
        for (const int used : ids)
            if (used == next)
                ++next;
            else if (used > next)
                break;
    element.Id = next;
    elements.List.insert(std::upper_bound(elements.List.begin(), elements.List.end(), next,
                                          [](int id, const Element &e) { return id < e.Id; }),
                         element);
    if (id)
        *id = next;
    return std::nullopt;
}

// Replaces the whole element that has the given Id, so the caller must fill in all its fields, not
// just the changed ones. Assignments refer to the id and therefore stay. A refusal leaves the
// stored element as it was.
std::optional<ElementRefusal> ChangeElement(ProjectElements &elements, Element element)
{
    const auto it = PlaceOf(elements.List, element.Id);
    if (it == elements.List.end())
        return ElementRefusal{ElementText::NoSuchElement, {}};
    element.Name = NormalElementName(element.Name);
    // A name kept as it was is not refused for another element of the same name (two of them in
    // a file edited by hand): the element's other values can still be changed.
    if (auto refusal = CheckElementName(element.Name == it->Name ? ProjectElements{} : elements, element.Name,
                                        element.Id))
        return refusal;
    if (const QString refused = UnstorableCharacters(element.Location); !refused.isEmpty())
        return ElementRefusal{ElementText::LocationUnencodable, refused};
    if (auto refusal = CheckElementValues(element))
        return refusal;
    *it = element;
    return std::nullopt;
}

bool RemoveElement(ProjectElements &elements, int id)
{
    const auto it = PlaceOf(elements.List, id);
    if (it == elements.List.end())
        return false;
    elements.List.erase(it);
    // Without this, the records could pass to another element: when the largest id is removed,
    // AddElement may give it out again. Exclusions stay, since they belong to the record and not
    // to an element.
    for (auto &assigned : elements.Assigned)
        assigned.removeIf([id](const auto &entry) { return entry.value() == id; });
    return true;
}

bool AssignRecords(ProjectElements &elements, CommentBox table, std::span<const QString> recordKeys, int id)
{
    // Refused before the first key is changed, so an unknown id leaves the assignments whole. Id 0
    // needs no element: it takes the assignments away.
    if (id != 0 && !elements.Find(id))
        return false;
    auto &assigned = elements.Assigned[TableIndex(table)];
    // One id is held per key, so assigning a record again moves it from its former element to this
    // one.
    for (const QString &key : recordKeys) {
        if (id == 0)
            assigned.remove(key);
        else
            assigned.insert(key, id);
    }
    return true;
}

void SetExcluded(ProjectElements &elements, CommentBox table, const QString &recordKey,
                 const std::optional<QString> &reason)
{
    // The reason is stored without being checked; CheckExclusionReason is there for the caller to
    // ask beforehand.
    auto &excluded = elements.Excluded[TableIndex(table)];
    if (reason)
        excluded.insert(recordKey, reason->simplified());
    else
        excluded.remove(recordKey);
}

// ---- Storage

const QString &ElementSectionOf(CommentBox table)
{
    // The order is that of the table values, H, D, scan. The names are static, so the returned
    // reference stays valid.
    static const QString names[3] = {QStringLiteral("ElementH"), QStringLiteral("ElementD"),
                                     QStringLiteral("ElementScan")};
    return names[TableIndex(table)];
}

const QString &ExcludedSectionOf(CommentBox table)
{
    static const QString names[3] = {QStringLiteral("ExcludedH"), QStringLiteral("ExcludedD"),
                                     QStringLiteral("ExcludedScan")};
    return names[TableIndex(table)];
}

namespace
{
// The fields of an element in the Elements section, by their place in ElementFields.
enum ElementField {
    FieldName,
    FieldKind,
    FieldLocation,
    FieldGrid,
    FieldFit,
    FieldCMin,
    FieldCNom,
    FieldDevMinus,
    FieldDevPlus,
    // Not a field: it gives the size of the arrays that the others index.
    FieldCount
};
const char *const ElementFields[FieldCount] = {
    ElementKeys::Name, ElementKeys::Kind, ElementKeys::Location, ElementKeys::Grid,   ElementKeys::Fit,
    ElementKeys::CMin, ElementKeys::CNom, ElementKeys::DevMinus, ElementKeys::DevPlus};

int FieldOf(const QString &name)
{
    for (int f = 0; f < FieldCount; ++f)
        if (name.compare(QLatin1String(ElementFields[f]), Qt::CaseInsensitive) == 0)
            return f;
    return -1;
}

// The text cut to at most length characters (whole code points).
QString CutToLength(const QString &text, int length)
{
    // n counts characters and units their UTF-16 length. A surrogate pair moves units by two, so
    // the cut cannot fall inside a pair.
    qsizetype units = 0;
    for (int n = 0; n < length && units < text.size(); ++n)
        units += text[units].isHighSurrogate() && units + 1 < text.size() && text[units + 1].isLowSurrogate()
                     ? 2
                     : 1;
    return units < text.size() ? text.left(units) : text;
}

// A value of the file that the reader passes over: its key (upper case), the element it belongs
// to (0: none) and what the reader made of it instead, as ListValues writes that (null: nothing).
struct UnreadValue {
    QString Key;
    int Id = 0;
    QString Fallback;
};

struct ReadOutcome {
    ProjectElements Elements;
    std::vector<UnreadValue> UnreadList;            // of the Elements section
    std::array<QSet<QString>, 3> UnreadAssignments; // keys of values that are no id
};

// Works in stages: the section's lines are gathered into elements, names are compared, then the
// tables are read. The list must be complete and in order before the last stage, which looks up
// each assigned id with Find. faults may be null, as when WriteElements calls; the outcome is the
// same.
ReadOutcome ReadFrom(const ProfileFile &file, std::vector<ElementReadFault> *faults)
{
    ReadOutcome out;
    ProjectElements &result = out.Elements;
    const QString listSection = QString::fromLatin1(ElementKeys::Section);
    const auto fault = [&](ElementReadFault::Kind what, const QString &section, const QString &key,
                           const QString &value, const QString &element) {
        if (faults)
            faults->push_back({what, section, key, value, element});
    };

    // The lines of each element, by its id and field: one pass over the section, then sorted by
    // id (the first of lines for the same field counts).
    const QList<QPair<QString, QString>> lines = file.ReadSection(listSection);
    struct Line {
        int id;
        int field; // -1: no field of an element
        qsizetype index;
    };
    std::vector<Line> byId;
    byId.reserve(std::size_t(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &key = lines[i].first;
        // A key like "7.x" splits into id 7 and field x. "x", "x.7" and "0.x" belong to no
        // element.
        const qsizetype dot = key.indexOf(QLatin1Char('.'));
        bool ok = false;
        const int id = dot < 0 ? 0 : key.left(dot).toInt(&ok);
        if (dot < 0 || !ok || id <= 0) {
            // No element's: kept as it is.
            out.UnreadList.push_back({key.toUpper(), 0, {}});
            fault(ElementReadFault::Kind::Unreadable, listSection, key, lines[i].second, {});
            continue;
        }
        byId.push_back({id, FieldOf(key.mid(dot + 1)), i});
    }
    // Stability keeps the lines of one id in file order, so that the first of repeated ones wins
    // below. The sort also brings the elements into result.List by rising id, as PlaceOf needs.
    std::stable_sort(byId.begin(), byId.end(), [](const Line &a, const Line &b) { return a.id < b.id; });

    for (std::size_t first = 0; first < byId.size();) {
        const int id = byId[first].id;
        std::size_t end = first;
        std::array<qsizetype, FieldCount> at;
        // -1 marks a field without a line; 0 could not, being the index of the section's first
        // line.
        at.fill(-1);
        std::vector<qsizetype> unknown;
        for (; end < byId.size() && byId[end].id == id; ++end) {
            const Line &l = byId[end];
            if (l.field < 0)
                unknown.push_back(l.index);
            else if (at[std::size_t(l.field)] < 0)
                at[std::size_t(l.field)] = l.index;
        }
        // Moved on before the element is examined, because the continue for a nameless one would
        // otherwise repeat the same run forever.
        first = end;
        const auto has = [&](int f) { return at[std::size_t(f)] >= 0; };
        const auto value = [&](int f) { return has(f) ? lines[at[std::size_t(f)]].second : QString(); };
        const auto keyOf = [&](int f) { return lines[at[std::size_t(f)]].first; };

        Element e;
        e.Id = id;
        const QString stored = NormalElementName(value(FieldName));
        // Trimmed a second time, since the cut may fall just after a blank inside the name.
        e.Name = NormalElementName(CutToLength(stored, ElementNameMaxLength));
        // The element is not listed, so nothing of it goes into UnreadList, and assignments to its
        // id are reported as faults further down.
        if (e.Name.isEmpty()) {
            // Nothing of a nameless element is read.
            for (int f = 0; f < FieldCount; ++f)
                if (has(f))
                    fault(ElementReadFault::Kind::Unreadable, listSection, keyOf(f), value(f), {});
            for (const qsizetype i : unknown)
                fault(ElementReadFault::Kind::Unreadable, listSection, lines[i].first, lines[i].second, {});
            continue;
        }
        // stored is already trimmed, so blanks around the name in the file do not count as a cut.
        if (e.Name != stored)
            fault(ElementReadFault::Kind::NameCut, listSection, keyOf(FieldName), {}, e.Name);
        // fallback must be the very text ListValues would write for the value the element is left
        // with. WriteElements compares the two to tell whether the user has changed the value
        // since.
        const auto unread = [&](int f, const QString &fallback) {
            out.UnreadList.push_back({keyOf(f).toUpper(), id, fallback});
            fault(ElementReadFault::Kind::Unreadable, listSection, keyOf(f), value(f), e.Name);
        };
        for (const qsizetype i : unknown) {
            out.UnreadList.push_back({lines[i].first.toUpper(), id, {}});
            fault(ElementReadFault::Kind::Unreadable, listSection, lines[i].first, lines[i].second, e.Name);
        }
        if (has(FieldKind)) {
            if (const auto kind = ElementKindFromKey(value(FieldKind)))
                e.Kind = *kind;
            else
                unread(FieldKind, ElementKindKey(ElementKind::Other));
        }
        e.Location = value(FieldLocation);
        if (has(FieldGrid)) {
            e.Grid = GridFromValueText(value(FieldGrid));
            if (!e.Grid)
                unread(FieldGrid, {});
        }
        // The line for the fit decides whether the element has its own requirement; the four
        // numbers are read along with it and not without it.
        if (has(FieldFit)) {
            ElementRequirement r;
            const QString fit = value(FieldFit).trimmed();
            if (fit.compare(QLatin1String("LogNormal"), Qt::CaseInsensitive) == 0)
                r.Fit = FitKind::LogNormal;
            else if (fit.compare(QLatin1String("Normal"), Qt::CaseInsensitive) != 0)
                unread(FieldFit, QStringLiteral("Normal"));
            const std::pair<int, std::optional<double> *> numbers[] = {{FieldCMin, &r.CMin},
                                                                       {FieldCNom, &r.CNom},
                                                                       {FieldDevMinus, &r.DevMinus},
                                                                       {FieldDevPlus, &r.DevPlus}};
            for (const auto &[f, number] : numbers) {
                *number = NumberOf(value(f));
                // An empty value means not set and is no fault. Other text that gives no finite
                // number is remembered and reported.
                if (!*number && !value(f).trimmed().isEmpty())
                    unread(f, {});
            }
            // Taken without CheckRequirement: a negative c_min, for instance, is loaded as it
            // stands, and RequirementFaults names it later.
            e.Requirement = r;
        }
        result.List.push_back(e);
    }

    // Names that differ only in case: the first is the one the name picks without regard to case.
    if (faults) {
        // Maps the folded name to the spelling met first. A third alike name is therefore reported
        // against the first one, not the second.
        QHash<QString, QString> seen;
        seen.reserve(qsizetype(result.List.size()));
        for (const Element &e : result.List) {
            const QString folded = e.Name.toCaseFolded();
            const auto it = seen.constFind(folded);
            if (it == seen.cend())
                seen.insert(folded, e.Name);
            else
                fault(ElementReadFault::Kind::DuplicateName, listSection, {}, *it, e.Name);
        }
    }

    // The file's keys compare without regard to case, as for the comments: a record key written
    // in another case (by hand) is the key of the record, which is made in upper case.
    for (const CommentBox table : ElementTables) {
        const std::size_t t = TableIndex(table);
        auto &assigned = result.Assigned[t];
        const QString section = ElementSectionOf(table);
        for (const auto &[key, value] : file.ReadSection(section)) {
            bool ok = false;
            const int id = value.toInt(&ok);
            const Element *e = ok ? result.Find(id) : nullptr;
            if (!e) {
                // Text that is no positive number is remembered, so that WriteElements can keep
                // its line. A proper id without an element is reported but not remembered.
                if (!ok || id <= 0)
                    out.UnreadAssignments[t].insert(key.toUpper());
                fault(ElementReadFault::Kind::Unreadable, section, key, value, {});
            } else if (!assigned.contains(key.toUpper())) {
                assigned.insert(key.toUpper(), id);
            }
        }
        auto &excluded = result.Excluded[t];
        const QString excludedSection = ExcludedSectionOf(table);
        // Of several lines whose keys differ in case alone, the first one counts, as for the
        // assignments.
        for (const auto &[key, value] : file.ReadSection(excludedSection))
            if (!excluded.contains(key.toUpper())) {
                const QString reason = CutToLength(value, ExclusionReasonMaxLength);
                // CutToLength either shortens the text or returns it whole, so comparing sizes is
                // enough to notice a cut.
                if (reason.size() != value.size())
                    fault(ElementReadFault::Kind::ReasonCut, excludedSection, key, reason, {});
                excluded.insert(key.toUpper(), reason);
            }
    }
    return out;
}
} // namespace

ProjectElements ReadElements(const QString &commentPath, std::vector<ElementReadFault> *faults)
{
    // An empty path gives no elements and adds no faults.
    if (commentPath.isEmpty())
        return {};
    return ReadFrom(ProfileFile(commentPath, CodePage::Windows1251), faults).Elements;
}

bool WriteElements(const QString &commentPath, const ProjectElements &elements)
{
    if (commentPath.isEmpty())
        return false;
    // The same code page as in ReadElements; with another one, Cyrillic names and reasons would
    // not be read back as they were written.
    ProfileFile file(commentPath, CodePage::Windows1251);
    // What the reader could not read stays, while its element is listed and nothing else is
    // wanted in its place.
    const ReadOutcome stored = ReadFrom(file, nullptr);
    Entries list = ListValues(elements.List);
    QHash<QString, QString> unread; // key: what the reader made of it
    for (const UnreadValue &u : stored.UnreadList)
        if (u.Id == 0 || elements.Find(u.Id))
            unread.insert(u.Key, u.Fallback);
    QSet<QString> kept;
    Entries wanted;
    wanted.reserve(list.size());
    for (auto &entry : list) {
        const auto it = unread.constFind(entry.first.toUpper());
        // Suppose the file holds an unknown kind, which was read as "other". If the list still
        // says "other", the entry is skipped and the key stays in unread, so the original word is
        // kept. If the user chose "wall", the texts differ and the new value is written.
        if (it != unread.cend() && !it->isNull() && *it == entry.second)
            continue; // the line in the file stays
        // Reached when the value differs from the fallback, or when the fallback is null: the
        // reader had made nothing of the line, so a value for its key must be new. Taking the key
        // out of unread lets the old line be replaced.
        if (it != unread.cend())
            unread.erase(it); // given anew
        wanted.append(std::move(entry));
    }
    // Keys still in unread have no new value, so their lines are to stay.
    for (auto it = unread.cbegin(); it != unread.cend(); ++it)
        kept.insert(it.key());
    QList<ProfileChange> changes;
    SectionChanges(file, QString::fromLatin1(ElementKeys::Section), wanted, changes, &kept);
    for (const CommentBox table : ElementTables) {
        const std::size_t t = TableIndex(table);
        SectionChanges(file, ElementSectionOf(table),
                       SortedEntries(elements.Assigned[t], [](int id) { return QString::number(id); }),
                       changes, &stored.UnreadAssignments[t]);
        // No set of kept keys is passed: the reader accepts whatever text stands as a reason, so
        // this section has no unreadable values.
        SectionChanges(file, ExcludedSectionOf(table),
                       SortedEntries(elements.Excluded[t], [](const QString &reason) { return reason; }),
                       changes);
    }
    // One rewrite of the file for all of them: an assignment of many records changes many keys.
    return file.WriteMany(changes) != ProfileResult::Failed;
}

ElementsChange ChangeElements(ProjectStore &store, const ProjectElements &elements, const UndoTexts &texts)
{
    const QString path = store.CommentPath();
    // Both functions work on the file at path and not on a copy in memory: the first reads it anew
    // to see whether it already holds these elements, the second writes them.
    return ChangeCommentPart(
        store, texts, [&] { return ReadElements(path) == elements; },
        [&] { return WriteElements(path, elements); });
}

// ---- Verdict

ElementVerdict EvaluateElement(std::span<const double> readings, const ElementRequirement &requirement)
{
    ElementVerdict v;
    v.Requirement = requirement;
    v.Stats = ComputeSampleStats(readings);
    // The band is counted here, with its two deviations; c_min and the quantile by the acceptance.
    const AcceptanceSettings settings{requirement.CMin, {}, {}, requirement.Fit};
    v.Acceptance = EvaluateAcceptance(readings, v.Stats, settings);
    if (const std::optional<CoverBand> band = BandOf(requirement)) {
        for (const double x : readings)
            if (band->Outside(x))
                ++v.OutsideBand;
        // The share is taken of the readings the acceptance counted. With none it keeps its
        // initial value instead of dividing by zero.
        if (v.Acceptance.Count > 0)
            v.OutsideBandShare = double(v.OutsideBand) / double(v.Acceptance.Count);
    }
    switch (v.Acceptance.Outcome) {
    case AcceptanceOutcome::NoRequirement:
        v.Kind = ElementVerdictKind::NotSet;
        break;
    case AcceptanceOutcome::TooSmall:
        // On the quantile, enough readings yet no quantile: the log-normal fit of a reading at or
        // below zero.
        v.Kind = v.Acceptance.Basis == VerdictBasis::Readings ? ElementVerdictKind::TooFew
                                                              : ElementVerdictKind::NoFit;
        break;
    case AcceptanceOutcome::Met:
    case AcceptanceOutcome::NotMet:
        v.Kind = v.Acceptance.Outcome == AcceptanceOutcome::Met ? ElementVerdictKind::Met
                                                                : ElementVerdictKind::NotMet;
        if (v.Acceptance.Basis == VerdictBasis::Readings)
            break; // no fit to show
        if (requirement.Fit == FitKind::LogNormal) {
            // The mean and deviation are those of the logarithms, the figures
            // LogNormalOperandDecimals puts back through exp. A reading at or below zero has led
            // to TooSmall above, so the logarithms taken here are defined.
            std::vector<double> logs;
            logs.reserve(readings.size());
            for (const double x : readings)
                if (std::isfinite(x))
                    logs.push_back(std::log(x));
            const SampleStats l = ComputeSampleStats(logs);
            v.FitMean = l.Mean;
            v.FitStdDev = l.StdDev;
        } else {
            v.FitMean = v.Stats.Mean;
            v.FitStdDev = v.Stats.StdDev;
        }
        break;
    }
    return v;
}

bool CountsFor(const ProjectElements &elements, CommentBox table, const QString &recordKey, int id)
{
    // An unassigned key yields 0, so id 0 asks for the records without an element. An exclusion
    // outweighs an assignment.
    return elements.Assigned[TableIndex(table)].value(recordKey, 0) == id &&
           !elements.Excluded[TableIndex(table)].contains(recordKey);
}

std::vector<double> ElementReadings(const ProjectElements &elements, CommentBox table, int id,
                                    std::span<const ArchiveRecord> records)
{
    std::vector<double> readings;
    for (const ArchiveRecord &r : records)
        if (CountsFor(elements, table, RecordCommentKeyOf(r), id))
            readings.push_back(CoverReading(r));
    return readings;
}

namespace
{
bool OnReadings(const ElementVerdict &v)
{
    return v.Kind == ElementVerdictKind::NotMet && v.Acceptance.Basis == VerdictBasis::Readings;
}

// Met counts as judged on the quantile whatever its basis. NotSet, TooFew and NoFit are neither on
// the readings nor on the quantile, as they have no result to explain.
bool OnQuantile(const ElementVerdict &v)
{
    return (v.Kind == ElementVerdictKind::Met || v.Kind == ElementVerdictKind::NotMet) && !OnReadings(v);
}

// fewest is the least number of decimals to print: 2 in the full texts, 1 in the short one.
int QuantileDecimalsOf(const ElementVerdict &v, int fewest = 2)
{
    return QuantileDecimals(v.Acceptance.Quantile05, v.Requirement.CMin.value_or(0),
                            v.Kind == ElementVerdictKind::Met, fewest);
}

// A figure printed with '.' as a whole number of its last digits: "-21.20" gives -2120.
qint64 DigitsOf(const QString &printed)
{
    QString t = printed;
    // toLongLong gives 0 for text with a point. The result counts units of the last printed digit,
    // so it can be compared only with figures of the same number of decimals.
    t.remove(QLatin1Char('.'));
    return t.toLongLong();
}

qint64 PowerOfTen(int n)
{
    // n of 0 or less gives 1, so the divisor handed to RoundedQuotient is not 0. The largest power
    // that fits is 10 to the 18th.
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// x / d rounded half away from zero (d > 0).
qint64 RoundedQuotient(qint64 x, qint64 d)
{
    // Integer division cuts towards zero, so half the divisor is added first and negative values
    // are mirrored: 24 by 10 gives 2, 25 gives 3, -25 gives -3.
    return x >= 0 ? (x + d / 2) / d : -((-x + d / 2) / d);
}

// The digits mean and s of the normal fit are printed with: the fewest, from 2 on, for which
// mean − 1.645·s recomputed from the printed figures rounds to the printed quantile. The sums are
// made on whole numbers of digits, as a reader with a calculator makes them.
int NormalOperandDecimals(const ElementVerdict &v, int quantileDecimals)
{
    const QString dot = QStringLiteral(".");
    const qint64 q = DigitsOf(StatsNumberText(v.Acceptance.Quantile05, quantileDecimals, dot));
    // Starting no lower than quantileDecimals − 3 keeps the exponent d + 3 − quantileDecimals
    // below from going negative.
    const int first = std::max(2, quantileDecimals - 3);
    for (int d = first; d <= 9; ++d) {
        const qint64 m = DigitsOf(StatsNumberText(v.FitMean, d, dot));
        const qint64 s = DigitsOf(StatsNumberText(v.FitStdDev, d, dot));
        // 1.645 = 1645 / 10³: the result in units of 10^-(d + 3).
        const qint64 exact = 1000 * m - 1645 * s;
        // With mean 25.00, s 2.00 and two decimals, exact is 2500000 − 329000 = 2171000. Divided
        // by 1000 that is 2171, which matches a printed quantile of 21.71.
        if (RoundedQuotient(exact, PowerOfTen(d + 3 - quantileDecimals)) == q)
            return d;
    }
    // No number of digits tried gave the printed quantile back, so the largest one is used.
    return 9;
}

// The same for exp(mean of ln − 1.645·s of ln), from 4 digits on.
int LogNormalOperandDecimals(const ElementVerdict &v, int quantileDecimals)
{
    const QString dot = QStringLiteral(".");
    const QString q = StatsNumberText(v.Acceptance.Quantile05, quantileDecimals, dot);
    // An error in the logarithm is multiplied by the quantile itself: at a quantile of 20, an
    // error of 0.0005 in the mean moves the result by about 0.01. Too few digits here would soon
    // show in the quantile.
    for (int d = 4; d <= 10; ++d) {
        const double m = StatsNumberText(v.FitMean, d, dot).toDouble();
        const double s = StatsNumberText(v.FitStdDev, d, dot).toDouble();
        if (StatsNumberText(std::exp(m - NormalZ05 * s), quantileDecimals, dot) == q)
            return d;
    }
    return 10;
}
} // namespace

QString VerdictText(const ElementVerdict &v, std::uint8_t lang, const QString &dp)
{
    using namespace ElementText;
    switch (v.Kind) {
    case ElementVerdictKind::NotSet:
        return VerdictNotSet.Text(lang);
    case ElementVerdictKind::TooFew:
        return VerdictTooFew.Text(lang).arg(v.Acceptance.Count).arg(MinReadingsForQuantile);
    case ElementVerdictKind::NoFit:
        return VerdictNoFit.Text(lang);
    case ElementVerdictKind::Met:
        return VerdictMet.Text(lang);
    case ElementVerdictKind::NotMet:
        if (OnReadings(v))
            return VerdictBelowMin.Text(lang)
                .arg(v.Acceptance.BelowMin)
                .arg(v.Acceptance.Count)
                .arg(GivenNumberText(v.Requirement.CMin.value_or(0), dp));
        // The margin is below zero when the quantile misses c_min; turning its sign gives the
        // shortfall as a positive figure.
        return VerdictNotMet.Text(lang).arg(StatsNumberText(
            -v.Acceptance.Margin, ShortfallDecimals(v.Acceptance.Margin, QuantileDecimalsOf(v)), dp));
    }
    // Each kind has returned above; this serves a value outside the enum.
    return {};
}

QString VerdictShortText(const ElementVerdict &v, std::uint8_t lang, const QString &dp)
{
    using namespace ElementText;
    switch (v.Kind) {
    case ElementVerdictKind::NotSet:
        return ShortNotSet.Text(lang);
    case ElementVerdictKind::TooFew:
        return ShortTooFew.Text(lang).arg(v.Acceptance.Count).arg(MinReadingsForQuantile);
    case ElementVerdictKind::NoFit:
        return ShortNoFit.Text(lang);
    case ElementVerdictKind::Met:
        return VerdictMet.Text(lang);
    case ElementVerdictKind::NotMet:
        if (OnReadings(v))
            return ShortBelowMin.Text(lang).arg(v.Acceptance.BelowMin).arg(v.Acceptance.Count);
        // One decimal, or as many as the quantile takes to stand below c_min and the shortfall not
        // to read as zero.
        return ShortNotMet.Text(lang).arg(StatsNumberText(
            -v.Acceptance.Margin, ShortfallDecimals(v.Acceptance.Margin, QuantileDecimalsOf(v, 1)), dp));
    }
    return {};
}

QString AcceptanceCalculationText(const ElementVerdict &v, std::uint8_t lang, const QString &dp)
{
    using namespace ElementText;
    // A verdict that does not rest on the quantile has no calculation to show, so the plain
    // verdict stands in and callers need no case of their own.
    if (!OnQuantile(v))
        return VerdictText(v, lang, dp);
    const bool log = v.Requirement.Fit == FitKind::LogNormal;
    const int qd = QuantileDecimalsOf(v);
    // The search for the digits of the mean and deviation uses the same qd the quantile is printed
    // with below. With different ones, a reader recomputing the line could get another last digit.
    const int decimals = log ? LogNormalOperandDecimals(v, qd) : NormalOperandDecimals(v, qd);
    // The four texts are filled in by one call, in the order mean, deviation, quantile, factor;
    // the translations in both languages must number their places accordingly.
    const QString quantile =
        (log ? QuantileLogNormal : QuantileNormal)
            .Text(lang)
            .arg(StatsNumberText(v.FitMean, decimals, dp), StatsNumberText(v.FitStdDev, decimals, dp),
                 StatsNumberText(v.Acceptance.Quantile05, qd, dp), StatsNumberText(NormalZ05, 3, dp));
    const QString against = AgainstMin.Text(lang).arg(v.Kind == ElementVerdictKind::Met ? QStringLiteral("≥")
                                                                                        : QStringLiteral("<"),
                                                      GivenNumberText(v.Requirement.CMin.value_or(0), dp));
    // VerdictText works with the same default number of quantile decimals, so the shortfall it
    // names is based on the same precision as the quantile before it.
    return quantile + QLatin1Char(' ') + against + QStringLiteral(": ") + VerdictText(v, lang, dp);
}
