// The whole-program benchmark: generates the workloads, runs the naive floor
// and the real program on each, reads a large and a sparse workbook on their own, and
// prints one table. It measures; it asserts nothing about time.
//
//   paperloom_benchmark --program PATH --reader PATH [--work DIR] [--only NAME,...] [--smoke] [--keep]
//
// Columns: documents per second of the whole program run (rows / wall time)
// and of the naive floor, their ratio, the program's peak resident memory,
// the peak of reading the same workbook alone, the total size of the output
// packages, and the largest output package over the same package with its
// main part deflated by zlib at level 6 (50 packages sampled per workload).

#include "bench/ChildProcess.h"
#include "bench/NaiveFloor.h"
#include "bench/OutputSizes.h"
#include "bench/Workloads.h"
#include "bench/ZipFiles.h"
#include "platform/util/Failure.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace paperloom::bench {

namespace {

struct Options {
    fs::path program;
    fs::path reader;
    fs::path work = "bench-work";
    std::vector<std::string> only;
    bool smoke = false;
    bool keep = false;
};

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int index = 1; index < argc; ++index) {
        std::string argument = argv[index];
        auto value = [&]() -> std::string {
            if (index + 1 >= argc) throw Failure(argument + " needs a value");
            return argv[++index];
        };
        if (argument == "--program") options.program = fs::absolute(value());
        else if (argument == "--reader") options.reader = fs::absolute(value());
        else if (argument == "--work") options.work = value();
        else if (argument == "--smoke") options.smoke = true;
        else if (argument == "--keep") options.keep = true;
        else if (argument == "--only") {
            std::stringstream names(value());
            for (std::string name; std::getline(names, name, ',');) options.only.push_back(name);
        } else
            throw Failure("unknown argument '" + argument + "'");
    }
    if (options.program.empty() || options.reader.empty())
        throw Failure("usage: paperloom_benchmark --program PATH --reader PATH [--work DIR] [--only NAME,...] "
                      "[--smoke] [--keep]");
    options.work = fs::absolute(options.work);
    return options;
}

bool selected(const Options& options, const std::string& name) {
    if (options.only.empty()) return true;
    for (const auto& wanted : options.only)
        if (wanted == name) return true;
    return false;
}

// What the workbook reader prints: rows, columns, seconds and its own peak
// resident memory in KiB. Its own peak, not wait4's, which also counts what
// the benchmark held when it forked the reader.
struct ReaderOutput {
    std::size_t rows = 0;
    std::size_t columns = 0;
    double seconds = 0;
    double peakMiB = 0;
};

ReaderOutput readerOutput(const ChildRun& run) {
    ReaderOutput read;
    long peakKiB = 0;
    std::istringstream(run.output) >> read.rows >> read.columns >> read.seconds >> peakKiB;
    read.peakMiB = static_cast<double>(peakKiB) / 1024.0;
    return read;
}

struct Row {
    std::string name;
    std::size_t rows = 0;
    double mainKiB = 0;
    double programRate = 0;
    double floorRate = 0;
    double peakMiB = 0;
    double workbookPeakMiB = 0; // reading this workload's workbook alone
    double outputMiB = 0;
    double sizeRatio = 0;
    std::string failure; // empty when the run completed
};

// Copies the workload into a fresh working directory with an empty Result
// folder, as a user would set it up.
fs::path prepareScratch(const fs::path& workload, const fs::path& scratch) {
    fs::remove_all(scratch);
    fs::create_directories(scratch / "Result");
    for (const char* name : {templateFileName, pictureFileName, "InformationForPaperloom.xlsx"})
        fs::copy_file(workload / name, scratch / name);
    return scratch;
}

Row measureWorkload(const Options& options, const WorkloadSpec& spec) {
    Row row;
    row.name = spec.name;
    row.rows = spec.rows;
    fs::path workload = options.work / "workloads" / spec.name;
    generateWorkload(spec, workload);
    row.mainKiB = static_cast<double>(inflatedEntrySize(workload / templateFileName, "word/document.xml")) / 1024.0;

    // What the workbook alone takes, to tell the table's memory from the per-row path's.
    ChildRun workbookRead = runChild(options.reader, {(workload / "InformationForPaperloom.xlsx").string()},
                                     workload, "");
    row.workbookPeakMiB = readerOutput(workbookRead).peakMiB;

    fs::path floorOutput = options.work / "floor" / spec.name;
    fs::remove_all(floorOutput);
    ::sync(); // the previous phase's writes are not flushed while this one is timed
    row.floorRate = static_cast<double>(spec.rows) / runNaiveFloor(workload / templateFileName, spec.rows, floorOutput);
    if (!options.keep) fs::remove_all(floorOutput);

    fs::path scratch = prepareScratch(workload, options.work / "runs" / spec.name);
    std::string answers = (scratch / templateFileName).string() + "\n" + (scratch / pictureFileName).string() + "\n";
    ::sync();
    ChildRun run = runChild(options.program, {}, scratch, answers);
    row.peakMiB = run.peakResidentMiB;
    if (run.exitStatus != 0) {
        row.failure = "exit status " + std::to_string(run.exitStatus) + ": " + run.output;
        return row;
    }
    row.programRate = static_cast<double>(spec.rows) / run.seconds;

    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(scratch / "Result"))
        if (entry.is_directory()) folders.push_back(entry.path());
    if (folders.size() != 1) {
        row.failure = "expected one result folder, found " + std::to_string(folders.size());
        return row;
    }
    OutputSizes sizes = measureOutputs(folders.front(), 50);
    if (sizes.packages != spec.rows)
        row.failure = "expected " + std::to_string(spec.rows) + " documents, found " + std::to_string(sizes.packages);
    row.outputMiB = static_cast<double>(sizes.totalBytes) / (1024.0 * 1024.0);
    row.sizeRatio = sizes.worstRatioToZlib6;
    if (!options.keep) fs::remove_all(scratch);
    return row;
}

