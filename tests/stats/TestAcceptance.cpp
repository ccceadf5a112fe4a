// The acceptance evaluation against the required cover, and the required cover kept in the
// project's comment file through save, open and undo.

#include "CoverReadings.h"
#include "ProjectTestKit.h"
#include "QtPrinters.h"

#include "stats/Acceptance.h"
#include "stats/StatsTexts.h"

#include <cmath>

using namespace kit;

namespace
{

// Arguments left out stay unset, and an empty pair of braces for the first one means no c_min at
// all. That differs from 0, which is a real requirement: Requirement({}) is expected to give
// NoRequirement, Requirement(0, 26, 0) is not.
AcceptanceSettings Requirement(std::optional<double> cmin, std::optional<double> cnom = {},
                               std::optional<double> dev = {}, FitKind fit = FitKind::Normal)
{
    // The values are matched to the fields by position, and the first three share one type.
    // Swapping those fields in the struct would still compile and silently exchange their meaning
    // here.
    return AcceptanceSettings{cmin, cnom, dev, fit};
}

// One row of the outcome table. The readings serve twice, as the sample to be counted and as the
// source of the statistics handed to the evaluation.
struct OutcomeCase {
    const char *Name;
    std::vector<double> Readings;
    AcceptanceSettings Settings;
    AcceptanceOutcome Outcome;
    // The margin is the quantile minus c_min, so its sign follows the outcome: 26.6245 - 25 =
    // 1.6245 when met, 26.6245 - 27 = -0.3755 when not.
    double Quantile, Margin; // only for Met / NotMet
};

// 10 x 28 and 10 x 32: mean 30, s = sqrt(80 / 19) = 2.05195670, normal 5 % quantile
// 30 - 1.645 s = 26.62453122; on the logarithms the log-normal one is 26.74339280.
const std::vector<double> Twenty = Repeat({{28, 10}, {32, 10}});

// Neighbouring rows differ in one thing, so that each shows one rule. 19 against 20 readings marks
// the smallest sample for the quantile test; a quantile equal to c_min is Met; c_min 26.7 lies
// between the normal quantile 26.62 and the log-normal 26.74, so the fit alone decides. The last
// row has the full 20 readings, so its TooSmall comes from the zero, which has no logarithm, and
// not from the count.
const OutcomeCase Outcomes[] = {
    {"no c_min", Twenty, Requirement({}, 30, 2), AcceptanceOutcome::NoRequirement, 0, 0},
    {"19 readings are too few", Repeat({{28, 10}, {32, 9}}), Requirement(25), AcceptanceOutcome::TooSmall, 0,
     0},
    {"20 readings, met", Twenty, Requirement(25), AcceptanceOutcome::Met, 26.62453122163984,
     1.6245312216398418},
    {"20 readings, not met", Twenty, Requirement(27), AcceptanceOutcome::NotMet, 26.62453122163984,
     -0.37546877836015824},
    {"met exactly at the quantile", Twenty, Requirement(26.62453122163984), AcceptanceOutcome::Met,
     26.62453122163984, 0},
    {"log-normal fit decides otherwise", Twenty, Requirement(26.7, {}, {}, FitKind::LogNormal),
     AcceptanceOutcome::Met, 26.743392802717036, 0.043392802717036},
    {"normal fit for the same c_min", Twenty, Requirement(26.7), AcceptanceOutcome::NotMet, 26.62453122163984,
     -0.07546877836015824},
    {"log-normal fit with a zero reading cannot be made", Repeat({{0, 1}, {30, 19}}),
     Requirement(20, {}, {}, FitKind::LogNormal), AcceptanceOutcome::TooSmall, 0, 0},
};

TEST(Acceptance, OutcomesAndSampleSizeRule)
{
    for (const OutcomeCase &c : Outcomes) {
        SCOPED_TRACE(c.Name);
        // Readings and statistics are separate arguments, so they must be taken from the same
        // sample; a mismatch would pair the counts of one with the quantile of another.
        const AcceptanceResult r = EvaluateAcceptance(c.Readings, ComputeSampleStats(c.Readings), c.Settings);
        EXPECT_EQ(r.Outcome, c.Outcome);
        // Holds because every reading in the table is finite; ComputeSampleStats leaves out values
        // that are not.
        EXPECT_EQ(r.Count, c.Readings.size());
        // For the other outcomes the zeros in the table only fill the columns, so the figures are
        // compared just where a verdict rests on the quantile.
        if (c.Outcome == AcceptanceOutcome::Met || c.Outcome == AcceptanceOutcome::NotMet) {
            EXPECT_NEAR(r.Quantile05, c.Quantile, 1e-9);
            EXPECT_NEAR(r.Margin, c.Margin, 1e-9);
        }
    }
}

// Runs one set of five readings against different settings. The limits themselves are good values:
// a reading equal to c_min is not below it, and one on the edge of the band is not outside. The
// band exists only when both c_nom and the deviation are given.
TEST(Acceptance, CountsBelowMinimumAndOutsideBand)
{
    struct Case {
        const char *Name;
        AcceptanceSettings Settings;
        // Expected numbers of readings out of five; the shares are derived from them, so 2 gives
        // 0.4.
        std::size_t Below, Outside;
    } cases[] = {
        // c_min 25: 20 and 24 lie below, 25 itself does not. Band 26 ± 2 = [24, 28]: 20 and 31.
        {"all given", Requirement(25, 26, 2), 2, 2},
        {"no band without deviation", Requirement(25, 26), 2, 0},
        {"nothing given", Requirement({}), 0, 0},
        {"zero deviation: only 26 is inside", Requirement(0, 26, 0), 0, 4},
    };
    // 24 and 25 sit exactly on the lower edge of the band and on c_min, so a strict comparison
    // exchanged for a loose one changes a count.
    const std::vector<double> readings{20, 24, 25, 26, 31};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const AcceptanceResult r = EvaluateAcceptance(readings, ComputeSampleStats(readings), c.Settings);
        EXPECT_EQ(r.BelowMin, c.Below);
        EXPECT_EQ(r.OutsideBand, c.Outside);
        EXPECT_DOUBLE_EQ(r.BelowMinShare, double(c.Below) / 5);
        EXPECT_DOUBLE_EQ(r.OutsideBandShare, double(c.Outside) / 5);
        // Five readings are too few for the quantile; one below c_min fails the requirement.
        EXPECT_EQ(r.Outcome, !c.Settings.CMin ? AcceptanceOutcome::NoRequirement
                             : c.Below > 0    ? AcceptanceOutcome::NotMet
                                              : AcceptanceOutcome::TooSmall);
    }
    // With no readings a share would be 0 / 0. The expected result is a plain 0, not NaN, even
    // though c_min and the band are set.
    const AcceptanceResult none = EvaluateAcceptance({}, ComputeSampleStats({}), Requirement(25, 26, 2));
    EXPECT_EQ(none.Count, 0u);
    EXPECT_EQ(none.BelowMinShare, 0.0);
}

