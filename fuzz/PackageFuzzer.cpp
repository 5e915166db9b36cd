// Fuzzes the zip layer and both readers with whole packages: the fuzzed bytes
// are opened as an .xlsx workbook and as a .docx document, whose new package is
// built too. Anything else than a Failure is a bug.

#include "platform/util/Failure.h"
#include "platform/ooxml/docx/WordDocument.h"
#include "platform/ooxml/xlsx/Workbook.h"
#include "platform/ooxml/zip/ZipPackage.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace paperloom;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const ooxml::ZipPackage package = ooxml::ZipPackage::fromBytes(bytes, "fuzz.xlsx");
        (void)ooxml::readFirstWorksheet(package);
    } catch (const Failure&) {
    }
    try {
        ooxml::WordDocument document = ooxml::WordDocument::fromBytes(bytes, "fuzz.docx");
        for (std::size_t p = 0; p < document.paragraphCount(); ++p)
            for (std::size_t r = 0; r < document.runCount(p); ++r) (void)document.runText(p, r);
        (void)document.packageBytes();
    } catch (const Failure&) {
    }
    return 0;
}
