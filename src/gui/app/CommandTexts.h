/*
 * Holds the wording of the project and instrument commands as pairs, Russian first and English
 * second, and declares helpers for counted records and the recent-projects list. Some pairs are
 * whole messages, while others are fragments that open or close a quotation mark or begin with a
 * line break, and make sense only when joined to a name or another text. Numbered place markers
 * must be the same in both languages, because the same values are filled in whichever is shown.
 * The recent list is an array of fixed size, so its helpers move entries within it and never
 * lengthen it.
 */
#pragma once

#include "app/TextPair.h"

#include <QString>

#include <array>
#include <cstdint>

// Texts of the project and instrument commands of the main window.
namespace CommandText
{

// Written in the pair form that Dialogs::QtFilter takes apart. Each description already ends with
// its patterns in brackets, so it is kept as it stands: the English text becomes "Project files
// (*.expl);;All files (*.*)".
inline constexpr TextPair ProjectFilter{"Файлы проекта (*.expl)|*.expl|Все файлы (*.*)|*.*",
                                        "Project files (*.expl)|*.expl|All files (*.*)|*.*"};
// Ends on an opening quotation mark, as does the next text, so the project name and a closing mark
// have to follow.
inline constexpr TextPair NewCreated{"Создан новый проект \"", "New project created \""};
inline constexpr TextPair Opened{"Открыт проект \"", "Opened project \""};
inline constexpr TextPair Saved{"Проект сохранен", "Project saved"};
// %1 is the project, %2 the time since which work is unsaved and %3 what is unsaved. A name may
// itself contain a percent sign and a digit; giving QString::arg all three values in one call
// keeps such a name from being filled in again.
inline constexpr TextPair RecoveryQuestion{
    "Программа завершилась, не сохранив проект \"%1\". Не сохранено с %2: %3.",
    "The program ended without saving \"%1\". Unsaved since %2: %3."};
// The leading blank line makes this a paragraph to follow the recovery question. Its %1 is the
// detail of the later change, not the project name, so it has to be filled in before the two texts
// are joined.
inline constexpr TextPair RecoveryFileChanged{
    "\n\nФайл проекта изменён после этого (%1): его сохранила другая программа или другая версия этой. "
    "Восстановленный проект при сохранении заменит эту версию файла.",
    "\n\nThe project file has changed since (%1): another program, or another version of this one, has "
    "saved it. Saving the recovered project replaces that version of the file."};
// The counterpart of the text above for a file that is gone: saving then replaces nothing, so
// there is no version to warn about and no place marker.
inline constexpr TextPair RecoveryFileMissing{
    "\n\nФайла проекта больше нет на месте; сохранение восстановленного проекта запишет его снова.",
    "\n\nThe project file is no longer there; saving the recovered project writes it again."};
inline constexpr TextPair RecoverButton{"Восстановить", "Recover"};
inline constexpr TextPair DiscardButton{"Отбросить", "Discard"};
inline constexpr TextPair LaterButton{"Позже", "Later"};
// Tells the user that nothing was recovered or discarded, because %2 still has the project %1
// open.
inline constexpr TextPair RecoveryHeld{
    "Проект \"%1\" открыт другой копией программы (%2). Копия для восстановления сохранена на потом.",
    "The project \"%1\" is open in another copy of the program (%2). The recovery copy is kept for later."};
inline constexpr TextPair Recovered{"Восстановлен несохранённый проект \"%1\"",
                                    "Recovered the unsaved project \"%1\""};
// Ends with a colon and a space, so the reason has to be appended.
inline constexpr TextPair RecoveryNotWritten{"Копия для восстановления не записана: ",
                                             "The recovery copy could not be written: "};
// Opens a sentence that SavedAs or Deleted continues after the name. With the names a and b the
// pieces give: Project "a" saved as "b", where the last quotation mark has to be added by the code
// that joins them.
inline constexpr TextPair ProjectQuote{"Проект \"", "Project \""};
inline constexpr TextPair SavedAs{"\" сохранен как \"", "\" saved as \""};
inline constexpr TextPair Closed{"Проект закрыт", "Project closed"};
inline constexpr TextPair DeleteQuestion{"Удалить проект без возможности восстановления?\nВы уверены?",
                                         "Delete project permanently?\nAre you sure?"};
inline constexpr TextPair Deleted{"\" удален", "\" deleted"};
// Spells out the naming rule for the user, so a change in which names are accepted has to be made
// here too, in both languages.
inline constexpr TextPair BadProjectName{
    "Имя \"%1\" нельзя дать проекту: имя не должно быть пустым, состоять только из знаков * и ? или "
    "содержать знаки / \\ : * ? \" < > |. Введите другое имя.",
    "The name \"%1\" cannot be given to a project: a name must not be empty, be made only of * and ?, "
    "or contain any of / \\ : * ? \" < > |. Please type another name."};
inline constexpr TextPair NoSuchFolder{"Папка \"%1\" не существует. Выберите существующую папку.",
                                       "The folder \"%1\" does not exist. Please choose an existing folder."};
inline constexpr TextPair HistoryCleared{"Список открытых проектов очищен", "List of open projects cleared"};

inline constexpr TextPair ReadNeedsProject{
    "Для чтения данных из прибора сначала создайте или откройте проект",
    "To read data from the instrument, first create or open a project"};
inline constexpr TextPair Reading{"Чтение из прибора", "Read from instrument"};
inline constexpr TextPair DumpDone{"Чтение содержимого EEPROM завершено",
                                   "Reading the contents of EEPROM is complete"};
inline constexpr TextPair CancelWait{"Прервать", "Stop"};
inline constexpr TextPair CancelWaitHint{"Прекратить ожидание прибора (Esc)",
                                         "Stop waiting for the instrument (Esc)"};

// A project file that another copy of the program has open.
inline constexpr TextPair ProjectInUse{"Файл проекта \"%1\" уже открыт: %2.",
                                       "The project file \"%1\" is already open: %2."};
// Starts on a new line to follow ProjectInUse, and turns that statement into a question with a way
// forward.
inline constexpr TextPair OpenReadOnly{"\nОткрыть его только для чтения?", "\nOpen it read-only?"};
// Also follows ProjectInUse, but for an attempt to overwrite the file; it offers no choice, so it
// needs no answer.
inline constexpr TextPair CannotReplaceInUse{"\nПока он открыт, его нельзя заменить.",
                                             "\nIt cannot be replaced while it is open."};
inline constexpr TextPair ReadOnlyProject{"Проект открыт только для чтения", "The project is open read-only"};

// The summary dialog.
inline constexpr TextPair InfoCaption{"Инфо", "Info"};
// The summary after an open: the results the project holds, by kind.
inline constexpr TextPair InfoOpenedCaption{"Проект открыт", "Project opened"};
inline constexpr TextPair InfoInProject{"Результатов", "Results"};
inline constexpr TextPair InfoInterrupted{
    "Чтение прервано (ошибка связи или прибор отключен). Показанные записи сохранены в проекте; "
    "следующее чтение возьмет остальные.",
    "The read was interrupted (link error or the instrument was unplugged). The records shown were "
    "kept in the project; a further read takes the rest."};
// The number stands after a colon, so no word has to agree with it, unlike the counted noun that
// RecordCountText has to fit to its number.
inline constexpr TextPair InfoDroppedBadChecksum{"Записей с неверной контрольной суммой отброшено: %1",
                                                 "Records dropped for a wrong checksum: %1"};
// These captions and the row names below have no place marker, so the counts have to be shown
// beside them.
inline constexpr TextPair InfoRead{"Считано", "Read"};
inline constexpr TextPair InfoAdded{"Добавлено", "Added"};
inline constexpr TextPair InfoMatched{"Совпадений", "Matched"};
inline constexpr TextPair InfoRowH{"Толщина защитного слоя", "Thickness of protective layer"};
inline constexpr TextPair InfoRowD{"Неизвестный диаметр", "Unknown diameter"};
inline constexpr TextPair InfoRowScan{"Сканирование", "Scanning"};
inline constexpr TextPair InfoClose{"Закрыть", "Close"};

} // namespace CommandText

// "21 records" / "21 запись": the number with the word that fits it in the language.
QString RecordCountText(std::uint64_t n, std::uint8_t lang);

// The recent-projects list of eight list, non-empty list first.
namespace RecentList
{
using Slots = std::array<QString, 8>;
// The list from the eight stored values: gaps closed, a path seen before dropped.
Slots Fold(const Slots &stored);
// Puts the path on top; a path already in the list moves up, else the last one drops out.
void PutOnTop(Slots &list, const QString &path);
// Takes the path out; the list below move up.
void TakeOut(Slots &list, const QString &path);
} // namespace RecentList
