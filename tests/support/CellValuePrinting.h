#pragma once

// Readable gtest output for the cell value kinds.

#include "platform/ooxml/xlsx/CellValue.h"
#include "platform/ooxml/xlsx/RowValues.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

namespace paperloom::ooxml {

inline void PrintTo(const Missing&, std::ostream* out) { *out << "Missing"; }

inline void PrintTo(const DateTime& value, std::ostream* out) {
    char text[64];
    std::snprintf(text, sizeof text, "DateTime %04d-%02d-%02d %02d:%02d:%02d.%03d", value.year, value.month, value.day,
                  value.hour, value.minute, value.second, value.millisecond);
    *out << text;
}

inline void PrintTo(const TimeOfDay& value, std::ostream* out) {
    *out << "TimeOfDay " << value.hours << ":" << value.minutes << ":" << value.seconds;
}

// A row as its width and the cells that hold a value.
inline void PrintTo(const RowValues& row, std::ostream* out) {
    *out << row.size() << " columns {";
    for (const RowValues::Cell& cell : row.cells())
        *out << " " << cell.column << ": " << ::testing::PrintToString(cell.value);
    *out << " }";
}

} // namespace paperloom::ooxml
