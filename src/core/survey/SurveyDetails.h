#pragma once

#include "app/TextPair.h"
#include "project/CommentPartChange.h"
#include "project/ProjectTexts.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

class ProfileFile;
class ProjectStore;

// What a survey report tells beyond the readings. A project keeps its survey details and the
// instrument it was read from in sections of their own of its comment file (Windows-1251), which
// older programs pass over:
//
//   [Survey]      Client, Object, Location, Order, From, To (dates as yyyy-MM-dd), Operator,
//                 CheckedBy, Requirement, Remarks; only the fields given are written, line breaks
//                 stored as the comments store them
//   [Instrument]  Version (the instrument's version text), Read (yyyy-MM-ddThh:mm:ss of the last
//                 read from it)
//
// The company block of the reports belongs to the program, not to a project: it is kept in the
// program's settings, section [Company].

struct SurveyDetails {
    QString Client;
    QString Object; // the object or structure surveyed
    QString Location;
    QString Order;  // order or contract number
    QDate From, To; // the survey dates; null: the range of the readings' dates
    QString Operator;
    QString CheckedBy;
    QString Requirement; // in words: the design standard, the exposure class...
    QString Remarks;     // may hold line breaks
    bool IsEmpty() const;
    friend bool operator==(const SurveyDetails &, const SurveyDetails &) = default;
};

struct InstrumentIdentity {
    QString Version; // as the instrument tells it
    QDateTime Read;  // the last read from it
    bool IsEmpty() const { return Version.isEmpty() && !Read.isValid(); }
    friend bool operator==(const InstrumentIdentity &, const InstrumentIdentity &) = default;
};

struct CompanyBlock {
    QString Name;
    QString Address; // may hold line breaks
    QString Logo;    // the program's own copy of the logo image (PNG, JPEG or SVG); empty: none
    friend bool operator==(const CompanyBlock &, const CompanyBlock &) = default;
};

namespace SurveyText
{
inline constexpr TextPair TooLong{"Поле \"%1\" длиннее %2 символов.",
                                  "The field \"%1\" is longer than %2 characters."};
inline constexpr TextPair Unstorable{
    "Поле \"%1\" содержит символы, которые файл проекта не может сохранить: %2",
    "The field \"%1\" holds characters the project file cannot keep: %2"};
inline constexpr TextPair Client{"Заказчик", "Client"};
inline constexpr TextPair Object{"Объект", "Object"};
inline constexpr TextPair Location{"Местоположение", "Location"};
inline constexpr TextPair Order{"Номер заказа или договора", "Order or contract number"};
inline constexpr TextPair From{"Обследование с", "Survey from"};
inline constexpr TextPair To{"по", "to"};
inline constexpr TextPair Operator{"Исполнитель", "Operator"};
inline constexpr TextPair CheckedBy{"Проверил", "Checked by"};
inline constexpr TextPair Requirement{"Требование", "Requirement"};
inline constexpr TextPair Remarks{"Примечания", "Remarks"};
inline constexpr TextPair DatesReversed{"Дата начала обследования позже даты окончания.",
                                        "The survey's first date is later than its last date."};
inline constexpr TextPair DateOutOfRange{"Даты обследования - с 01.01.1900 по 31.12.2100.",
                                         "The survey's dates must lie from 1900-01-01 to 2100-12-31."};
} // namespace SurveyText

// The survey's dates lie from 1900-01-01 to 2100-12-31: the dialog offers no others, the command
// line refuses them and a stored date outside is not used.
inline constexpr int SurveyFirstYear = 1900;
inline constexpr int SurveyLastYear = 2100;
bool IsSurveyDate(const QDate &date);

// The longest text of a field: Requirement and Remarks are long, the others short.
inline constexpr int ShortFieldLength = 200;
inline constexpr int LongFieldLength = 4000;

// A fault to tell for details that cannot be stored (a field too long, characters Windows-1251
// does not hold, control characters other than line breaks in Requirement and Remarks, a date out
// of range, the dates reversed), naming the field by its caption (SurveyText); empty when they can
// be stored.
QString CheckSurveyDetails(const SurveyDetails &details, std::uint8_t lang);

// The details kept in the comment file. A date that is no date of yyyy-MM-dd, or one outside the
// survey's range, is not used (it stays null).
SurveyDetails ReadSurveyDetails(const QString &commentPath);
// The stored dates ReadSurveyDetails does not use: the key ("From", "To") and the value as stored.
std::vector<std::pair<QString, QString>> UnusedSurveyDates(const QString &commentPath);
// The stored text fields longer than their limit, which ReadSurveyDetails reads cut to it: the key
// ("Client", "Remarks"...) and the stored length in characters.
std::vector<std::pair<QString, qsizetype>> OverlongSurveyFields(const QString &commentPath);
// Writes the details into the comment file, leaving every other section as it is; false when the
// file could not be written.
bool WriteSurveyDetails(const QString &commentPath, const SurveyDetails &details);

InstrumentIdentity ReadInstrumentIdentity(const QString &commentPath);
bool WriteInstrumentIdentity(const QString &commentPath, const InstrumentIdentity &identity);
// After a read from the instrument: its version text and the time of the read are kept in the open
// project, which is marked changed; written before the next undo step begins, this belongs to the
// read's step. False when no project is open, the version is empty or the file could not be written.
bool KeepInstrumentOfRead(ProjectStore &store, const QString &version, const QDateTime &when);

CompanyBlock ReadCompanyBlock(const ProfileFile &settings);
bool WriteCompanyBlock(ProfileFile &settings, const CompanyBlock &company);

inline constexpr UndoTexts UndoTextsSurveyDetails{
    {"Изменение данных обследования отменено", "Change of the survey details undone"},
    {"Изменение данных обследования восстановлено", "Change of the survey details redone"},
    {"Отмена изменения данных обследования", "Undo change of the survey details"},
    {"Восстановление изменения данных обследования", "Redo change of the survey details"}};

// Stores the details in the open project as one undoable step (see ChangeCommentPart).
CommentPartChange ChangeSurveyDetails(ProjectStore &store, const SurveyDetails &details);

// The survey dates to show: the details' dates where given, else the first and last of the dates
// given (the readings' dates); null dates when there are none.
std::pair<QDate, QDate> SurveyDates(const SurveyDetails &details, const std::vector<QDate> &readingDates);
