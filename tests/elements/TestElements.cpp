// Structural elements: the checks of names and requirements, their storage in the project's
// comment file next to the comments, and the verdict of each element.

#include "CoverReadings.h"
#include "ProjectTestKit.h"
#include "QtPrinters.h"

#include "app/Profile.h"
#include "elements/ElementSummary.h"
#include "elements/Elements.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <random>
#include <set>
#include <tuple>

using namespace kit;

namespace
{

ElementRequirement Req(std::optional<double> cmin, std::optional<double> cnom = {},
                       std::optional<double> devMinus = {}, std::optional<double> devPlus = {},
                       FitKind fit = FitKind::Normal)
{
    return ElementRequirement{cmin, cnom, devMinus, devPlus, fit};
}

Element Named(const QString &name, ElementKind kind = ElementKind::Other,
              std::optional<ElementRequirement> requirement = {})
{
    Element e;
    e.Name = name;
    e.Kind = kind;
    e.Requirement = requirement;
    return e;
}

// ---- Checks

struct NameCase {
    const char *Name; // UTF-8
    const TextPair *Refused;
    const char *Detail;
};

TEST(Elements, NamesAreCheckedAsTheyAreKept)
{
    ProjectElements elements;
    int slab = 0;
    ASSERT_FALSE(AddElement(elements, Named(QStringLiteral("  Плита П1 ")), &slab));
    EXPECT_EQ(elements.Find(slab)->Name, QStringLiteral("Плита П1"));
    ASSERT_FALSE(AddElement(elements, Named(QStringLiteral("Wall"))));

    const QString hundred(100, QChar(0x0416)); // Ж, a Cyrillic letter Windows-1251 holds
    const NameCase cases[] = {
        {"", &ElementText::NameEmpty, ""},
        {" \t ", &ElementText::NameEmpty, ""},
        {"Ось А € №5 «балка»", nullptr, ""},
        {"Slab ✓ and ✓ 😀", &ElementText::NameUnencodable, "✓😀"},
        {"Slab\x01", &ElementText::NameUnencodable, "\x01"},
        {"плита п1", &ElementText::NameTaken, "Плита П1"},
        {"WALL", &ElementText::NameTaken, "Wall"},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto refusal = CheckElementName(elements, QString::fromUtf8(c.Name));
        ASSERT_EQ(refusal.has_value(), c.Refused != nullptr);
        if (!refusal)
            continue;
        EXPECT_STREQ(refusal->Message.Eng, c.Refused->Eng);
        EXPECT_EQ(refusal->Detail, QString::fromUtf8(c.Detail));
        EXPECT_EQ(refusal->Text(LangRus), QString::fromUtf8(c.Refused->Rus) + QString::fromUtf8(c.Detail));
    }
    EXPECT_FALSE(CheckElementName(elements, hundred));
    EXPECT_STREQ(CheckElementName(elements, hundred + QLatin1Char('x'))->Message.Eng,
                 ElementText::NameTooLong.Eng);
    // An element keeps its own name in another case; the other's name stays taken.
    Element renamed = *elements.Find(slab);
    renamed.Name = QStringLiteral("ПЛИТА п1");
    EXPECT_FALSE(ChangeElement(elements, renamed));
    EXPECT_EQ(elements.Find(slab)->Name, QStringLiteral("ПЛИТА п1"));
    renamed.Name = QStringLiteral("wall");
    EXPECT_STREQ(ChangeElement(elements, renamed)->Message.Eng, ElementText::NameTaken.Eng);
    // Refused entries change nothing.
    EXPECT_TRUE(AddElement(elements, Named(QString())));
    EXPECT_EQ(elements.List.size(), 2u);
}

// A name picks the element of exactly that name; else the one that differs only in case; two
// that differ only in case from it make it ambiguous. Names read from a file that differ only in
// case are told.
TEST(Elements, ExactNamesWinAndCaseOnlyMatchesOfTwoAreAmbiguous)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("comments.ini"));
    WriteAll(path, "[Elements]\r\n1.Name=Dup\r\n2.Name=DUP\r\n3.Name=Wall\r\n4.Name=dUp\r\n");
    std::vector<ElementReadFault> faults;
    ProjectElements elements = ReadElements(path, &faults);
    ASSERT_EQ(elements.List.size(), 4u);
    ASSERT_EQ(faults.size(), 2u);
    for (const ElementReadFault &f : faults) {
        EXPECT_EQ(f.What, ElementReadFault::Kind::DuplicateName);
        EXPECT_EQ(f.Value, QStringLiteral("Dup")); // the first of them
    }
    EXPECT_EQ(faults[0].Element, QStringLiteral("DUP"));
    EXPECT_EQ(faults[1].Element, QStringLiteral("dUp"));

    const struct {
        const char *Name;
        std::vector<int> Matched;
    } cases[] = {
        {"Dup", {1}},  {"DUP", {2}},  {" dUp ", {4}}, {"dup", {1, 2, 4}},
        {"wall", {3}}, {"Wall", {3}}, {"x", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<int> matched;
        for (const Element *e : elements.MatchName(QString::fromUtf8(c.Name)))
            matched.push_back(e->Id);
        EXPECT_EQ(matched, c.Matched);
        const Element *found = elements.FindByName(QString::fromUtf8(c.Name));
        EXPECT_EQ(found ? found->Id : 0, c.Matched.size() == 1 ? c.Matched.front() : 0);
    }
    // An element of such a name can still be changed otherwise, and removing one leaves the others.
    Element dup = *elements.Find(2);
    dup.Kind = ElementKind::Wall;
    EXPECT_FALSE(ChangeElement(elements, dup));
    dup.Name = QStringLiteral("dup");
    EXPECT_STREQ(ChangeElement(elements, dup)->Message.Eng, ElementText::NameTaken.Eng);
    ASSERT_TRUE(RemoveElement(elements, elements.FindByName(QStringLiteral("DUP"))->Id));
    EXPECT_EQ(elements.FindByName(QStringLiteral("Dup"))->Id, 1);
    EXPECT_EQ(elements.MatchName(QStringLiteral("DUP")).size(), 2u);
    EXPECT_EQ(elements.Find(2), nullptr);
    EXPECT_EQ(elements.Find(4)->Name, QStringLiteral("dUp"));
}

