#pragma once

#include "app/TextPair.h"
#include "project/CommentPartChange.h"
#include "project/ProjectTexts.h"
#include "stats/CoverCompare.h"
#include "stats/CoverStats.h"

#include <QString>

#include <optional>
#include <span>

class ProjectStore;

// The required cover of a project: the minimum c_min and the nominal c_nom with its allowed
// deviation, all in millimetres, and the distribution fitted for the quantile evaluation. Kept in
// the project's comment file, section Acceptance, which older programs pass over.

enum class FitKind : int { Normal = 0, LogNormal = 1 };

struct AcceptanceSettings {
    std::optional<double> CMin;
    std::optional<double> CNom;
    std::optional<double> Deviation;
    FitKind Fit = FitKind::Normal;
    friend bool operator==(const AcceptanceSettings &, const AcceptanceSettings &) = default;
};

// At least this many readings for the quantile evaluation.
inline constexpr std::size_t MinReadingsForQuantile = 20;

enum class AcceptanceOutcome {
    NoRequirement, // no c_min given
    TooSmall,      // fewer readings than MinReadingsForQuantile and none below c_min (or no fit)
    Met,           // the fitted 5 % quantile is at least c_min
    NotMet,        // the fitted 5 % quantile lies below c_min, or (too few readings for the
                   // quantile) a reading does
};

// What a verdict rests on: the fitted 5 % quantile (from MinReadingsForQuantile readings on), or,
// with fewer readings, the readings themselves: any one below c_min fails the requirement.
enum class VerdictBasis { Quantile, Readings };

struct AcceptanceResult {
    std::size_t Count = 0;
    // Readings below c_min (0 when it is not given) and outside c_nom ± deviation (0 when either
    // is not given), and their shares of Count (0 to 1; 0 for no readings).
    std::size_t BelowMin = 0;
    double BelowMinShare = 0;
    std::size_t OutsideBand = 0;
    double OutsideBandShare = 0;
    AcceptanceOutcome Outcome = AcceptanceOutcome::NoRequirement;
    VerdictBasis Basis = VerdictBasis::Quantile;
    // For Met and NotMet on the quantile: the fitted 5 % quantile and its distance to c_min
    // (negative: short by; 0 when they are equal to 0.1 µm).
    double Quantile05 = 0;
    double Margin = 0;
};

// True when the reading lies below c_min (compared as given: CoverCompare).
bool BelowMinimum(double reading, const AcceptanceSettings &settings);
// The band c_nom − Δ ... c_nom + Δ, its ends as decimals (43.7 − 4.4 is 39.3); none without c_nom
// and Δ.
std::optional<CoverBand> BandOf(const AcceptanceSettings &settings);
// The readings against the requirement; stats are those of the same readings.
AcceptanceResult EvaluateAcceptance(std::span<const double> readings, const SampleStats &stats,
                                    const AcceptanceSettings &settings);

// ---- Storage in the comment file

namespace AcceptanceKeys
{
inline const char *const Section = "Acceptance";
inline const char *const CMin = "CMin";
inline const char *const CNom = "CNom";
inline const char *const Deviation = "Deviation";
inline const char *const Fit = "Fit";
} // namespace AcceptanceKeys

// The settings in a comment file; keys that are absent or no number leave their value unset.
AcceptanceSettings ReadAcceptance(const QString &commentPath);
// Writes the settings: only the keys whose value differs are changed, so a file is left as it is,
// byte for byte, when nothing differs. False when the file could not be written.
bool WriteAcceptance(const QString &commentPath, const AcceptanceSettings &settings);
// A number as the file keeps it: a point as decimal separator, no more digits than needed.
QString AcceptanceNumberText(double value);

// Faults in settings entered by the user (or found in a file); empty when they can be used.
QString CheckAcceptance(const AcceptanceSettings &settings);
QString CheckAcceptance(const AcceptanceSettings &settings, std::uint8_t lang);

inline constexpr UndoTexts UndoTextsAcceptance{
    {"Изменение требуемого защитного слоя отменено", "Change of the required cover undone"},
    {"Изменение требуемого защитного слоя восстановлено", "Change of the required cover redone"},
    {"Отмена изменения требуемого защитного слоя", "Undo change of the required cover"},
    {"Восстановление изменения требуемого защитного слоя", "Redo change of the required cover"}};

using AcceptanceChange = CommentPartChange;

// The settings of the open project become these, as one undoable step that marks the project as
// changed. Nothing happens when they equal the stored ones or no project is open.
AcceptanceChange ChangeAcceptance(ProjectStore &store, const AcceptanceSettings &settings);
