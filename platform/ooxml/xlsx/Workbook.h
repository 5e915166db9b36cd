#pragma once

// Reads the first worksheet of an .xlsx workbook as a header row and typed
// data rows. Throws paperloom::Failure naming the file (and the cell, where
// one is at fault) for anything it cannot read.

#include "platform/ooxml/xlsx/CellValue.h"
#include "platform/ooxml/xlsx/RowValues.h"
#include "platform/util/NumberSeparators.h"

#include <cstdint>
#include <string>
#include <vector>

namespace paperloom::ooxml {

struct SheetRow {
    std::uint32_t rowNumber = 0;  // 1-based row number as the spreadsheet shows it
    RowValues values;             // as wide as the header, only its values stored
};

struct Worksheet {
    std::string name;               // the sheet's name, as its tab shows it
    std::vector<CellValue> header;  // the header row's cells, one per table column
    std::vector<SheetRow> rows;     // data rows in sheet order
    std::uint32_t firstColumn = 1;  // 1-based sheet column of the table's first column (A = 1)
};

class ZipPackage;
// The first worksheet of the workbook package, which the caller has read.
// A number whose cell format is neither General nor a date or time arrives
// as the text the sheet shows, written with separators.
Worksheet readFirstWorksheet(const ZipPackage& package, const NumberSeparators& separators = {});

} // namespace paperloom::ooxml
