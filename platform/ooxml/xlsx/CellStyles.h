#pragma once

// What the reader needs of a workbook's cell styles (the <cellXfs> of
// xl/styles.xml): the number-format kind of each, which tells dates, and for
// a number shown as the sheet shows it, its format, read once per workbook.

#include "platform/ooxml/xlsx/DisplayFormat.h"
#include "platform/ooxml/xlsx/NumberFormat.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace paperloom::ooxml {

class CellStyles {
public:
    struct Style {
        NumberFormatKind kind = NumberFormatKind::number;
        std::uint32_t format = noFormat;  // index into the formats, or noFormat
    };
    static constexpr std::uint32_t noFormat = UINT32_MAX;

    CellStyles() = default;
    CellStyles(std::vector<Style> styles, std::vector<DisplayFormat> formats)
        : styles_(std::move(styles)), formats_(std::move(formats)) {}

    std::size_t size() const { return styles_.size(); }
    // The kind of style index; index must be below size().
    NumberFormatKind kind(std::size_t index) const { return styles_[index].kind; }
    // The format a number of style index is shown in, or null where it stays
    // a number (General, a date or time, a format left to the plain number).
    const DisplayFormat* displayFormat(std::size_t index) const {
        const std::uint32_t format = styles_[index].format;
        return format == noFormat ? nullptr : &formats_[format];
    }

private:
    std::vector<Style> styles_;
    std::vector<DisplayFormat> formats_;
};

// Reads the styles part; throws Failure for malformed XML or an unreadable numFmtId.
CellStyles readCellStyles(std::string_view xml, std::string_view partDescription);

} // namespace paperloom::ooxml