// Each text needs the result together with the settings it was evaluated with, because the
// sentence quotes c_min and names the fit. The language and the decimal separator are passed
// independently of each other.
TEST(Acceptance, EvaluationTexts)
{
    const AcceptanceSettings met = Requirement(25);
    const AcceptanceResult r = EvaluateAcceptance(Twenty, ComputeSampleStats(Twenty), met);
    EXPECT_EQ(
        EvaluationText(r, met, LangEng, QStringLiteral(".")),
        QStringLiteral("Met: 5 % quantile 26.62 mm ≥ c_min 25 mm, margin 1.62 mm (normal distribution)"));
    const AcceptanceSettings notMet = Requirement(27);
    const AcceptanceResult n = EvaluateAcceptance(Twenty, ComputeSampleStats(Twenty), notMet);
    // The margin here is -0.3755. The text names it a shortfall and prints it without the sign,
    // rounded to 0,38.
    EXPECT_EQ(EvaluationText(n, notMet, LangRus, QStringLiteral(",")),
              QStringLiteral("Не выполнено: 5 %-квантиль 26,62 мм < c_min 27 мм, недостаёт 0,38 мм "
                             "(нормальное распределение)"));
    const std::vector<double> few{24, 31};
    const AcceptanceResult small = EvaluateAcceptance(few, ComputeSampleStats(few), met);
    // 24 is below 25, so the requirement fails by counting alone and the sentence gives the count
    // in place of a quantile.
    EXPECT_EQ(EvaluationText(small, met, LangEng, QStringLiteral(".")),
              QStringLiteral("Not met: 1 of 2 readings below c_min 25 mm"));
    const std::vector<double> fewAbove{25, 31};
    // 25 equals c_min and is not below it, so nothing has failed yet, and the text reports how far
    // the sample is from the 20 readings needed.
    EXPECT_EQ(EvaluationText(EvaluateAcceptance(fewAbove, ComputeSampleStats(fewAbove), met), met, LangEng,
                             QStringLiteral(".")),
              QStringLiteral("Too few readings for the quantile test (2 of 20); no reading below c_min"));
    const AcceptanceSettings band = Requirement(25, 30, 0.5);
    // The lines are checked by index below, so a line added or moved near the start of the list
    // shifts these expectations.
    const auto lines = AcceptanceLines(EvaluateAcceptance(few, ComputeSampleStats(few), band), band, LangRus,
                                       QStringLiteral(","));
    EXPECT_EQ(lines[1].Value, QStringLiteral("30 ± 0,5"));    // as entered
    EXPECT_EQ(lines[2].Value, QStringLiteral("1 (50,0 %)"));  // 24 < 25
    EXPECT_EQ(lines[3].Value, QStringLiteral("2 (100,0 %)")); // both outside [29.5, 30.5]
}

