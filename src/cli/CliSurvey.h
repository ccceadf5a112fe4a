#pragma once

// The survey command: the survey details of a project, set or printed.

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

// The options of the survey command, as given: text options take their text as it is (empty
// clears the field), --from and --to a date as yyyy-mm-dd (empty: the readings' dates again).
struct SurveyOptions {
    std::optional<QString> Client, Object, Location, Order, Operator, CheckedBy, Requirement, Remarks;
    std::optional<QDate> From, To;
    bool ChangesSomething() const;
};

// The options' names without their dashes, in the order of the usage text.
inline constexpr const char *SurveyOptionNames[] = {"client",      "object", "location", "order",
                                                    "from",        "to",     "operator", "checked-by",
                                                    "requirement", "remarks"};

// The options from given(name), the value of each option that was given; a usage error's text in
// *error and nothing when a date cannot be read.
std::optional<SurveyOptions> SurveyOptionsOf(const std::function<std::optional<QString>(const char *)> &given,
                                             QString *error);

// Sets the fields given and keeps the others; refuses details the project cannot keep. Without a
// field given, prints the details and the instrument read from as JSON.
int RunSurvey(const QString &path, const SurveyOptions &options);
