/*
 * Provides the PrintTo overloads gtest finds by argument-dependent lookup, which is why they stand
 * in the namespace of the value types; failed comparisons then show readable values.
 */
#pragma once

// Readable gtest output for the cell value kinds.

#include "platform/ooxml/CellValue.h"

#include <cstdio>
#include <ostream>

namespace paperloom::ooxml {

inline void PrintTo(const Missing&, std::ostream* out) { *out << "Missing"; }

inline void PrintTo(const DateTime& value, std::ostream* out) {
    char text[64];
    // The widths pad with zeros, so 7 milliseconds print as .007.
    std::snprintf(text, sizeof text, "DateTime %04d-%02d-%02d %02d:%02d:%02d.%03d", value.year, value.month, value.day,
                  value.hour, value.minute, value.second, value.millisecond);
    *out << text;
}

inline void PrintTo(const TimeOfDay& value, std::ostream* out) {
    *out << "TimeOfDay " << value.hours << ":" << value.minutes << ":" << value.seconds;
}

} // namespace paperloom::ooxml
