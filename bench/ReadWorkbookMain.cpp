// Reads the first worksheet of the workbook named on the command line with
// the program's own reader, and prints the rows, the columns, the seconds the
// read took and its peak resident memory in KiB (VmHWM of /proc/self/status,
// which counts this program's memory only).

#include "platform/util/Failure.h"
#include "platform/ooxml/xlsx/Workbook.h"
#include "platform/ooxml/zip/ZipPackage.h"
#include "platform/system/FileSystem.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

namespace {

// VmHWM of /proc/self/status in KiB, or 0 where there is none.
long peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s WORKBOOK.xlsx\n", argv[0]);
        return EXIT_FAILURE;
    }
    try {
        auto start = std::chrono::steady_clock::now();
        const paperloom::ooxml::ZipLimits limits;
        std::string bytes = paperloom::system::SystemFileSystem().readFile(
            argv[1], paperloom::inQuotes(argv[1]), "an Office Open XML file (.docx, .xlsx)", limits.maxPackageSize);
        paperloom::ooxml::Worksheet sheet =
            paperloom::ooxml::readFirstWorksheet(paperloom::ooxml::ZipPackage::fromBytes(std::move(bytes), argv[1], limits));
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%zu %zu %.6f %ld\n", sheet.rows.size(), sheet.header.size(), seconds, peakResidentKiB());
        return EXIT_SUCCESS;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "reading %s failed: %s\n", argv[1], failure.what());
        return EXIT_FAILURE;
    }
}
