#pragma once

// Spreadsheet date serials and ISO 8601 cell dates turned into calendar values.

#include "platform/ooxml/xlsx/CellValue.h"

#include <optional>
#include <string_view>

namespace paperloom::ooxml {

enum class DateSystem {
    from1900,  // serial 1 is 1 January 1900, with Excel's fictitious 29 February 1900
    from1904,  // serial 0 is 1 January 1904 (workbookPr date1904)
};

// The date and time a serial shows, rounded to the millisecond first (so
// 45000.9999999999 is the next midnight). Nothing for a negative serial or one
// past 31 December 9999.
std::optional<DateTime> dateTimeFromSerial(double serial, DateSystem system);

// The time of day a time-only format shows: that of the serial's fractional
// part, whatever day it falls on, rounded to the second; a value that rounds
// up to the next midnight shows as 00:00:00, as a clock does. Nothing for a
// negative serial or one past 31 December 9999, which Excel shows as ####.
std::optional<TimeOfDay> timeOfDayFromSerial(double serial, DateSystem system);

// An elapsed time ([h]:mm:ss), rounded to the second, hours unbounded.
// Nothing for a negative or non-finite serial or one too large to count.
std::optional<TimeOfDay> elapsedFromSerial(double serial);

// The value of a t="d" cell: "2024-03-01", "2024-03-01T13:45:10.250" (a zone
// suffix is ignored, the wall-clock time kept) as a DateTime, or a bare time
// "13:45:10" as a TimeOfDay. Nothing when the text is not such a date.
std::optional<CellValue> parseIsoDateTime(std::string_view text);

} // namespace paperloom::ooxml