TEST(Elements, RequirementsAreChecked)
{
    const struct {
        const char *Name;
        ElementRequirement Requirement;
        const TextPair *Refused;
    } cases[] = {
        {"nothing given", ElementRequirement{}, nullptr},
        {"c_min alone", Req(25, {}, {}, {}, FitKind::LogNormal), nullptr},
        {"c_min at the lower bound", Req(25, 35, 10, 5), nullptr},
        {"c_min above the lower bound", Req(25.5, 35, 10, 5), &ElementText::MinAboveBand},
        {"negative deviation", Req({}, 35, -1, 5), &ElementText::Negative},
        {"c_nom without deviations", Req(25, 35), &ElementText::NeedsNominal},
        {"one deviation only", Req(25, 35, 5), &ElementText::NeedsNominal},
        {"deviations without c_nom", Req(25, {}, 5, 5), &ElementText::NeedsNominal},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto refusal = CheckRequirement(c.Requirement);
        ASSERT_EQ(refusal.has_value(), c.Refused != nullptr);
        if (refusal) {
            EXPECT_STREQ(refusal->Message.Eng, c.Refused->Eng);
        }
    }
    EXPECT_EQ(CheckRequirement(Req(25.5, 35, 10, 5))->Text(LangEng),
              QStringLiteral("c_min must not exceed c_nom − Δc_minus: 25.5 > 35 − 10"));
    // An element is not added with a requirement that is refused.
    ProjectElements elements;
    EXPECT_TRUE(AddElement(elements, Named(QStringLiteral("Slab"), ElementKind::Slab, Req(30, 35, 10, 5))));
    EXPECT_TRUE(elements.List.empty());
}

TEST(Elements, LocationsAndExclusionReasonsHoldWhatTheFileKeeps)
{
    ProjectElements elements;
    Element located = Named(QStringLiteral("Slab"));
    located.Location = QStringLiteral("Ось 3 ✓");
    const auto refusal = AddElement(elements, located);
    ASSERT_TRUE(refusal);
    EXPECT_STREQ(refusal->Message.Eng, ElementText::LocationUnencodable.Eng);
    EXPECT_EQ(refusal->Detail, QStringLiteral("✓"));
    located.Location = QStringLiteral("Ось 3, отм. +3.300 «северная»");
    int id = 0;
    ASSERT_FALSE(AddElement(elements, located, &id));
    located.Id = id;
    located.Location = QStringLiteral("tab") + QChar(1);
    EXPECT_STREQ(ChangeElement(elements, located)->Message.Eng, ElementText::LocationUnencodable.Eng);

    const QString longest(ExclusionReasonMaxLength, QLatin1Char('x'));
    const struct {
        QString Reason;
        const TextPair *Refused;
        QString Detail;
    } cases[] = {
        {QStringLiteral("Зонд на вязальной проволоке"), nullptr, {}},
        {QStringLiteral("  twice\n taken  "), nullptr, {}},
        {longest, nullptr, {}},
        {QStringLiteral("  ") + longest + QStringLiteral("  "), nullptr, {}},
        {longest + QLatin1Char('x'), &ElementText::ReasonTooLong, {}},
        {QString(), &ElementText::ReasonEmpty, {}},
        {QStringLiteral(" \t\n "), &ElementText::ReasonEmpty, {}},
        {QStringLiteral("wire ✓ ✓"), &ElementText::ReasonUnencodable, QStringLiteral("✓")},
        {QStringLiteral("a") + QChar(1), &ElementText::ReasonUnencodable, QString(QChar(1))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Reason.toStdString());
        const auto r = CheckExclusionReason(c.Reason);
        ASSERT_EQ(r.has_value(), c.Refused != nullptr);
        if (r) {
            EXPECT_STREQ(r->Message.Eng, c.Refused->Eng);
            EXPECT_EQ(r->Detail, c.Detail);
        }
    }
}

// ---- Storage

class ElementStore : public StoreFixture
{
protected:
    // A project of an older version: a description, comments, the required cover.
    const QByteArray OldComment = "[Note]\r\nComment=Bridge\r\n[CommentH]\r\nN240601100000000001=first\r\n"
                                  "[Acceptance]\r\nCMin=20\r\n";

    void SetUp() override
    {
        StoreFixture::SetUp();
        path = Project(QStringLiteral("bridge.expl"));
        OpenWith(path, OldComment, Bytes(Records(RecordKind::H, 1, 3)), Bytes(Records(RecordKind::D, 1, 2)),
                 {});
        h = Records(RecordKind::H, 1, 3);
        for (const ArchiveRecord &r : h)
            keysH.push_back(RecordCommentKeyOf(r));
    }

    // Three elements (one with a requirement of its own, one with text that needs quoting), records
    // of every table assigned and one excluded.
    ProjectElements Sample() const
    {
        ProjectElements e;
        Element deck = Named(QStringLiteral("Плита пролёта"), ElementKind::Slab,
                             ElementRequirement{25, 35, 10, 5, FitKind::LogNormal});
        deck.Location = QStringLiteral("Ось 1–3, отм. +6.000");
        Element pier = Named(QStringLiteral("Опора \"2\""), ElementKind::Column);
        pier.Location = QStringLiteral(" \"north\" ");
        pier.Grid =
            ElementGrid{3, 4, 500, 250.5, GridOrigin::BottomRight, GridPath::Serpentine, GridAlong::Y};
        int deckId = 0, pierId = 0;
        EXPECT_FALSE(AddElement(e, deck, &deckId));
        EXPECT_FALSE(AddElement(e, pier, &pierId));
        EXPECT_FALSE(AddElement(e, Named(QStringLiteral("Wall"), ElementKind::Wall,
                                         ElementRequirement{{}, {}, {}, {}, FitKind::Normal})));
        EXPECT_TRUE(AssignRecords(e, CommentBox::H, std::span(keysH).first(2), deckId));
        EXPECT_TRUE(AssignRecords(e, CommentBox::H, std::span(keysH).last(1), pierId));
        const QString other = QStringLiteral("N240601100000000009");
        EXPECT_TRUE(AssignRecords(e, CommentBox::D, std::span(&other, 1), pierId));
        EXPECT_TRUE(AssignRecords(e, CommentBox::Scan, std::span(&other, 1), deckId));
        SetExcluded(e, CommentBox::H, keysH[1], QStringLiteral("датчик на вязальной проволоке"));
        SetExcluded(e, CommentBox::Scan, other, QString());
        return e;
    }

    QString path;
    std::vector<ArchiveRecord> h;
    std::vector<QString> keysH;
};

