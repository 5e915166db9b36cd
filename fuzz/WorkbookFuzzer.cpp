// Fuzzes the .xlsx reader through its first worksheet: the fuzzed bytes become
// xl/worksheets/sheet1.xml of a fixed workbook with shared strings and date
// styles, read in memory; every value it delivers is put in its text form.
// Anything else than a Failure is a bug.

#include "fuzz/FuzzSeeds.h"
#include "generation/TextForm.h"
#include "platform/util/Failure.h"
#include "platform/ooxml/xlsx/Workbook.h"
#include "platform/ooxml/zip/ZipPackage.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

namespace {

void readAndCheck(std::string sheet) {
    using namespace paperloom;
    const ooxml::ZipPackage package = ooxml::ZipPackage::fromBytes(
        test::zipParts(fixtures::workbookPackage(std::move(sheet))), "fuzz.xlsx");
    const ooxml::Worksheet worksheet = ooxml::readFirstWorksheet(package);
    for (const ooxml::CellValue& value : worksheet.header) (void)textForm(value);
    for (const ooxml::SheetRow& row : worksheet.rows) {
        if (row.values.size() != worksheet.header.size()) {
            std::fprintf(stderr, "row %u has %zu values for %zu columns\n", row.rowNumber,
                         row.values.size(), worksheet.header.size());
            std::abort();
        }
        // The stored cells lie inside the row, in column order, none of them empty.
        for (std::size_t i = 0; i < row.values.cells().size(); ++i) {
            const ooxml::RowValues::Cell& cell = row.values.cells()[i];
            if (cell.column >= row.values.size() || (i > 0 && cell.column <= row.values.cells()[i - 1].column) ||
                std::holds_alternative<ooxml::Missing>(cell.value)) {
                std::fprintf(stderr, "row %u holds a misplaced or empty cell at column %u\n", row.rowNumber,
                             cell.column);
                std::abort();
            }
            (void)textForm(cell.value);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        readAndCheck(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const paperloom::Failure&) {
    }
    return 0;
}
