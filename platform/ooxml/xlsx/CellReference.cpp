#include "platform/ooxml/xlsx/CellReference.h"

#include <algorithm>

namespace paperloom::ooxml {

namespace {

// Digits to a number, saturating just above limit so that huge numbers stay
// recognisable as beyond the sheet instead of wrapping around.
bool parseDigits(std::string_view digits, std::uint32_t limit, std::uint32_t& value) {
    if (digits.empty()) return false;
    std::uint32_t number = 0;
    for (char c : digits) {
        const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
        if (digit > 9) return false;
        // number stays at most limit + 1, so number * 10 + 9 fits for the sheet limits.
        number = std::min(number * 10 + digit, limit + 1);
    }
    value = number;
    return true;
}

} // namespace

ParsedReference parseCellReference(std::string_view reference) {
    // Read once per cell of a sheet, so it walks the text with a pointer and
    // folds the letter case with one bit: only A-Z and a-z land in a-z.
    ParsedReference result;
    const char* at = reference.data();
    const char* const end = at + reference.size();
    std::uint32_t column = 0;
    for (; at != end; ++at) {
        const unsigned letter = static_cast<unsigned char>(*at | 0x20) - unsigned{'a'};
        if (letter >= 26) break;
        column = std::min(column * 26 + letter + 1, maxSheetColumn + 1);
    }
    std::uint32_t row = 0;
    if (at == reference.data() || !parseDigits({at, static_cast<std::size_t>(end - at)}, maxSheetRow, row) || row == 0)
        return result;
    result.position = {column, row};
    result.status = column > maxSheetColumn || row > maxSheetRow ? ReferenceStatus::beyondLimits
                                                                 : ReferenceStatus::valid;
    return result;
}

ParsedReference parseRowNumber(std::string_view number) {
    ParsedReference result;
    std::uint32_t row = 0;
    if (!parseDigits(number, maxSheetRow, row) || row == 0) return result;
    result.position.row = row;
    result.status = row > maxSheetRow ? ReferenceStatus::beyondLimits : ReferenceStatus::valid;
    return result;
}

std::string columnName(std::uint32_t column) {
    std::string name;
    while (column > 0) {
        --column;
        name.insert(name.begin(), static_cast<char>('A' + column % 26));
        column /= 26;
    }
    return name;
}

std::string cellName(CellPosition position) {
    return columnName(position.column) + std::to_string(position.row);
}

} // namespace paperloom::ooxml
