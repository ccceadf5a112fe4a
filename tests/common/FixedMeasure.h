#pragma once

#include "reports/ReportLayout.h"

#include <QStringList>

#include <algorithm>

// Fixed metrics: every character is 0.2 mm per point wide, a line is 0.35 mm per point high.
// Wrapping breaks at characters, which is all the layout needs to know about it.
class FixedMeasure : public TextMeasure
{
public:
    static double CharWidth(const ReportFont &f) { return 0.2 * f.pointSize; }
    static double LineHeight(const ReportFont &f) { return 0.35 * f.pointSize; }

    double TextWidth(const ReportFont &font, const QString &text) override
    {
        return CharWidth(font) * text.size();
    }
    double TextHeight(const ReportFont &font, const QString &text, double width, bool wrap) override
    {
        const int perLine = std::max(1, int(width / CharWidth(font)));
        int lines = 0;
        for (const QString &para : text.split(QLatin1Char('\n')))
            lines += wrap ? std::max<int>(1, int((para.size() + perLine - 1) / perLine)) : 1;
        return lines * LineHeight(font);
    }
};
