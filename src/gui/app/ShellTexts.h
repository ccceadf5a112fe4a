/*
 * Keeps the shell's wording in one place as compile-time constants that may be included in many
 * sources. A TextPair holds the Russian text first and the English second; plain strings serve
 * where one wording is used whatever the current language. The literals hold Cyrillic letters, so
 * a plain string has to be decoded as UTF-8, as TfrmLanguage does with QString::fromUtf8.
 */
#pragma once

#include "app/TextPair.h"

// Texts of the main window, its menus, tabs, tables and the windows of the shell.
namespace ShellText
{

// The captions carry no accelerator marks. WithMnemonics strips single ampersands and places its
// own, so a literal ampersand in a menu caption must be written as "&&".
inline constexpr TextPair File{"Файл", "File"};
inline constexpr TextPair NewFile{"Новый проект", "New project"};
inline constexpr TextPair Open{"Открыть проект...", "Open project..."};
inline constexpr TextPair LastOpened{"Открыть последний...", "Last opened project..."};
inline constexpr TextPair HistoryClear{"Очистка списка", "Clearing the list"};
inline constexpr TextPair Close{"Закрыть проект", "Close project"};
inline constexpr TextPair DeleteProject{"Удаление проекта", "Delete project"};
inline constexpr TextPair Save{"Сохранить проект", "Save project"};
inline constexpr TextPair SaveAs{"Сохранить проект как...", "Save project as..."};
inline constexpr TextPair Report{"Печать отчета...", "Print Report..."};
inline constexpr TextPair Exit{"Выход", "Exit"};
inline constexpr TextPair Edit{"Правка", "Edit"};
inline constexpr TextPair Undo{"Отменить", "Undo"};
inline constexpr TextPair Redo{"Повторить", "Redo"};
inline constexpr TextPair SelectAll{"Выделить все строки", "Select all rows"};
inline constexpr TextPair Device{"Прибор", "Instrument"};
inline constexpr TextPair GaugeRead{"Считать", "Read"};
inline constexpr TextPair Screenshot{"Скриншот", "Screenshot"};
inline constexpr TextPair SyncDateTimeText{"Синхронизация времени с ПК", "Time Synchronization with PC"};
inline constexpr TextPair EEPROMRead{"Чтение EEPROM", "EEPROM read"};
inline constexpr TextPair Param{"Параметры", "Parameters"};
// Each wording also names the other language's word in brackets, so the item can be recognised by
// someone who cannot read the current language. The next two captions do the same.
inline constexpr TextPair Language{"Язык (Language)", "Language (Язык)"};
inline constexpr TextPair LangRusText{"Русский (Russian)", "Russian (Русский)"};
inline constexpr TextPair LangEngText{"Английский (English)", "English (Английский)"};
inline constexpr TextPair AutoTimeSynchro{"Автоустановка часов прибора", "Automatic time setting"};
inline constexpr TextPair Help{"Помощь", "Help"};
// Same wording as Help but a separate constant: changing one leaves the other as it is.
inline constexpr TextPair HelpChm{"Помощь", "Help"};
inline constexpr TextPair About{"О программе...", "About..."};
inline constexpr TextPair CopyAll{"Копировать таблицу в буфер", "Copy table to clipboard"};
inline constexpr TextPair CopySelect{"Копировать выделенное в буфер", "Copy selected to clipboard"};
// The four sort captions start with the same word. Marked as a group of their own in this order,
// the English ones get S, t, b and d: each later caption falls back to the first letter of a later
// word.
inline constexpr TextPair SortUp{"Сортировка таблицы в порядке возрастания", "Sort table ascending"};
inline constexpr TextPair SortDn{"Сортировка таблицы в порядке убывания", "Sort table descending"};
inline constexpr TextPair SortBlockUp{"Сортировка блока в порядке возрастания", "Sort block ascending"};
inline constexpr TextPair SortBlockDn{"Сортировка блока в порядке убывания", "Sort block descending"};
inline constexpr TextPair DeleteSelect{"Удалить выделенные строки", "Delete selected rows"};
inline constexpr TextPair TabComment{"Описание", "Comment"};
// The tab captions differ much in length. When they do not fit on a TPageControl, TabWidthCap cuts
// the widest first, so this one loses letters before a short one such as "Comment" does.
inline constexpr TextPair TabH{"Толщина защитного слоя", "The thickness of the protective layer"};
inline constexpr TextPair TabD{"Неизвестный диаметр", "Diameter"};
inline constexpr TextPair TabScan{"Сканирование", "Scanning"};
inline constexpr TextPair StatusCaption{"История сообщений в статус-строке",
                                        "History of messages in the status bar"};

// The language commands speak one language each.
inline constexpr const char *RusSelected = "Выбран русский язык. Перезапустите программу";
// Worded in the language just chosen, which can differ from the one the program shows until it is
// restarted.
inline constexpr const char *EngSelected = "English is selected. Restart the program";

// The 100 is written into both wordings and is no placeholder, so a changed limit means editing
// both texts.
inline constexpr TextPair TooManyCopies{
    "Запущено слишком много копий программы (100). Закройте одну из них и попробуйте снова.",
    "Too many copies of the program are running (100). Close one of them and try again."};

// Language dialog.
inline constexpr const char *LanguageCaption = "Язык (Language)";
inline constexpr const char *LanguageRus = "Русский";
inline constexpr const char *LanguageEng = "English";

// About box.
inline constexpr TextPair AboutCaptionPrefix{"О программе ", "About "};
// The space at the end of this prefix and of AboutCaptionPrefix is part of the text; without it,
// whatever is appended would run into the word.
inline constexpr TextPair VersionPrefix{"Версия ", "Version "};
// %1 is the place QString::arg fills in. Both languages have to keep it, here and in
// HelpNotOpened, or the message loses the file name.
inline constexpr TextPair HelpMissing{"Файл справки \"%1\" не найден", "The help file \"%1\" was not found"};
inline constexpr TextPair HelpNotOpened{"Не удалось открыть файл справки \"%1\": нет программы для просмотра",
                                        "The help file \"%1\" could not be opened: no program to show it"};

} // namespace ShellText