// An empty string means the settings are accepted; otherwise the string is the message of refusal.
// c_nom and the deviation must be given together or not at all, and c_min may not be negative.
TEST(Acceptance, CheckOfEnteredSettings)
{
    EXPECT_TRUE(CheckAcceptance(Requirement(25, 30, 5)).isEmpty());
    EXPECT_TRUE(CheckAcceptance(Requirement({})).isEmpty());
    EXPECT_FALSE(CheckAcceptance(Requirement(-1)).isEmpty());
    EXPECT_FALSE(CheckAcceptance(Requirement(25, 30)).isEmpty());
    EXPECT_FALSE(CheckAcceptance(Requirement(25, {}, 5)).isEmpty());
    // c_min inside the band below c_nom: refused with the numbers; at its lower edge it is allowed.
    EXPECT_TRUE(CheckAcceptance(Requirement(26, 30, 5)).endsWith(QStringLiteral(": 26 > 30 − 5")));
    EXPECT_TRUE(CheckAcceptance(Requirement(25, 30, 5)).isEmpty());
    // Settings from a file that the dialog would refuse are judged as they stand and flagged next
    // to the evaluation, where the statistics pane shows the figures.
    const AcceptanceSettings faulty = Requirement(26, 30, 5);
    const auto lines = AcceptanceLines(EvaluateAcceptance(Twenty, ComputeSampleStats(Twenty), faulty), faulty,
                                       LangEng, QStringLiteral("."));
    // Guards the index size() - 2 below, which would wrap around on a shorter list because the
    // size is unsigned.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].Label, QStringLiteral("Requirement inconsistent"));
    EXPECT_EQ(lines[lines.size() - 2].Value,
              QStringLiteral("c_min must not exceed c_nom − deviation: 26 > 30 − 5"));
    const auto sound =
        AcceptanceLines(EvaluateAcceptance(Twenty, ComputeSampleStats(Twenty), Requirement(25, 30, 5)),
                        Requirement(25, 30, 5), LangEng, QStringLiteral("."));
    // Same sample and band, with c_min moved to the edge 30 - 5 = 25: the warning is the one line
    // that goes away.
    EXPECT_EQ(sound.size(), lines.size() - 1);
}

// ---- Stored with the project

class AcceptanceStore : public StoreFixture
{
protected:
    // An older project: a description and a comment, CR LF, no section of the required cover.
    const QByteArray OldComment = "[Note]\r\nComment=Bridge\r\n[CommentH]\r\nN240601100000000001=first\r\n";

    // The base class is set up first because the store used here is inherited from it. If opening
    // fails, the fatal assertion ends SetUp and the body of the test is not run.
    void SetUp() override
    {
        StoreFixture::SetUp();
        path = Project("old.expl");
        image = ProjectImage(OldComment, Bytes(Records(RecordKind::H, 1, 3)), {}, {});
        WriteAll(path, image);
        ASSERT_TRUE(store->OpenProject(path));
    }
    QString path;
    // The exact bytes put on disk, kept so that a later save can be compared with them.
    QByteArray image;
};