TEST_F(ElementStore, RoundTripNextToCommentsThroughEditsAndSave)
{
    const QString comments = store->CommentPath();
    EXPECT_TRUE(ReadElements(comments).IsEmpty());
    ProjectElements wanted = Sample();
    ASSERT_TRUE(WriteElements(comments, wanted));
    EXPECT_EQ(ReadElements(comments), wanted);
    // The older sections stay as they were, byte for byte, and writing the same again changes nothing.
    const QByteArray written = ReadAll(comments);
    EXPECT_TRUE(written.startsWith(OldComment)) << written.toStdString();
    ASSERT_TRUE(WriteElements(comments, wanted));
    EXPECT_EQ(ReadAll(comments), written);

    // The comment file's own writer edits other sections and keeps the elements' sections.
    ProfileFile file(comments, CodePage::Windows1251);
    ASSERT_EQ(file.Write(CommentSectionOf(CommentBox::H), keysH[0], QStringLiteral("вторая правка")),
              ProfileResult::Ok);
    ASSERT_EQ(file.Write(CommentSectionOf(CommentBox::Description), QStringLiteral("Comment"),
                         QStringLiteral("Мост")),
              ProfileResult::Ok);
    ASSERT_TRUE(WriteAcceptance(comments, AcceptanceSettings{22, 30, 5, FitKind::Normal}));
    EXPECT_EQ(ReadElements(comments), wanted);

    // An edit of the elements: a rename, a requirement dropped, an element removed with its
    // assignments, a record taken back into the evaluation.
    Element deck = wanted.List[0];
    deck.Name = QStringLiteral("Deck");
    deck.Requirement.reset();
    ASSERT_FALSE(ChangeElement(wanted, deck));
    ASSERT_TRUE(RemoveElement(wanted, wanted.List[1].Id));
    SetExcluded(wanted, CommentBox::H, keysH[1], std::nullopt);
    EXPECT_EQ(wanted.ElementOf(CommentBox::H, keysH[2]), nullptr);
    EXPECT_TRUE(wanted.Assigned[1].isEmpty()); // D held only the removed element's record
    ASSERT_TRUE(WriteElements(comments, wanted));
    EXPECT_EQ(ReadElements(comments), wanted);
    EXPECT_EQ(file.Read(CommentSectionOf(CommentBox::H), keysH[0], {}, 100), QStringLiteral("вторая правка"));
    EXPECT_EQ(file.Read(CommentSectionOf(CommentBox::Description), QStringLiteral("Comment"), {}, 100),
              QStringLiteral("Мост"));
    EXPECT_EQ(ReadAcceptance(comments), (AcceptanceSettings{22, 30, 5, FitKind::Normal}));

    // The project file carries it all through a save and a new open.
    ASSERT_TRUE(store->SaveProject(path));
    store->CloseProject();
    ASSERT_TRUE(store->OpenProject(path));
    EXPECT_EQ(ReadElements(store->CommentPath()), wanted);
    EXPECT_EQ(ReadElements(store->CommentPath()).ElementOf(CommentBox::H, keysH[0])->Name,
              QStringLiteral("Deck"));
}

TEST_F(ElementStore, StoredFormIsPlainAndHandEditsAreRead)
{
    const QString comments = store->CommentPath();
    ProjectElements e;
    int id = 0;
    ASSERT_FALSE(AddElement(e,
                            Named(QStringLiteral("Стена"), ElementKind::Wall,
                                  ElementRequirement{24.5, 35, 10, 5, FitKind::Normal}),
                            &id));
    ASSERT_TRUE(AssignRecords(e, CommentBox::H, std::span(keysH).first(1), id));
    ASSERT_TRUE(WriteElements(comments, e));
    const QByteArray text = ReadAll(comments);
    // An empty location is not written; new keys come in a fixed order.
    EXPECT_EQ(text,
              OldComment + EncodeWindows1251(QStringLiteral(
                               "[Elements]\r\n1.Name=Стена\r\n1.Kind=wall\r\n1.Fit=Normal\r\n1.CMin=24.5\r\n"
                               "1.CNom=35\r\n1.DevMinus=10\r\n1.DevPlus=5\r\n"
                               "[ElementH]\r\nN240601100000000001=1\r\n")))
        << text.toStdString();

    // Entries without a name and assignments to unknown elements are passed over; an unknown kind
    // reads as other; a requirement is one only with its fit.
    WriteAll(comments, OldComment +
                           "[Elements]\r\n7.Name=Beam\r\n7.Kind=girder\r\n7.CMin=20\r\n8.Kind=slab\r\n"
                           "x.Name=bad\r\n[ElementD]\r\nN1=7\r\nN2=8\r\nN3=abc\r\nn4=7\r\n"
                           "[ExcludedD]\r\nn4=twice\r\n");
    const ProjectElements read = ReadElements(comments);
    ASSERT_EQ(read.List.size(), 1u);
    EXPECT_EQ(read.List[0].Id, 7);
    EXPECT_EQ(read.List[0].Kind, ElementKind::Other);
    EXPECT_FALSE(read.List[0].Requirement);
    EXPECT_EQ(read.Assigned[1].size(), 2);
    EXPECT_EQ(read.ElementOf(CommentBox::D, QStringLiteral("N1"))->Name, QStringLiteral("Beam"));
    // A record key in another case is the record's, as for its comment.
    EXPECT_EQ(read.ElementOf(CommentBox::D, QStringLiteral("N4")), read.Find(7));
    EXPECT_EQ(read.ExclusionOf(CommentBox::D, QStringLiteral("N4")), QStringLiteral("twice"));
    // A new element never takes an id in use.
    ProjectElements more = read;
    ASSERT_FALSE(AddElement(more, Named(QStringLiteral("Next")), &id));
    EXPECT_EQ(id, 8);
    // The record of that key assigned to it and taken back in: the key written by hand is changed.
    const QString n4 = QStringLiteral("N4");
    ASSERT_TRUE(AssignRecords(more, CommentBox::D, std::span(&n4, 1), id));
    SetExcluded(more, CommentBox::D, n4, std::nullopt);
    ASSERT_TRUE(WriteElements(comments, more));
    EXPECT_EQ(ReadElements(comments), more);
    EXPECT_TRUE(ReadAll(comments).contains("n4=8\r\n"));
}

