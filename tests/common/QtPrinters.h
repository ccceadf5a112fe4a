#pragma once

#include <QString>

#include <ostream>

// Test failures show a QString as its text, not as a list of code units.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
