#pragma once

// Tells from a cell's number format whether its number is shown as a date,
// a time of day, an elapsed time or a plain number.

#include <cstdint>
#include <string_view>

namespace paperloom::ooxml {

enum class NumberFormatKind {
    number,
    date,       // a date, possibly with a time of day
    timeOfDay,  // hours, minutes, seconds only: the time of day of the serial's fraction
    elapsed,    // [h], [m] or [s]: a duration whose hours may pass 23
    timeOrDate, // a built-in that is a time in some locales and a date in others
};

// The kind of a built-in format (a numFmtId the workbook does not define).
NumberFormatKind builtInFormatKind(std::uint32_t numberFormatId);

// The kind of a format code, judged by its first section: date and time
// tokens count outside quoted text, backslash escapes, _x and *x fillers and
// bracketed sections (colours, locales, conditions); [h], [m], [s] are elapsed.
NumberFormatKind classifyFormatCode(std::string_view code);

} // namespace paperloom::ooxml