// Values written by hand that the reader cannot take are told (section, key, value) and stay in
// the file through a rewrite of the elements, as long as their element is listed and nothing is
// given in their place; what is readable is read as before.
TEST_F(ElementStore, UnreadableHandWrittenValuesAreToldAndSurviveARewrite)
{
    const QString comments = store->CommentPath();
    // Eleven grids, eight of them no grid: a field missing, a side of 0 or 1001, a spacing of 0,
    // no number, a corner, a path or a direction that is none.
    const char *const grids[] = {"2,3,500,500,top-left,rows,x",
                                 "2,3,500,500,top-left,rows",
                                 "0,3,500,500,top-left,rows,x",
                                 "2,1001,500,500,top-left,rows,x",
                                 "2,3,0,500,top-left,rows,x",
                                 "2,3,abc,500,top-left,rows,x",
                                 "4,4,250,250,bottom-right,serpentine,y",
                                 "2,3,500,500,middle,rows,x",
                                 "2,3,500,500,top-left,zigzag,x",
                                 "2,3,500,500,top-left,rows,z",
                                 "1,1,100000,1,top-right,rows,x"};
    const std::set<int> bad = {2, 3, 4, 5, 6, 8, 9, 10};
    QByteArray list = "[Elements]\r\n";
    for (int i = 1; i <= 11; ++i)
        list += QByteArray::number(i) + ".Name=G" + QByteArray::number(i) + "\r\n" + QByteArray::number(i) +
                ".Grid=" + grids[i - 1] + "\r\n";
    list += "12.Name=Odd\r\n12.Kind=girder\r\n12.Fit=Weibull\r\n12.CMin=2O\r\n12.CNom=\r\n"
            "12.Colour=red\r\nNotes=by hand\r\n13.Kind=slab\r\n";
    const QByteArray assignments = "[ElementH]\r\nN1=12\r\nN2=twelve\r\nN3=99\r\n";
    WriteAll(comments, OldComment + list + assignments);

    std::vector<ElementReadFault> faults;
    const ProjectElements read = ReadElements(comments, &faults);
    ASSERT_EQ(read.List.size(), 12u);
    for (int i = 1; i <= 11; ++i)
        EXPECT_EQ(read.Find(i)->Grid.has_value(), !bad.contains(i)) << i;
    const Element &odd = *read.Find(12);
    EXPECT_EQ(odd.Kind, ElementKind::Other);
    ASSERT_TRUE(odd.Requirement);
    EXPECT_EQ(odd.Requirement->Fit, FitKind::Normal);
    EXPECT_FALSE(odd.Requirement->CMin);
    EXPECT_EQ(read.Assigned[0].size(), 1);

    // Each told with its section, key and value (and the element it belongs to).
    std::set<std::tuple<QString, QString, QString, QString>> told;
    for (const ElementReadFault &f : faults) {
        EXPECT_EQ(f.What, ElementReadFault::Kind::Unreadable);
        told.insert({f.Section, f.Key, f.Value, f.Element});
    }
    std::set<std::tuple<QString, QString, QString, QString>> expected;
    const QString elements = QStringLiteral("Elements");
    for (const int i : bad)
        expected.insert({elements, QStringLiteral("%1.Grid").arg(i), QString::fromLatin1(grids[i - 1]),
                         QStringLiteral("G%1").arg(i)});
    const QString o = QStringLiteral("Odd");
    expected.insert({elements, QStringLiteral("12.Kind"), QStringLiteral("girder"), o});
    expected.insert({elements, QStringLiteral("12.Fit"), QStringLiteral("Weibull"), o});
    expected.insert({elements, QStringLiteral("12.CMin"), QStringLiteral("2O"), o});
    expected.insert({elements, QStringLiteral("12.Colour"), QStringLiteral("red"), o});
    expected.insert({elements, QStringLiteral("Notes"), QStringLiteral("by hand"), QString()});
    expected.insert({elements, QStringLiteral("13.Kind"), QStringLiteral("slab"), QString()}); // no name
    expected.insert({QStringLiteral("ElementH"), QStringLiteral("N2"), QStringLiteral("twelve"), QString()});
    expected.insert({QStringLiteral("ElementH"), QStringLiteral("N3"), QStringLiteral("99"), QString()});
    EXPECT_EQ(told, expected);

    // An element added and the list written again: every unreadable line of a listed element is
    // still there as it was written, and so are the lines of no element and the assignment that
    // names no id; the assignment to an element that is not listed is gone.
    ProjectElements more = read;
    ASSERT_FALSE(AddElement(more, Named(QStringLiteral("New"))));
    ASSERT_TRUE(WriteElements(comments, more));
    const QByteArray after = ReadAll(comments);
    for (const int i : bad)
        EXPECT_TRUE(after.contains(QByteArray::number(i) + ".Grid=" + grids[i - 1] + "\r\n")) << i;
    for (const char *line : {"12.Kind=girder\r\n", "12.Fit=Weibull\r\n", "12.CMin=2O\r\n",
                             "12.Colour=red\r\n", "Notes=by hand\r\n", "N2=twelve\r\n"})
        EXPECT_TRUE(after.contains(line)) << line << "\n" << after.toStdString();
    EXPECT_FALSE(after.contains("N3=99"));
    EXPECT_FALSE(after.contains("13.Kind=slab")); // the new element took id 13
    EXPECT_EQ(ReadElements(comments), more);

    // A value given in place of an unreadable one replaces it; an element removed takes its
    // unreadable lines along.
    Element g2 = *more.Find(2);
    g2.Grid = ElementGrid{2, 2, 100, 100, GridOrigin::TopLeft, GridPath::Rows, GridAlong::X};
    ASSERT_FALSE(ChangeElement(more, g2));
    Element changed = *more.Find(12);
    changed.Kind = ElementKind::Beam;
    ASSERT_FALSE(ChangeElement(more, changed));
    ASSERT_TRUE(RemoveElement(more, 3));
    ASSERT_TRUE(WriteElements(comments, more));
    const QByteArray last = ReadAll(comments);
    EXPECT_TRUE(last.contains("2.Grid=2,2,100,100,top-left,rows,x\r\n")) << last.toStdString();
    EXPECT_TRUE(last.contains("12.Kind=beam\r\n"));
    EXPECT_FALSE(last.contains("3.Grid"));
    EXPECT_FALSE(last.contains("girder"));
    EXPECT_EQ(ReadElements(comments), more);
}

