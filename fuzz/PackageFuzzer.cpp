// Fuzzes the zip layer and both readers with whole packages: the fuzzed bytes
// are opened as an .xlsx workbook (in memory) and as a .docx document (from a
// file, as the program opens templates). Anything else than a Failure is a bug.

#include "fuzz/FuzzScratch.h"
#include "platform/util/Failure.h"
#include "platform/ooxml/docx/WordDocument.h"
#include "platform/ooxml/xlsx/Workbook.h"
#include "platform/ooxml/zip/ZipPackage.h"
#include "tests/support/PackageBuilder.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace paperloom;
    static const fixtures::FuzzScratch scratch;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const ooxml::ZipPackage package = ooxml::ZipPackage::fromBytes(bytes, "fuzz.xlsx");
        (void)ooxml::readFirstWorksheet(package);
    } catch (const Failure&) {
    }
    try {
        const std::filesystem::path input = scratch.fresh("input.docx");
        test::writeFile(input, bytes);
        ooxml::WordDocument document = ooxml::WordDocument::open(input);
        for (std::size_t p = 0; p < document.paragraphCount(); ++p)
            for (std::size_t r = 0; r < document.runCount(p); ++r) (void)document.runText(p, r);
        document.save(scratch.fresh("output.docx"));
    } catch (const Failure&) {
    }
    return 0;
}
