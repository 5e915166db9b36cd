#pragma once

// The value kinds a worksheet cell arrives in.

#include <cstdint>
#include <string>
#include <variant>

namespace paperloom::ooxml {

struct Missing {
    bool operator==(const Missing&) const = default;
};

struct DateTime {
    int year = 1900;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    bool operator==(const DateTime&) const = default;
};

// A time of day, or an elapsed time whose hours may pass 23.
struct TimeOfDay {
    std::int64_t hours = 0;
    int minutes = 0;
    int seconds = 0;
    bool operator==(const TimeOfDay&) const = default;
};

// Text holds UTF-8. An error cell (#N/A and the like) arrives as its text.
using CellValue = std::variant<Missing, std::string, std::int64_t, double, bool, DateTime, TimeOfDay>;

} // namespace paperloom::ooxml
