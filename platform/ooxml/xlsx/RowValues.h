#pragma once

// The values of one table row, kept sparsely: only the cells that hold a
// value are stored, so a wide table of mostly empty cells costs no more than
// the values it holds. Read by column, a row still gives one value per
// column, Missing where the cell is empty.

#include "platform/ooxml/xlsx/CellValue.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace paperloom::ooxml {

class RowValues {
public:
    struct Cell {
        std::uint32_t column = 0;  // from 0, counted within the row
        CellValue value;           // never Missing
        bool operator==(const Cell&) const = default;
    };

    RowValues() = default;
    // A row of width columns holding cells, which are in ascending column
    // order, each below width and none of them Missing.
    RowValues(std::size_t width, std::vector<Cell> cells);
    // A row given as one value per column, Missing for an empty cell. Not
    // explicit: it is the same row, written out in full.
    RowValues(const std::vector<CellValue>& values);

    // The number of columns, empty cells included.
    std::size_t size() const { return width_; }
    bool empty() const { return width_ == 0; }

    // The value in a column (from 0); Missing for an empty cell or a column
    // at or past size().
    const CellValue& operator[](std::size_t column) const;
    // The same, but a column at or past size() throws std::out_of_range.
    const CellValue& at(std::size_t column) const;

    // The cells that hold a value, in column order.
    const std::vector<Cell>& cells() const { return cells_; }

    bool operator==(const RowValues&) const = default;

private:
    std::size_t width_ = 0;
    std::vector<Cell> cells_;
};

} // namespace paperloom::ooxml