// A missing section reads as default settings, and neither reading nor a change to equal settings
// may write one. Otherwise saving an untouched older project would alter its file.
TEST_F(AcceptanceStore, OlderProjectOpensUnchangedAndSavesByteIdentical)
{
    EXPECT_EQ(ReadAcceptance(store->CommentPath()), AcceptanceSettings{});
    EXPECT_EQ(ReadAll(store->CommentPath()), OldComment);
    // Setting what is already there (nothing) is no change.
    EXPECT_EQ(ChangeAcceptance(*store, AcceptanceSettings{}), AcceptanceChange::Unchanged);
    EXPECT_FALSE(store->Modified());
    ASSERT_TRUE(store->SaveProject(path));
    EXPECT_EQ(ReadAll(path), image);
}

// The steps build on each other: the value set first is read back after a save and a reopen, and
// is then what undo must restore.
TEST_F(AcceptanceStore, SurvivesSaveOpenAndUndo)
{
    const AcceptanceSettings wanted = Requirement(25.5, 30, 4, FitKind::LogNormal);
    ASSERT_EQ(ChangeAcceptance(*store, wanted), AcceptanceChange::Changed);
    EXPECT_TRUE(store->Modified());
    EXPECT_EQ(ReadAcceptance(store->CommentPath()), wanted);
    // The older sections stay as they were; the new one follows them.
    EXPECT_TRUE(ReadAll(store->CommentPath()).startsWith(OldComment));
    EXPECT_EQ(ChangeAcceptance(*store, wanted), AcceptanceChange::Unchanged);

    ASSERT_TRUE(store->SaveProject(path));
    // Closing before opening makes the next reading depend on what was saved in the project.
    store->CloseProject();
    ASSERT_TRUE(store->OpenProject(path));
    EXPECT_EQ(ReadAcceptance(store->CommentPath()), wanted);

    // Differs from the first settings in all four fields, so one undo step has to bring back
    // c_nom, the deviation and the fit along with c_min.
    const AcceptanceSettings changed = Requirement(20);
    ASSERT_EQ(ChangeAcceptance(*store, changed), AcceptanceChange::Changed);
    EXPECT_EQ(ReadAcceptance(store->CommentPath()), changed);
    store->UndoStep();
    EXPECT_EQ(ReadAcceptance(store->CommentPath()), wanted);
    EXPECT_TRUE(ui.Status.back() == UndoTextsAcceptance.Undone.Text()) << ui.Status.back().toStdString();
    store->RedoStep();
    EXPECT_EQ(ReadAcceptance(store->CommentPath()), changed);
}

TEST_F(AcceptanceStore, NumbersAreStoredWithAPoint)
{
    ASSERT_EQ(ChangeAcceptance(*store, Requirement(25.5, 30, 2.25)), AcceptanceChange::Changed);
    const QByteArray text = ReadAll(store->CommentPath());
    // The whole end of the file is compared, which fixes the order of the keys, the CR LF line
    // ends and the shortest form of the numbers: 30, not 30.0.
    EXPECT_TRUE(text.endsWith("[Acceptance]\r\nCMin=25.5\r\nCNom=30\r\nDeviation=2.25\r\n"))
        << text.toStdString();
    // Removing them again leaves the keys out; a fit of Normal is never written.
    ASSERT_EQ(ChangeAcceptance(*store, Requirement({})), AcceptanceChange::Changed);
    // The section heading stays behind, so clearing the settings does not bring back the original
    // bytes.
    EXPECT_EQ(ReadAll(store->CommentPath()), OldComment + "[Acceptance]\r\n");
}

// Writes the comment file directly, since these values could not come from numeric settings. Text,
// a decimal comma and a value that is not finite each leave their field unset instead of failing
// the whole reading.
TEST_F(AcceptanceStore, UnreadableValuesCountAsUnset)
{
    WriteAll(store->CommentPath(), OldComment + "[Acceptance]\r\nCMin=abc\r\nCNom=30,5\r\nDeviation=inf\r\n");
    EXPECT_EQ(ReadAcceptance(store->CommentPath()), AcceptanceSettings{});
}

} // namespace
