#pragma once

// The number-format kind of every cell style of a workbook (the <cellXfs> of
// xl/styles.xml), which is all the reader needs of the styles to tell dates.

#include "platform/ooxml/xlsx/NumberFormat.h"

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace paperloom::ooxml {

class CellStyles {
public:
    CellStyles() = default;
    explicit CellStyles(std::vector<NumberFormatKind> kinds) : kinds_(std::move(kinds)) {}

    std::size_t size() const { return kinds_.size(); }
    // The kind of style index; index must be below size().
    NumberFormatKind kind(std::size_t index) const { return kinds_[index]; }

private:
    std::vector<NumberFormatKind> kinds_;
};

// Reads the styles part; throws Failure for malformed XML or an unreadable numFmtId.
CellStyles readCellStyles(std::string_view xml, std::string_view partDescription);

} // namespace paperloom::ooxml