// A name or a reason longer than the dialogs take, read from a file, is cut to that length and
// told; the work is bounded by the size of the file.
TEST_F(ElementStore, OverlongNamesAndReasonsAreCutWhenReadAndTold)
{
    const QString comments = store->CommentPath();
    for (const qsizetype size : {qsizetype(1) << 20, qsizetype(20) << 20}) {
        SCOPED_TRACE(size);
        const QByteArray name = QByteArray(" Плита ").append(QByteArray(size, 'n'));
        const QByteArray reason = QByteArray("сдвиг ").append(QByteArray(size, 'r'));
        WriteAll(comments, OldComment + EncodeWindows1251(QStringLiteral("[Elements]\r\n1.Name=")) +
                               EncodeWindows1251(QString::fromUtf8(name)) +
                               "\r\n2.Name=Short\r\n[ElementH]\r\nN240601100000000001=1\r\n[ExcludedH]\r\n"
                               "N240601100000000001=" +
                               EncodeWindows1251(QString::fromUtf8(reason)) + "\r\n");
        std::vector<ElementReadFault> faults;
        const ProjectElements read = ReadElements(comments, &faults);
        ASSERT_EQ(read.List.size(), 2u);
        const QString cutName = QString::fromUtf8(name).trimmed().left(ElementNameMaxLength);
        const QString cutReason = QString::fromUtf8(reason).left(ExclusionReasonMaxLength);
        EXPECT_EQ(read.List[0].Name, cutName);
        EXPECT_EQ(read.ExclusionOf(CommentBox::H, QStringLiteral("N240601100000000001")), cutReason);
        // What is cut stands as the dialogs would take it.
        EXPECT_FALSE(CheckElementName(ProjectElements{}, read.List[0].Name));
        EXPECT_FALSE(
            CheckExclusionReason(*read.ExclusionOf(CommentBox::H, QStringLiteral("N240601100000000001"))));
        ASSERT_EQ(faults.size(), 2u);
        EXPECT_EQ(faults[0].What, ElementReadFault::Kind::NameCut);
        EXPECT_EQ(faults[0].Key, QStringLiteral("1.Name"));
        EXPECT_EQ(faults[0].Element, cutName);
        EXPECT_EQ(faults[1].What, ElementReadFault::Kind::ReasonCut);
        EXPECT_EQ(faults[1].Section, QStringLiteral("ExcludedH"));
        EXPECT_EQ(faults[1].Key, QStringLiteral("N240601100000000001"));
    }
}

// Whatever is stored reads back as it was: texts that quotes of either kind enclose or that end in
// blanks, numbers of every digit, and elements added next to one of the largest id there is (a
// file edited by hand), which keep the list in the order of the ids.
TEST_F(ElementStore, EveryValueReadsBackAsStored)
{
    const QString comments = store->CommentPath();
    WriteAll(comments, OldComment + "[Elements]\r\n2147483647.Name=Last\r\n");
    ProjectElements e = ReadElements(comments);
    ASSERT_EQ(e.List.size(), 1u);
    const char *const texts[] = {"'quoted'", "\"quoted\"", "' half", "half \"", " blank ", "'a' and 'b'"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        Element el = Named(QString::fromUtf8(text), ElementKind::Beam,
                           ElementRequirement{0.1 + 0.2, 30 + 1.0 / 3, 2.0 / 3, 1e-7, FitKind::Normal});
        el.Location = QString::fromUtf8(text);
        int id = 0;
        ASSERT_FALSE(AddElement(e, el, &id));
        EXPECT_GT(id, 0);
        const QString key = QStringLiteral("N%1").arg(id);
        ASSERT_TRUE(AssignRecords(e, CommentBox::H, std::span(&key, 1), id));
        SetExcluded(e, CommentBox::H, key, QString::fromUtf8(text));
    }
    ASSERT_EQ(e.List.size(), std::size(texts) + 1);
    EXPECT_TRUE(std::is_sorted(e.List.begin(), e.List.end(),
                               [](const Element &a, const Element &b) { return a.Id < b.Id; }));
    EXPECT_EQ(e.List.front().Id, 1);
    EXPECT_EQ(e.List.back().Name, QStringLiteral("Last"));
    ASSERT_TRUE(WriteElements(comments, e));
    EXPECT_EQ(ReadElements(comments), e);
}

// Each change of the open project's elements is one undo step of its own kind, and undo and redo
// bring the states back in turn.
TEST_F(ElementStore, EachChangeIsOneUndoStep)
{
    const QString comments = store->CommentPath();
    const ProjectElements before = ReadElements(comments);
    EXPECT_FALSE(store->Modified());

    ProjectElements added;
    int deck = 0;
    ASSERT_FALSE(
        AddElement(added, Named(QStringLiteral("Плита"), ElementKind::Slab, Req(25, 35, 10, 5)), &deck));
    ProjectElements edited = added;
    Element renamed = edited.List[0];
    renamed.Name = QStringLiteral("Deck");
    renamed.Requirement.reset();
    ASSERT_FALSE(ChangeElement(edited, renamed));
    ProjectElements assigned = edited;
    ASSERT_TRUE(AssignRecords(assigned, CommentBox::H, std::span(keysH).first(2), deck));
    ProjectElements excluded = assigned;
    SetExcluded(excluded, CommentBox::H, keysH[0], QStringLiteral("снято дважды"));
    ProjectElements removed = excluded;
    ASSERT_TRUE(RemoveElement(removed, deck));

    const struct Step {
        const UndoTexts *Texts;
        ProjectElements State;
    } steps[] = {{&UndoTextsElementEdit, added},
                 {&UndoTextsElementEdit, edited},
                 {&UndoTextsElementAssign, assigned},
                 {&UndoTextsExclusion, excluded},
                 {&UndoTextsElementDelete, removed}};
    for (const Step &step : steps) {
        ASSERT_EQ(ChangeElements(*store, step.State, *step.Texts), ElementsChange::Changed);
        EXPECT_TRUE(store->Modified());
        EXPECT_EQ(ReadElements(comments), step.State);
        // The same state again is no step: the hint stays that of the change made.
        EXPECT_EQ(ChangeElements(*store, step.State, UndoTextsElementAssign), ElementsChange::Unchanged);
        EXPECT_EQ(ui.UndoHint, step.Texts->UndoHint.Text());
    }
    EXPECT_EQ(ReadElements(comments).ElementOf(CommentBox::H, keysH[0]), nullptr);

    for (std::size_t i = std::size(steps); i-- > 0;) {
        store->UndoStep();
        EXPECT_EQ(ui.Status.back(), steps[i].Texts->Undone.Text());
        EXPECT_EQ(ReadElements(comments), i > 0 ? steps[i - 1].State : before) << "undo of step " << i;
    }
    EXPECT_EQ(ReadAll(comments), OldComment);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        store->RedoStep();
        EXPECT_EQ(ui.Status.back(), steps[i].Texts->Redone.Text());
        EXPECT_EQ(ReadElements(comments), steps[i].State) << "redo of step " << i;
    }
}

