#pragma once

// Reads one worksheet part in a single streaming pass into the table of the
// workbook reader: header row, data rows, typed values.

#include "platform/ooxml/xlsx/CellStyles.h"
#include "platform/ooxml/xlsx/SerialDate.h"
#include "platform/ooxml/xlsx/Workbook.h"

#include <string>
#include <string_view>
#include <vector>

namespace paperloom::ooxml {

struct SheetSource {
    std::string_view partDescription;   // "workbook 'Info.xlsx': xl/worksheets/sheet1.xml", for XML errors
    std::string_view workbookName;      // "Info.xlsx", for the location of cell and row errors
    std::string_view sheetName;         // "Sheet1", likewise
    const std::vector<std::string>& sharedStrings;
    const CellStyles& styles;
    DateSystem dateSystem = DateSystem::from1900;
    NumberSeparators separators{};      // of the user's locale, for numbers shown as the sheet shows them
};

// The table of the sheet. The header row is the first row holding a value;
// the table's columns run from the leftmost column holding a value in any
// row to the header row's last value; data rows are the later rows holding a
// value in those columns. Throws Failure naming the cell for a cell it cannot
// read (a formula whose result the file does not hold among them), and the
// part for malformed XML.
// The part's text is released once parsed, before the table is laid out.
Worksheet readSheet(std::string xml, const SheetSource& source);

} // namespace paperloom::ooxml
