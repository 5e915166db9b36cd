#pragma once

// The information workbook: its header row gives the tags, each further row
// one row record.

#include "platform/ooxml/xlsx/CellValue.h"
#include "platform/ooxml/xlsx/RowValues.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Locale.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace paperloom {

inline constexpr const char* informationWorkbookName = "InformationForPaperloom.xlsx";

// One data row: its position among the data rows (from 0), the row number the
// spreadsheet shows, and one value per column, stored sparsely; value(k) is
// the k-th column's (from 1), Missing where the cell is empty.
struct RowRecord {
    std::size_t position = 0;
    std::uint32_t sheetRow = 0;
    ooxml::RowValues values;
    // The name of the sheet the row was read from, for messages; one string
    // shared by all the rows of a table. Null for a row not read from a sheet.
    std::shared_ptr<const std::string> sheet{};

    const ooxml::CellValue& value(std::size_t column) const { return values.at(column - 1); }
};

// Where a row or a value sits, for messages:
// "workbook 'InformationForPaperloom.xlsx', sheet 'Sheet1', row 7", and that
// with ", column 'Name'".
std::string rowLocation(const RowRecord& row);
std::string cellLocation(const RowRecord& row, std::string_view tag);

struct Table {
    std::vector<std::string> tags;  // header labels in column order, trimmed
    std::vector<RowRecord> rows;    // in sheet order
    std::string sheet;              // the name of the sheet read, the first
};

// Reads "InformationForPaperloom.xlsx" from the working directory through
// fileSystem; numbers shown in a number format take the separators of locale.
Table getExcelFile(const system::FileSystem& fileSystem, const system::Locale& locale);

// True when path is the working directory's information workbook (the same
// file, whatever the path's spelling).
bool isInformationWorkbook(const system::FileSystem& fileSystem, const std::filesystem::path& path);

} // namespace paperloom