TEST_F(ElementStore, NoChangeToAProjectOpenReadOnlyOrClosed)
{
    ProjectElements e;
    ASSERT_FALSE(AddElement(e, Named(QStringLiteral("Wall"))));
    store->SetReadOnly(true);
    EXPECT_EQ(ChangeElements(*store, e, UndoTextsElementEdit), ElementsChange::Unchanged);
    EXPECT_EQ(ReadAll(store->CommentPath()), OldComment);
    EXPECT_FALSE(store->Modified());
    EXPECT_FALSE(ui.UndoEnabled);
    store->SetReadOnly(false);
    store->CloseProject();
    EXPECT_EQ(ChangeElements(*store, e, UndoTextsElementEdit), ElementsChange::Unchanged);
}

// ---- Verdicts

// 10 x 28 and 10 x 32: mean 30, s = 2.05195670, normal 5 % quantile 26.62453122; on the logarithms
// mean 3.39897021, s 0.06850002, log-normal quantile 26.74339280.
const std::vector<double> Twenty = Repeat({{28, 10}, {32, 10}});

TEST(ElementVerdicts, Cases)
{
    const struct {
        const char *Name;
        std::vector<double> Readings;
        ElementRequirement Requirement;
        ElementVerdictKind Kind;
        double Margin;
        const char *Eng;
    } cases[] = {
        {"19 readings", Repeat({{28, 10}, {32, 9}}), Req(25), ElementVerdictKind::TooFew, 0,
         "too few readings for the quantile test (19 of 20); no reading below c_min"},
        {"none at all",
         {},
         Req(25),
         ElementVerdictKind::TooFew,
         0,
         "too few readings for the quantile test (0 of 20); no reading below c_min"},
        {"20 readings, met", Twenty, Req(25), ElementVerdictKind::Met, 1.6245312216398418,
         "5 % quantile = mean − 1.645·s = 30.000 − 1.645·2.052 = 26.62 mm ≥ c_min 25 mm: met"},
        {"20 readings, not met", Twenty, Req(27), ElementVerdictKind::NotMet, -0.37546877836015824,
         "5 % quantile = mean − 1.645·s = 30.000 − 1.645·2.052 = 26.62 mm < c_min 27 mm: not met, short by "
         "0.38 mm"},
        {"log-normal fit", Twenty, Req(26.7, {}, {}, {}, FitKind::LogNormal), ElementVerdictKind::Met,
         0.043392802717036,
         "5 % quantile = exp(mean of ln − 1.645·s of ln) = exp(3.3990 − 1.645·0.0685) = 26.74 mm ≥ c_min "
         "26.7 mm: "
         "met"},
        {"requirement not set", Twenty, Req({}, 30, 2, 2), ElementVerdictKind::NotSet, 0,
         "requirement not set"},
        {"log-normal with a zero reading", Repeat({{0, 1}, {30, 19}}),
         Req(20, {}, {}, {}, FitKind::LogNormal), ElementVerdictKind::NoFit, 0,
         "log-normal fit not possible: readings at or below 0 mm"},
        {"normal fit with the same zero reading", Repeat({{0, 1}, {30, 19}}), Req(20),
         ElementVerdictKind::NotMet,
         -2.5349954686835, // 28.5 - 1.645 sqrt(45)
         // 28.5 − 1.645·6.71 = 17.462 would print 17.46; 28.5 − 1.645·6.708 = 17.465 prints 17.47.
         "5 % quantile = mean − 1.645·s = 28.500 − 1.645·6.708 = 17.47 mm < c_min 20 mm: not met, short by "
         "2.53 mm"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const ElementVerdict v = EvaluateElement(c.Readings, c.Requirement);
        EXPECT_EQ(v.Kind, c.Kind);
        EXPECT_NEAR(v.Acceptance.Margin, c.Margin, 1e-9);
        EXPECT_EQ(AcceptanceCalculationText(v, LangEng, QStringLiteral(".")), QString::fromUtf8(c.Eng));
    }
}

TEST(ElementVerdicts, ReadingsOfAnElementWithoutExcludedOnesAndTheBandOfTwoDeviations)
{
    // Records of cover 20..40 mm; the even numbers belong to the element, record 2 (22 mm) is excluded.
    std::vector<ArchiveRecord> records;
    for (std::uint32_t n = 0; n <= 20; ++n)
        records.push_back(Record(RecordKind::H, n));
    ProjectElements e;
    int id = 0;
    ASSERT_FALSE(AddElement(e, Named(QStringLiteral("Slab")), &id));
    for (const ArchiveRecord &r : records) {
        const QString key = RecordCommentKeyOf(r);
        if (r.Number() % 2 == 0) {
            ASSERT_TRUE(AssignRecords(e, CommentBox::H, std::span(&key, 1), id));
        }
    }
    SetExcluded(e, CommentBox::H, RecordCommentKeyOf(records[2]), QStringLiteral("twice"));
    const std::vector<double> readings = ElementReadings(e, CommentBox::H, id, records);
    EXPECT_EQ(readings, (std::vector<double>{20, 24, 26, 28, 30, 32, 34, 36, 38, 40}));
    EXPECT_EQ(ElementReadings(e, CommentBox::H, 0, records).size(), 10u); // the odd ones

    // Without a requirement of its own the element takes the project's, deviation both ways.
    const ElementRequirement r =
        EffectiveRequirement(*e.Find(id), AcceptanceSettings{22, 30, 5, FitKind::Normal});
    EXPECT_EQ(r, (ElementRequirement{22, 30, 5, 5, FitKind::Normal}));
    // Band 27..33 with its own deviations 3 below and 3 above: 20, 24, 26, 34..40 lie outside.
    ElementVerdict v = EvaluateElement(readings, Req(22, 30, 3, 3));
    EXPECT_EQ(v.OutsideBand, 7u);
    EXPECT_DOUBLE_EQ(v.OutsideBandShare, 0.7);
    EXPECT_EQ(v.Acceptance.BelowMin, 1u);
    // Band 20..38 with 10 below and 8 above: 40 alone lies outside.
    v = EvaluateElement(readings, Req(20, 30, 10, 8));
    EXPECT_EQ(v.OutsideBand, 1u);
    EXPECT_EQ(v.Acceptance.BelowMin, 0u);
    EXPECT_EQ(VerdictText(v, LangRus, QStringLiteral(",")),
              QStringLiteral("мало показаний для оценки по квантилю (10 из 20); ни одного ниже c_min"));

    v = EvaluateElement(Twenty, Req(25));
    EXPECT_EQ(
        AcceptanceCalculationText(v, LangRus, QStringLiteral(",")),
        QStringLiteral(
            "5 %-квантиль = среднее − 1,645·s = 30,000 − 1,645·2,052 = 26,62 мм ≥ c_min 25 мм: выполнено"));
}

TEST(ElementVerdicts, SummaryGroupsEveryReadingOnceAndJudgesEachGroupByItsRequirement)
{
    ProjectElements e;
    int slab = 0, wall = 0, pier = 0;
    Element el;
    el.Name = QStringLiteral("Slab");
    el.Requirement = Req(25);
    ASSERT_FALSE(AddElement(e, el, &slab));
    el.Name = QStringLiteral("Wall"); // the project's requirement
    el.Requirement.reset();
    ASSERT_FALSE(AddElement(e, el, &wall));
    el.Name = QStringLiteral("Pier"); // no readings
    ASSERT_FALSE(AddElement(e, el, &pier));
    // Records 1..20 on the slab, 21..25 on the wall, 26..27 without element; 3 and 22 excluded.
    std::vector<ArchiveRecord> records;
    for (std::uint32_t i = 1; i <= 27; ++i) {
        records.push_back(Record(RecordKind::H, i)); // cover 20 + i
        const QString key = RecordCommentKeyOf(records.back());
        if (i <= 25) {
            ASSERT_TRUE(AssignRecords(e, CommentBox::H, std::span(&key, 1), i <= 20 ? slab : wall));
        }
    }
    SetExcluded(e, CommentBox::H, RecordCommentKeyOf(records[2]), QStringLiteral("tie wire"));
    SetExcluded(e, CommentBox::H, RecordCommentKeyOf(records[21]), QStringLiteral("twice"));

    const auto rows =
        SummarizeElements(e, AcceptanceSettings{20, {}, {}, FitKind::Normal}, CommentBox::H, records);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].Name, QStringLiteral("Slab"));
    EXPECT_EQ(rows[0].Verdict.Stats.Count, 19u);
    // 19 readings, too few for the quantile, and 21, 22 and 24 lie below c_min 25.
    EXPECT_EQ(rows[0].Verdict.Kind, ElementVerdictKind::NotMet);
    EXPECT_EQ(rows[0].Verdict.Acceptance.Basis, VerdictBasis::Readings);
    EXPECT_EQ(rows[0].Verdict.Acceptance.BelowMin, 3u);
    EXPECT_EQ(rows[1].Verdict.Stats.Count, 4u);
    EXPECT_EQ(rows[1].Verdict.Requirement.CMin, 20.0);
    EXPECT_DOUBLE_EQ(rows[1].Verdict.Stats.Mean, (41.0 + 43 + 44 + 45) / 4);
    EXPECT_EQ(rows[2].Id, pier);
    EXPECT_EQ(rows[2].Verdict.Stats.Count, 0u);
    EXPECT_EQ(rows[3].Id, 0); // the readings without element
    EXPECT_EQ(rows[3].Verdict.Stats.Count, 2u);
    // The same on one element's readings, taken one by one, as the single pass groups them.
    EXPECT_EQ(rows[0].Verdict.Stats.Count, ElementReadings(e, CommentBox::H, slab, records).size());

    // Nothing assigned, nothing excluded: one group, judged by the project's requirement.
    const auto plain = SummarizeElements(ProjectElements{}, AcceptanceSettings{20, {}, {}, FitKind::Normal},
                                         CommentBox::H, records);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].Verdict.Stats.Count, 27u);
}

} // namespace

