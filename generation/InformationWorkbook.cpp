#include "generation/InformationWorkbook.h"

#include "generation/TextForm.h"
#include "platform/util/AsciiCase.h"
#include "platform/util/Failure.h"
#include "platform/util/Location.h"
#include "platform/util/Utf8Path.h"
#include "platform/util/Utf8Text.h"
#include "platform/ooxml/xlsx/Workbook.h"
#include "platform/ooxml/zip/ZipPackage.h"

#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace paperloom {

namespace {

Location locationOf(const RowRecord& row) {
    return {.workbook = informationWorkbookName,
            .sheet = row.sheet ? *row.sheet : std::string(),
            .row = std::to_string(row.sheetRow)};
}

} // namespace

std::string rowLocation(const RowRecord& row) { return describeLocation(locationOf(row)); }

std::string cellLocation(const RowRecord& row, std::string_view tag) {
    Location location = locationOf(row);
    location.column = std::string(tag);
    return describeLocation(location);
}

namespace {

// A file of the working folder whose name starts with the workbook's and goes
// on ("InformationForPaperloom.xlsx.xlsx"): saved with an extension that
// Windows Explorer hides, it looks right there. The first such name in
// sorted order, so the message is the same every run. A folder that cannot be
// listed gives no such name: the workbook is missing all the same.
std::optional<std::string> workbookUnderLongerName(const system::FileSystem& fileSystem) {
    const std::string_view wanted = informationWorkbookName;
    std::vector<std::string> names;
    try {
        names = fileSystem.listDirectory(".");
    } catch (const Failure&) {
        return std::nullopt;
    }
    std::optional<std::string> found;
    for (std::string& name : names) {
        if (name.size() <= wanted.size() ||
            !ooxml::equalsIgnoringAsciiCase(std::string_view(name).substr(0, wanted.size()), wanted))
            continue;
        if (!found || name < *found) found = std::move(name);
    }
    return found;
}

[[noreturn]] void refuseMissingWorkbook(const system::FileSystem& fileSystem) {
    const std::string folder = inQuotes(shownPath(fileSystem.workingDirectory()));
    if (const auto longer = workbookUnderLongerName(fileSystem)) {
        throw Failure(std::string("the information workbook \"") + informationWorkbookName +
                      "\" is not in the working folder " + folder + ", but a file named \"" + *longer +
                      "\" is: Windows hides known extensions, so the name may look right in Explorer. "
                      "Rename that file to exactly " + informationWorkbookName + " and run again.");
    }
    throw Failure(std::string("the information workbook \"") + informationWorkbookName +
                  "\" is not in the working folder " + folder +
                  ", where Paperloom was started. Put it in that folder under exactly this name and run again.");
}

} // namespace

Table getExcelFile(const system::FileSystem& fileSystem, const system::Locale& locale) {
    const std::filesystem::path workbookPath(informationWorkbookName);
    if (!fileSystem.exists(workbookPath)) refuseMissingWorkbook(fileSystem);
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
