#pragma once

#include <QString>

#include <atomic>
#include <cstdint>

// The language of every text shown: 0 Russian, 1 English. Changed only by the two language
// commands; read from both threads, hence atomic.
extern std::atomic<std::uint8_t> LangIndex;

enum : std::uint8_t { LangRus = 0, LangEng = 1 };

// One user-visible text in both languages, Russian first. The text is looked up each time it is
// shown, so a pair used after a language switch speaks the new language. Literals are UTF-8.
struct TextPair {
    const char *Rus;
    const char *Eng;

    // The text in the current language.
    QString Text() const { return Text(LangIndex.load(std::memory_order_relaxed)); }
    // The text in the given language (0 Russian, anything else English).
    QString Text(std::uint8_t lang) const { return QString::fromUtf8(lang == LangRus ? Rus : Eng); }
    QString operator()() const { return Text(); }
};

// The product name used in window titles.
inline constexpr TextPair ProductName{"ZARNEX", "ZARNEX"};