// ---- Fewer than 20 readings, and a calculation that is true as printed

TEST(ElementVerdicts, BelowTwentyReadingsEachReadingIsJudged)
{
    const struct {
        const char *Name;
        std::vector<double> Readings;
        ElementVerdictKind Kind;
        const char *Eng, *Short, *Rus;
    } cases[] = {
        {"15 readings, 8 below c_min 45", Repeat({{44.9, 8}, {50, 7}}), ElementVerdictKind::NotMet,
         "not met: 8 of 15 readings below c_min 45 mm", "not met (8 of 15 below c_min)",
         "не выполнено: 8 из 15 показаний ниже c_min 45 мм"},
        {"15 readings, one on c_min itself", Repeat({{45, 1}, {50, 14}}), ElementVerdictKind::TooFew,
         "too few readings for the quantile test (15 of 20); no reading below c_min",
         "too few readings (15 of 20)",
         "мало показаний для оценки по квантилю (15 из 20); ни одного ниже c_min"},
        {"19 readings, one below", Repeat({{44.9, 1}, {60, 18}}), ElementVerdictKind::NotMet,
         "not met: 1 of 19 readings below c_min 45 mm", "not met (1 of 19 below c_min)",
         "не выполнено: 1 из 19 показаний ниже c_min 45 мм"},
        {"none at all",
         {},
         ElementVerdictKind::TooFew,
         "too few readings for the quantile test (0 of 20); no reading below c_min",
         "too few readings (0 of 20)",
         "мало показаний для оценки по квантилю (0 из 20); ни одного ниже c_min"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const ElementVerdict v = EvaluateElement(c.Readings, Req(45));
        EXPECT_EQ(v.Kind, c.Kind);
        EXPECT_EQ(v.Acceptance.Basis, VerdictBasis::Readings);
        EXPECT_EQ(AcceptanceCalculationText(v, LangEng, QStringLiteral(".")), QString::fromUtf8(c.Eng));
        EXPECT_EQ(VerdictShortText(v, LangEng, QStringLiteral(".")), QString::fromUtf8(c.Short));
        EXPECT_EQ(VerdictText(v, LangRus, QStringLiteral(",")), QString::fromUtf8(c.Rus));
    }
    // From 20 readings on the quantile governs, even with a reading below c_min: 44.9 and 19 × 60
    // give mean 59.245, s = 3.3765, quantile 53.69, well above 45.
    const ElementVerdict twenty = EvaluateElement(Repeat({{44.9, 1}, {60, 19}}), Req(45));
    EXPECT_EQ(twenty.Acceptance.Basis, VerdictBasis::Quantile);
    EXPECT_EQ(twenty.Kind, ElementVerdictKind::Met);
    // Not set and too few are told apart in words.
    EXPECT_EQ(VerdictShortText(EvaluateElement(Twenty, Req({})), LangEng, QStringLiteral(".")),
              QStringLiteral("c_min not set"));
}

namespace
{
// A printed decimal as a whole number of its last digits and their count: "21.20" is {2120, 2}.
struct Printed {
    qint64 Digits = 0;
    int Decimals = 0;
};

Printed ParsePrinted(const QString &text)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    Printed p;
    p.Decimals = dot < 0 ? 0 : int(text.size() - dot - 1);
    QString digits = text;
    digits.remove(QLatin1Char('.'));
    p.Digits = digits.toLongLong();
    return p;
}

qint64 Pow10(int n)
{
    qint64 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}
} // namespace

