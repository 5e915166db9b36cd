// Reads the first worksheet of the workbook named on the command line with
// the program's own reader, and prints the rows, the columns and the seconds
// the read took; run as a child so that its peak memory is the reader's own.

#include "platform/Failure.h"
#include "platform/ooxml/Workbook.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s WORKBOOK.xlsx\n", argv[0]);
        return EXIT_FAILURE;
    }
    try {
        auto start = std::chrono::steady_clock::now();
        paperloom::ooxml::Worksheet sheet = paperloom::ooxml::readFirstWorksheet(argv[1]);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%zu %zu %.6f\n", sheet.rows.size(), sheet.header.size(), seconds);
        return EXIT_SUCCESS;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "reading %s failed: %s\n", argv[1], failure.what());
        return EXIT_FAILURE;
    }
}
