#include "platform/ooxml/xlsx/CellReference.h"

#include <algorithm>

namespace paperloom::ooxml {

namespace {

// Digits to a number, saturating just above limit so that huge numbers stay
// recognisable as beyond the sheet instead of wrapping around.
bool parseDigits(std::string_view digits, std::uint32_t limit, std::uint32_t& value) {
    if (digits.empty()) return false;
    std::uint64_t number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        number = std::min<std::uint64_t>(number * 10 + static_cast<std::uint64_t>(c - '0'),
                                         std::uint64_t{limit} + 1);
    }
    value = static_cast<std::uint32_t>(number);
    return true;
}

} // namespace

ParsedReference parseCellReference(std::string_view reference) {
    ParsedReference result;
    std::size_t letters = 0;
    std::uint64_t column = 0;
    while (letters < reference.size()) {
        char c = reference[letters];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') break;
        column = std::min<std::uint64_t>(column * 26 + static_cast<std::uint64_t>(c - 'A' + 1),
                                         std::uint64_t{maxSheetColumn} + 1);
        ++letters;
    }
    std::uint32_t row = 0;
    if (letters == 0 || !parseDigits(reference.substr(letters), maxSheetRow, row) || row == 0)
        return result;
    result.position = {static_cast<std::uint32_t>(column), row};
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
