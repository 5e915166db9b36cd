#pragma once

// A1-style cell references of a worksheet ("B7") and the sheet's limits.

#include <cstdint>
#include <string>
#include <string_view>

namespace paperloom::ooxml {

inline constexpr std::uint32_t maxSheetColumn = 16384;   // column XFD
inline constexpr std::uint32_t maxSheetRow = 1048576;

struct CellPosition {
    std::uint32_t column = 0;  // 1-based, A = 1
    std::uint32_t row = 0;     // 1-based
};

enum class ReferenceStatus { valid, malformed, beyondLimits };

struct ParsedReference {
    ReferenceStatus status = ReferenceStatus::malformed;
    CellPosition position;
};

// Parses column letters (either case) followed by a row number.
ParsedReference parseCellReference(std::string_view reference);

// Parses a row element's 1-based row number.
ParsedReference parseRowNumber(std::string_view number);

// "A" for 1, "Z" for 26, "AA" for 27, ...
std::string columnName(std::uint32_t column);

// "B7"
std::string cellName(CellPosition position);

} // namespace paperloom::ooxml