void printTable(const std::vector<Row>& rows) {
    std::printf("%-11s %6s %8s %11s %12s %6s %9s %8s %10s %10s\n", "workload", "rows", "main KiB", "docs/s prog",
                "docs/s floor", "ratio", "peak MiB", "wb MiB", "output MiB", "vs zlib-6");
    for (const Row& row : rows) {
        std::printf("%-11s %6zu %8.1f %11.0f %12.0f %6.2f %9.1f %8.1f %10.1f %10.3f\n", row.name.c_str(), row.rows,
                    row.mainKiB, row.programRate, row.floorRate,
                    row.floorRate > 0 ? row.programRate / row.floorRate : 0.0, row.peakMiB, row.workbookPeakMiB,
                    row.outputMiB, row.sizeRatio);
        if (!row.failure.empty()) std::printf("  %s FAILED: %s\n", row.name.c_str(), row.failure.c_str());
    }
}

// The memory check: a workload's 10,000-row variant against its 1,000-row one.
void printMemoryGrowth(const std::vector<Row>& rows) {
    for (const Row& large : rows) {
        auto dash = large.name.find('-');
        if (dash == std::string::npos) continue;
        for (const Row& base : rows)
            if (base.name == large.name.substr(0, dash) && base.peakMiB > 0)
                std::printf("memory %s: %.1f MiB at %zu rows, %.1f MiB at %zu rows (%+.1f%%); above reading the "
                            "workbook alone: %+.1f MiB and %+.1f MiB\n",
                            base.name.c_str(), base.peakMiB, base.rows, large.peakMiB, large.rows,
                            100.0 * (large.peakMiB - base.peakMiB) / base.peakMiB, base.peakMiB - base.workbookPeakMiB,
                            large.peakMiB - large.workbookPeakMiB);
    }
}

// Reads a generated workbook on its own; emptyPercent of the cells outside
// the first column are empty.
bool measureWorkbook(const Options& options, std::size_t rows, std::size_t columns, std::size_t emptyPercent) {
    fs::path folder = options.work / ("workbook-" + std::to_string(emptyPercent));
    fs::create_directories(folder);
    fs::path workbook = folder / "InformationForPaperloom.xlsx";
    generateWorkbook(workbook, rows, columns, emptyPercent);
    double sheetMiB = static_cast<double>(inflatedEntrySize(workbook, "xl/worksheets/sheet1.xml")) / (1024.0 * 1024.0);
    double stringsMiB = static_cast<double>(inflatedEntrySize(workbook, "xl/sharedStrings.xml")) / (1024.0 * 1024.0);
    ChildRun run = runChild(options.reader, {workbook.string()}, folder, "");
    if (run.exitStatus != 0) {
        std::printf("workbook %zu x %zu (%zu%% empty) FAILED: %s\n", rows, columns, emptyPercent, run.output.c_str());
        return false;
    }
    ReaderOutput read = readerOutput(run);
    std::printf("workbook %zu x %zu (%zu%% empty): read in %.3f s (%.3f s with process start), peak %.1f MiB = "
                "%.1f x the inflated sheet (%.1f MiB; shared strings %.1f MiB)\n",
                read.rows, read.columns, emptyPercent, read.seconds, run.seconds, read.peakMiB, read.peakMiB / sheetMiB,
                sheetMiB, stringsMiB);
    return read.rows == rows && read.columns == columns;
}

int runBenchmark(const Options& options) {
    std::vector<WorkloadSpec> specs;
    if (options.smoke) specs.push_back(smokeWorkload());
    else
        for (const auto& spec : standardWorkloads())
            if (selected(options, spec.name)) specs.push_back(spec);

    std::vector<Row> rows;
    for (const auto& spec : specs) {
        std::fprintf(stderr, "measuring %s...\n", spec.name.c_str());
        rows.push_back(measureWorkload(options, spec));
    }
    bool complete = true;
    for (const Row& row : rows) complete = complete && row.failure.empty();
    printTable(rows);
    printMemoryGrowth(rows);
    // The large workbook, and a sparse one: 100 tags of which only the names are filled.
    if (options.smoke) complete = measureWorkbook(options, 1000, 20, 10) && complete;
    else if (selected(options, "workbook"))
        complete = measureWorkbook(options, 100000, 20, 10) && measureWorkbook(options, 60000, 100, 100) && complete;
    return complete ? EXIT_SUCCESS : EXIT_FAILURE;
}

} // namespace

} // namespace paperloom::bench

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // progress on stderr and the table stay in order
    try {
        return paperloom::bench::runBenchmark(paperloom::bench::parseOptions(argc, argv));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "benchmark stopped: %s\n", failure.what());
        return EXIT_FAILURE;
    }
}