// What a reader of the report does: takes "mean − 1.645·s" as printed, works it out by hand and
// rounds it as the quantile is printed. On 300 random samples that must give the printed quantile
// to its last digit, the printed quantile must stand on the side of c_min the verdict says, and the
// verdict must follow the exact values (here computed in long double, apart from the program).
TEST(ElementVerdicts, ThePrintedCalculationIsTrueAsPrinted)
{
    std::mt19937 random(20261218);
    const QRegularExpression normal(
        QStringLiteral(R"(= ([-0-9.]+) − 1\.645·([0-9.]+) = ([-0-9.]+) mm (≥|<) c_min ([0-9.]+) mm: )"));
    const QRegularExpression logNormal(QStringLiteral(
        R"(= exp\(([-0-9.]+) − 1\.645·([0-9.]+)\) = ([-0-9.]+) mm (≥|<) c_min ([0-9.]+) mm: )"));
    int checked = 0;
    for (int k = 0; k < 300; ++k) {
        const int n = std::uniform_int_distribution<int>(20, 45)(random);
        const int centre = std::uniform_int_distribution<int>(250, 600)(random);
        const int spread = std::uniform_int_distribution<int>(0, 80)(random);
        std::vector<double> readings;
        for (int i = 0; i < n; ++i)
            readings.push_back(std::uniform_int_distribution<int>(centre - spread, centre + spread)(random) /
                               10.0);
        const bool log = k % 2 == 1;
        // c_min near the quantile, so that both verdicts and the close calls occur.
        long double sum = 0, sumLog = 0;
        for (const double x : readings) {
            sum += x;
            sumLog += std::log((long double)x);
        }
        const long double mean = sum / n, meanLog = sumLog / n;
        long double ss = 0, ssLog = 0;
        for (const double x : readings) {
            ss += (x - mean) * (x - mean);
            ssLog += (std::log((long double)x) - meanLog) * (std::log((long double)x) - meanLog);
        }
        const long double q = log ? std::exp(meanLog - 1.645L * std::sqrt(ssLog / (n - 1)))
                                  : mean - 1.645L * std::sqrt(ss / (n - 1));
        const int cminTenths =
            int(std::lround(double(q) * 10)) + std::uniform_int_distribution<int>(-3, 3)(random);
        ElementRequirement r;
        r.CMin = cminTenths / 10.0;
        r.Fit = log ? FitKind::LogNormal : FitKind::Normal;
        const ElementVerdict v = EvaluateElement(readings, r);
        const QString text = AcceptanceCalculationText(v, LangEng, QStringLiteral("."));
        SCOPED_TRACE(text.toStdString());
        const QRegularExpressionMatch m = (log ? logNormal : normal).match(text);
        ASSERT_TRUE(m.hasMatch());
        const Printed a = ParsePrinted(m.captured(1)), s = ParsePrinted(m.captured(2)),
                      printedQ = ParsePrinted(m.captured(3));
        ASSERT_EQ(a.Decimals, s.Decimals);
        if (log) {
            const long double recomputed =
                std::exp(m.captured(1).toDouble() - 1.645L * m.captured(2).toDouble());
            EXPECT_EQ(std::llround(double(recomputed * Pow10(printedQ.Decimals))), printedQ.Digits);
        } else {
            // mean − 1.645·s in units of 10^-(decimals + 3), rounded half away from zero.
            const qint64 exact = 1000 * a.Digits - 1645 * s.Digits;
            const qint64 unit = Pow10(a.Decimals + 3 - printedQ.Decimals);
            const qint64 rounded = exact >= 0 ? (exact + unit / 2) / unit : -((-exact + unit / 2) / unit);
            EXPECT_EQ(rounded, printedQ.Digits);
        }
        // The printed quantile on the side of c_min the verdict says, and the verdict by the exact q.
        const bool met = m.captured(4) == QStringLiteral("≥");
        const long double printed = (long double)printedQ.Digits / Pow10(printedQ.Decimals);
        EXPECT_EQ(met, printed >= (long double)cminTenths / 10) << double(printed);
        if (std::fabs(double(q) - cminTenths / 10.0) > 1e-6) {
            EXPECT_EQ(met, q >= (long double)cminTenths / 10);
        }
        ++checked;
    }
    EXPECT_EQ(checked, 300);
}

// A shortfall never reads as zero and the short verdict never as "−0.0": short by 0.03 mm or 0.04 mm
// prints those hundredths. (s = 0: the quantile is the reading itself.)
TEST(ElementVerdicts, SmallShortfallsAreNotPrintedAsZero)
{
    const struct {
        double Reading, CMin;
        const char *Short, *Long;
    } cases[] = {
        {24.9, 24.93, "not met (−0.03 mm)", "not met, short by 0.03 mm"},
        {24.96, 25, "not met (−0.04 mm)", "not met, short by 0.04 mm"},
        {24.5, 25, "not met (−0.5 mm)", "not met, short by 0.50 mm"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Reading);
        const ElementVerdict v = EvaluateElement(std::vector<double>(20, c.Reading), Req(c.CMin));
        ASSERT_EQ(v.Kind, ElementVerdictKind::NotMet);
        EXPECT_EQ(VerdictShortText(v, LangEng, QStringLiteral(".")), QString::fromUtf8(c.Short));
        EXPECT_EQ(VerdictText(v, LangEng, QStringLiteral(".")), QString::fromUtf8(c.Long));
    }
}
