#pragma once

// The decimal and grouping separators a number is written with, as UTF-8
// text: the locale's, or those of the C locale by default.

#include <string>

namespace paperloom {

struct NumberSeparators {
    std::string decimal = ".";
    std::string grouping = ",";
    bool operator==(const NumberSeparators&) const = default;
};

} // namespace paperloom
