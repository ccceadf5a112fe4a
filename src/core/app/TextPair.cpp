/*
 * Defines the language index shared by the threads, with Russian as the starting value.
 */
#include "TextPair.h"

std::atomic<std::uint8_t> LangIndex{LangRus};
