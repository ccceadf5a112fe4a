/*
 * Holds the Russian and English wording of the messages, hints and title marks that the project
 * store shows. The calling code gets a string from a pair with Text() and joins or fills it at the
 * place of use, so leading and trailing spaces, line breaks, quotation marks and % markers matter
 * as much as the words. The four-text sets at the end go another way: PushUndo writes their
 * strings into a snapshot file, and the undo and redo steps read them back from there.
 */
#pragma once

#include "app/TextPair.h"

// Texts of the project store.
namespace ProjectText
{

inline constexpr TextPair CantCreateFolder{"Не могу создать папку ", "Can't create folder "};
inline constexpr TextPair NoWorkFolder{
    "Программе не удалось создать временную папку для работы.\nПродолжение работы с проектом невозможно",
    "Can't create temp folder.\nThe program cannot continue."};
inline constexpr TextPair FileExistsOverwrite{"Файл существует. Перезаписать?", "File exists. Overwrite?"};
inline constexpr TextPair CantOpenProject{
    "Программе не удалось открыть файл проекта.\nПродолжение работы с проектом невозможно",
    "Can't open project file.\nThe program cannot continue."};
inline constexpr TextPair ProjectDamaged{
    "Нарушена структура файла проекта.\nПродолжение работы с проектом невозможно",
    "Project file is damaged.\nThe program cannot continue."};
// RestoreFailed shows this too, followed by an empty line and SaveUnderNewName, when an undo or
// redo step cannot put its files in place.
inline constexpr TextPair CantCreateTempFile{
    "Программе не удалось создать временный файл для работы с проектом.\nПродолжение работы с проектом "
    "невозможно",
    "Can't create temporary file to work with project.\nThe program cannot continue."};
inline constexpr TextPair CantCopyProjectData{
    "Программе не удалось скопировать данные проекта во временный файл.\nПродолжение работы с проектом "
    "невозможно",
    "Can't copy project file data to temporary file.\nThe program cannot continue."};
inline constexpr TextPair CantSaveFile{"Программе не удалось сохранить файл ", "Can't save file "};
inline constexpr TextPair RetryWrite{"\nПовторить попытку записи?", "\nRetry write attempt?"};
inline constexpr TextPair DataChanged{"Данные были изменены. Сохранить изменения?",
                                      "Data has changed. Do you want to save changes?"};
// QString::arg fills the lowest-numbered marker left, so both languages need the same set of
// markers.
inline constexpr TextPair FileChangedBehind{
    "Файл проекта \"%1\" изменён другой программой после того, как был открыт здесь (%2).\n"
    "Сохранение заменит эти изменения. Сохранить всё равно?",
    "The project file \"%1\" was changed by another program after it was opened here (%2).\n"
    "Saving replaces those changes. Save anyway?"};
inline constexpr TextPair FileRemovedBehind{
    "Файл проекта \"%1\" удалён или переименован другой программой после того, как был открыт здесь.\n"
    "Сохранить проект под этим именем?",
    "The project file \"%1\" was removed or renamed by another program after it was opened here.\n"
    "Save the project under this name?"};
inline constexpr TextPair SaveUnderNewName{
    "Рекомендуется сохранить проект под новым именем и открыть его повторно.",
    "It is recommended to save the project under a new name and open it again."};

// Ends in a space because the quoted path is added behind it.
inline constexpr TextPair CantOpenFile{"Не могу открыть файл ", "Can not open file "};
inline constexpr TextPair CantDeleteFile{"Не могу удалить файл ", "Can not delete file "};
// Joined with RenameTo to: Can not rename file "a.tmp" to "a". The caller adds the first and the
// last quotation mark, RenameTo holds the two in the middle.
inline constexpr TextPair CantRenameFile{"Не могу переименовать файл ", "Can not rename file "};
inline constexpr TextPair RenameTo{"\" в \"", "\" to \""};

// Shown when there is no snapshot to take a hint from.
inline constexpr TextPair DefaultUndoHint{"Отмена последнего действия", "Undo the last action"};
inline constexpr TextPair DefaultRedoHint{"Отмена отмены", "Redo"};

inline constexpr TextPair MegaBytes{" МБ", " MB"};
// After the project's name in the title when the project is open read-only.
inline constexpr TextPair ReadOnlyMark{" (только чтение)", " (read-only)"};
// %1 needed, %2 free, %3 the working folder.
inline constexpr TextPair NoSpaceForProject{
    "Проект не открыт: во временной папке \"%3\" недостаточно места (нужно %1, свободно %2).",
    "The project is not opened: the temporary folder \"%3\" has too little free space (%1 needed, %2 free)."};
inline constexpr TextPair RecordsNotStored{
    "Не все измерения удалось сохранить: временная папка проекта переполнена или недоступна для записи.",
    "Not every measurement could be stored: the project's temporary folder is full or cannot be written."};
inline constexpr TextPair OutOfMemory{
    "Недостаточно памяти для этой операции; данные проекта не изменены.",
    "There is not enough memory for this operation; the project's data is unchanged."};

} // namespace ProjectText

// The four texts kept with an undo snapshot: the status message after the step is undone and after
// it is redone, and the hints of the undo and redo buttons.
struct UndoTexts {
    // PushUndo stores the texts in this order, and they are read back by position: 0 Undone, 1
    // Redone, 2 UndoHint, 3 RedoHint.
    TextPair Undone;
    TextPair Redone;
    TextPair UndoHint;
    TextPair RedoHint;
};

// PushUndo recognises a read by the address of this object, so it has to be passed itself, not a
// copy. An inline variable has one address in the whole program.
inline constexpr UndoTexts UndoTextsRead{
    {"Чтение из прибора отменено", "Reading from the instrument revoked"},
    {"Чтение из прибора восстановлено", "Reading from the instrument restored"},
    {"Отмена чтения из прибора", "Undo reading from the instrument"},
    {"Восстановление чтения из прибора", "Redo reading from the instrument"}};
// The strings are fixed when PushUndo runs: a snapshot keeps the language of that moment.
inline constexpr UndoTexts UndoTextsSort{{"Сортировка отменена", "Sorting canceled"},
                                         {"Сортировка восстановлена", "Sorting restored"},
                                         {"Отмена сортировки", "Cancel sorting"},
                                         {"Восстановление сортировки", "Restore sorting"}};
inline constexpr UndoTexts UndoTextsDelete{{"Удаление строк отменено", "Deletion of rows undone"},
                                           {"Удаление строк восстановлено", "Deletion of rows restored"},
                                           {"Отмена удаления строк", "Undo deleting rows"},
                                           {"Восстановление удаления строк", "Redo deleting rows"}};
