// Times the program's worksheet reading against a bare expat pass over the
// same bytes. Both parts of the workbook named on the command line (its
// xl/worksheets/sheet1.xml and xl/sharedStrings.xml, as the benchmark
// generates them) are inflated once, before any timing. Then, repeats times:
//   - the sheet reader (readSheet) over the sheet XML, the shared strings
//     already decoded, against expat with empty handlers over the same XML;
//   - the shared-string reader over its XML, against the same bare expat.
// The bare pass sets expat up as XmlParser does: namespace processing with
// '\x01' between the parts of a name, prefixes returned, element, text and
// DOCTYPE handlers set (they do nothing), the whole part in one XML_Parse.
// Prints the rows, the columns and the median seconds of the sheet reader,
// of bare expat on the sheet, of the string reader and of bare expat on the
// strings.
//
//   paperloom_parse_sheet WORKBOOK.xlsx REPEATS

#include "bench/ZipFiles.h"
#include "platform/ooxml/xlsx/CellStyles.h"
#include "platform/ooxml/xlsx/SharedStrings.h"
#include "platform/ooxml/xlsx/SheetReader.h"
#include "platform/util/Failure.h"

#include <expat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace paperloom::bench {

namespace {

std::string inflatedPart(const std::filesystem::path& workbook, const char* name) {
    ArchivePtr archive = openArchive(workbook, ZIP_RDONLY);
    zip_int64_t index = zip_name_locate(archive.get(), name, 0);
    if (index < 0) throw Failure("'" + workbook.string() + "' has no " + name);
    return readEntry(archive.get(), static_cast<zip_uint64_t>(index), workbook);
}

void XMLCALL ignoreStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL ignoreEnd(void*, const XML_Char*) {}
void XMLCALL ignoreText(void*, const XML_Char*, int) {}
void XMLCALL ignoreDoctype(void*, const XML_Char*, const XML_Char*, const XML_Char*, int) {}

struct ParserDeleter {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

void bareExpatPass(std::string_view xml) {
    std::unique_ptr<XML_ParserStruct, ParserDeleter> expat(XML_ParserCreateNS(nullptr, '\x01'));
    if (!expat) throw Failure("out of memory creating the XML parser");
    XML_SetReturnNSTriplet(expat.get(), XML_TRUE);
    XML_SetElementHandler(expat.get(), ignoreStart, ignoreEnd);
    XML_SetCharacterDataHandler(expat.get(), ignoreText);
    XML_SetStartDoctypeDeclHandler(expat.get(), ignoreDoctype);
    if (XML_Parse(expat.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE) != XML_STATUS_OK)
        throw Failure(std::string("bare expat failed: ") + XML_ErrorString(XML_GetErrorCode(expat.get())));
}

template <typename Call>
double secondsOf(Call&& call) {
    auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int run(const std::filesystem::path& workbook, int repeats) {
    const std::string sheetXml = inflatedPart(workbook, "xl/worksheets/sheet1.xml");
    const std::string stringsXml = inflatedPart(workbook, "xl/sharedStrings.xml");
    const ooxml::CellStyles styles = ooxml::readCellStyles(inflatedPart(workbook, "xl/styles.xml"), "styles");
    const std::vector<std::string> sharedStrings = ooxml::readSharedStrings(stringsXml, "shared strings");
    const ooxml::SheetSource source{"sheet", "workbook.xlsx", "sheet", sharedStrings, styles, ooxml::DateSystem::from1900};

    std::vector<double> sheetReader, sheetExpat, stringsReader, stringsExpat;
    std::size_t rows = 0, columns = 0;
    for (int repeat = 0; repeat < repeats; ++repeat) {
        std::string copy = sheetXml; // readSheet takes its text; the copy is made before the clock starts
        ooxml::Worksheet sheet;
        sheetReader.push_back(secondsOf([&] { sheet = ooxml::readSheet(std::move(copy), source); }));
        rows = sheet.rows.size();
        columns = sheet.header.size();
        sheetExpat.push_back(secondsOf([&] { bareExpatPass(sheetXml); }));
        std::vector<std::string> strings;
        stringsReader.push_back(secondsOf([&] { strings = ooxml::readSharedStrings(stringsXml, "shared strings"); }));
        stringsExpat.push_back(secondsOf([&] { bareExpatPass(stringsXml); }));
    }
    std::printf("%zu %zu %.6f %.6f %.6f %.6f\n", rows, columns, median(sheetReader), median(sheetExpat),
                median(stringsReader), median(stringsExpat));
    return EXIT_SUCCESS;
}

} // namespace

} // namespace paperloom::bench

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[2]) < 1) {
        std::fprintf(stderr, "usage: %s WORKBOOK.xlsx REPEATS\n", argv[0]);
        return EXIT_FAILURE;
    }
    try {
        return paperloom::bench::run(argv[1], std::atoi(argv[2]));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "parsing %s failed: %s\n", argv[1], failure.what());
        return EXIT_FAILURE;
    }
}
