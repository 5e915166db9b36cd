#include "generation/InformationWorkbook.h"

#include "generation/TextForm.h"
#include "platform/util/Failure.h"
#include "platform/util/Location.h"
#include "platform/util/Utf8Path.h"
#include "platform/util/Utf8Text.h"
#include "platform/ooxml/xlsx/Workbook.h"
#include "platform/ooxml/zip/ZipPackage.h"

#include <filesystem>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

namespace paperloom {

std::string cellLocation(const RowRecord& row, std::string_view tag) {
    return describeLocation({.workbook = informationWorkbookName,
                             .sheet = row.sheet ? *row.sheet : std::string(),
                             .row = std::to_string(row.sheetRow),
                             .column = std::string(tag)});
}

Table getExcelFile(const system::FileSystem& fileSystem, const system::Locale& locale) {
    const std::filesystem::path workbookPath(informationWorkbookName);
    if (!fileSystem.exists(workbookPath)) {
        throw Failure(std::string("the information workbook \"") + informationWorkbookName +
                      "\" is not in the working folder " + inQuotes(utf8Path(fileSystem.workingDirectory())) +
                      ", where Paperloom was started. Put it in that folder under exactly this name and "
                      "run again.");
    }
    // No package within the limits is larger on disk than inflated.
    const ooxml::ZipLimits limits;
    std::string bytes = fileSystem.readFile(workbookPath, inQuotes(informationWorkbookName),
                                            "an Office Open XML file (.docx, .xlsx)", limits.maxPackageSize);
    ooxml::Worksheet sheet;
    try {
        sheet = ooxml::readFirstWorksheet(ooxml::ZipPackage::fromBytes(std::move(bytes), informationWorkbookName, limits),
                                          locale.numberSeparators());
    } catch (const std::bad_alloc&) {
        throw Failure(std::string("there is not enough memory to read the information workbook \"") +
                      informationWorkbookName + "\"; close other programs and run again, or split the workbook");
    }

    Table table;
    table.sheet = sheet.name;
    table.tags.reserve(sheet.header.size());
    for (const ooxml::CellValue& header : sheet.header) table.tags.push_back(trimUnicodeSpace(textForm(header)));

    const auto sheetName = std::make_shared<const std::string>(std::move(sheet.name));
    table.rows.reserve(sheet.rows.size());
    for (ooxml::SheetRow& sheetRow : sheet.rows) {
        RowRecord row;
        row.position = table.rows.size();
        row.sheetRow = sheetRow.rowNumber;
        row.sheet = sheetName;
        // As wide as the header, so the filler may ask for any tag's column.
        row.values = std::move(sheetRow.values);
        table.rows.push_back(std::move(row));
    }
    return table;
}

bool isInformationWorkbook(const system::FileSystem& fileSystem, const std::filesystem::path& path) {
    return fileSystem.sameFile(path, informationWorkbookName);
}

} // namespace paperloom
