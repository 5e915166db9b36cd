#include "generation/InformationWorkbook.h"

#include "generation/TextForm.h"
#include "generation/Utf8Text.h"
#include "platform/util/Failure.h"
#include "platform/util/Utf8Path.h"
#include "platform/ooxml/xlsx/Workbook.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace paperloom {

std::string cellLocation(const RowRecord& row, std::string_view tag) {
    return std::string(informationWorkbookName) + ", row " + std::to_string(row.sheetRow) + ", column " +
           inQuotes(tag);
}

Table getExcelFile() {
    const std::filesystem::path workbookPath(informationWorkbookName);
    std::error_code ignored;
    if (!std::filesystem::exists(workbookPath, ignored)) {
        throw Failure(std::string("the information workbook \"") + informationWorkbookName +
                      "\" is not in the working folder " +
                      inQuotes(utf8Path(std::filesystem::current_path(ignored))) +
                      ", where Paperloom was started. Put it in that folder under exactly this name and "
                      "run again.");
    }
    ooxml::Worksheet sheet = ooxml::readFirstWorksheet(workbookPath);

    Table table;
    table.tags.reserve(sheet.header.size());
    for (const ooxml::CellValue& header : sheet.header) table.tags.push_back(trimUnicodeSpace(textForm(header)));

    table.rows.reserve(sheet.rows.size());
    for (ooxml::SheetRow& sheetRow : sheet.rows) {
        RowRecord row;
        row.position = table.rows.size();
        row.sheetRow = sheetRow.rowNumber;
        // As wide as the header, so the filler may ask for any tag's column.
        row.values = std::move(sheetRow.values);
        table.rows.push_back(std::move(row));
    }
    return table;
}

bool isInformationWorkbook(const std::filesystem::path& path) {
    std::error_code ignored; // a workbook that is missing is not the one chosen
    return std::filesystem::equivalent(path, informationWorkbookName, ignored);
}

} // namespace paperloom
