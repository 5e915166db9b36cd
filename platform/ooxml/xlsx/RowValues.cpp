/*
 * Builds sparse rows and looks values up by column. Stored cells stay in ascending column order,
 * which the binary search in operator[] depends on; at() adds a bounds check on top of it.
 */
#include "platform/ooxml/xlsx/RowValues.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace paperloom::ooxml {

namespace {

// Has static lifetime, so operator[] can return a reference to it for an empty cell.
const CellValue missingValue = Missing{};

} // namespace

RowValues::RowValues(std::size_t width, std::vector<Cell> cells) : width_(width), cells_(std::move(cells)) {}

RowValues::RowValues(const std::vector<CellValue>& values) : width_(values.size()) {
    for (std::size_t column = 0; column < values.size(); ++column)
        if (!std::holds_alternative<Missing>(values[column]))
            cells_.push_back({static_cast<std::uint32_t>(column), values[column]});
}

const CellValue& RowValues::operator[](std::size_t column) const {
    auto cell = std::lower_bound(cells_.begin(), cells_.end(), column,
                                 [](const Cell& held, std::size_t wanted) { return held.column < wanted; });
    // The search yields the first cell at or past the column: with cells 0 and 5, asking for 3
    // finds 5 and gives Missing.
    if (cell == cells_.end() || cell->column != column) return missingValue;
    return cell->value;
}

const CellValue& RowValues::at(std::size_t column) const {
    if (column >= width_)
        throw std::out_of_range("column " + std::to_string(column) + " of a row of " + std::to_string(width_) +
                                " columns");
    return (*this)[column];
}

} // namespace paperloom::ooxml
