#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

// Cover readings as runs of equal values: {{25.0, 3}, {30.0, 2}} is 25, 25, 25, 30, 30.
inline std::vector<double> Repeat(std::initializer_list<std::pair<double, int>> parts)
{
    std::vector<double> v;
    for (const auto &[value, n] : parts)
        v.insert(v.end(), std::size_t(n), value);
    return v;
}
