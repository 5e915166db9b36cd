// Writes the fuzzers' seed corpus from the readable fixtures:
//   paperloom_fuzz_seeds <directory>
// makes <directory>/document (main parts), <directory>/workbook (worksheets),
// <directory>/package (whole .docx and .xlsx packages) and <directory>/deflate
// (main parts behind a byte that picks how the deflate harness shapes them).

#include "fuzz/FuzzSeeds.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: paperloom_fuzz_seeds <directory>\n";
        return 2;
    }
    try {
        using namespace paperloom;
        const std::filesystem::path root = argv[1];
        for (const char* sub : {"document", "workbook", "package", "deflate"})
            std::filesystem::create_directories(root / sub);
        int n = 0;
        for (const std::string& xml : fixtures::documentSeeds()) {
            test::writeFile(root / "document" / ("seed" + std::to_string(n) + ".xml"), xml);
            test::writePackage(root / "package" / ("document" + std::to_string(n) + ".docx"),
                               fixtures::wordPackage(xml));
            for (char shape = 0; shape < 3; ++shape)
                test::writeFile(root / "deflate" / ("seed" + std::to_string(n) + "-" + std::to_string(shape)),
                                std::string(1, shape) + xml);
            ++n;
        }
        n = 0;
        for (const std::string& xml : fixtures::sheetSeeds()) {
            test::writeFile(root / "workbook" / ("seed" + std::to_string(n) + ".xml"), xml);
            test::writePackage(root / "package" / ("workbook" + std::to_string(n) + ".xlsx"),
                               fixtures::workbookPackage(xml));
            ++n;
        }
    } catch (const std::exception& failure) {
        std::cerr << "paperloom_fuzz_seeds: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
