// The whole-program benchmark: generates the workloads, runs the copy floor,
// the naive floor and the real program on each, reads a large and a sparse
// workbook on their own, times the sheet reader against bare expat, and
// prints one table. It measures; it asserts nothing about time.
//
//   paperloom_benchmark --program PATH --reader PATH --parser PATH [--work DIR] [--only NAME,...]
//                       [--smoke] [--keep]
//
// Columns:
//   main KiB    the template's main part, inflated
//   docs/s      documents per second of the whole program run (rows / wall time,
//               process start and reading the workbook included)
//   copy/s      the copy floor: a file of the mean output document's size saved
//               once per row, through the program's own create-and-rename
//               save, into a fresh folder; it and the timed run of the
//               program (docs/s) each come right after a run's output is
//               removed, so both meet the page cache in the same state
//   % copy      docs/s as a share of copy/s
//   naive/s     the naive floor: per row, the template re-zipped with its main
//               part deflated by zlib at level 6
//   x naive     docs/s over naive/s
//   peak MiB    the program's peak resident memory
//   wb MiB      the peak of reading the same workbook alone
//   output MiB  the total size of the output packages
//   main/z6     the largest, over the packages sampled, of the main part's
//               compressed size over zlib level 6's for the same inflated bytes
//   pkg/z6      the largest, over the packages sampled, of the package's size over
//               the same package with its main part at zlib level 6
// Up to 50 packages per workload are sampled, spread evenly over the output.
//
// For a workload that asks for it (huge), a line below the table tells how
// soon after reading the workbook the program wrote its first document, as
// the timed run's files tell it: the program makes its result folder right
// after reading the workbook, so the time is the first document's
// modification time less the folder's birth time. The program opens the
// template once before it reads the workbook; that open counts in the
// folder's time into the run, not in the time after the workbook.

#include "bench/ChildProcess.h"
#include "bench/CopyFloor.h"
#include "bench/NaiveFloor.h"
#include "bench/OutputSizes.h"
#include "bench/ResultTimes.h"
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
    fs::path parser;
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
        else if (argument == "--parser") options.parser = fs::absolute(value());
        else if (argument == "--work") options.work = value();
        else if (argument == "--smoke") options.smoke = true;
        else if (argument == "--keep") options.keep = true;
        else if (argument == "--only") {
            std::stringstream names(value());
            for (std::string name; std::getline(names, name, ',');) options.only.push_back(name);
        } else
            throw Failure("unknown argument '" + argument + "'");
    }
    if (options.program.empty() || options.reader.empty() || options.parser.empty())
        throw Failure("usage: paperloom_benchmark --program PATH --reader PATH --parser PATH [--work DIR] "
                      "[--only NAME,...] [--smoke] [--keep]");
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
    std::size_t tags = 0;
    double mainKiB = 0;
    double programRate = 0;
    double copyRate = 0;
    double floorRate = 0;
    double peakMiB = 0;
    double workbookPeakMiB = 0; // reading this workload's workbook alone
    double outputMiB = 0;
    double mainSizeRatio = 0;
    double sizeRatio = 0;
    bool timeFirstDocument = false;
    ResultTimes resultTimes;    // the timed run's
    double runSeconds = 0;      // the timed run's wall time
    double workbookSeconds = 0; // reading this workload's workbook alone, process start not included
    std::string failure; // empty when the run completed
};

// Copies the workload into a fresh working directory with an empty Result
// folder, as a user would set it up.
fs::path prepareScratch(const WorkloadSpec& spec, const fs::path& workload, const fs::path& scratch) {
    fs::remove_all(scratch);
    fs::create_directories(scratch / "Result");
    for (const std::string& name : {std::string(templateFileName), pictureFileName(spec),
                                    std::string("InformationForPaperloom.xlsx")})
        fs::copy_file(workload / name, scratch / name);
    return scratch;
}

// The one folder a run made in Result, or none.
std::optional<fs::path> resultFolder(const fs::path& runFolder) {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(runFolder / "Result"))
        if (entry.is_directory()) folders.push_back(entry.path());
    if (folders.size() != 1) return std::nullopt;
    return folders.front();
}

Row measureWorkload(const Options& options, const WorkloadSpec& spec) {
    Row row;
    row.name = spec.name;
    row.rows = spec.rows;
    row.tags = spec.tags;
    row.timeFirstDocument = spec.timeFirstDocument;
    fs::path workload = options.work / "workloads" / spec.name;
    generateWorkload(spec, workload);
    row.mainKiB = static_cast<double>(inflatedEntrySize(workload / templateFileName, "word/document.xml")) / 1024.0;

    // What the workbook alone takes, to tell the table's memory from the per-row path's.
    ChildRun workbookRead = runChild(options.reader, {(workload / "InformationForPaperloom.xlsx").string()},
                                     workload, "");
    row.workbookPeakMiB = readerOutput(workbookRead).peakMiB;
    row.workbookSeconds = readerOutput(workbookRead).seconds;

    // The program runs twice: first to learn its documents' size (and to
    // check and measure them), then timed. The copy floor and the timed run
    // each come right after a run's output is removed, so that both write
    // into a page cache in the same state: just after a removal the kernel
    // has the memory it freed at hand, and writing then is several times
    // faster than with the cache full.
    const fs::path runFolder = options.work / "runs" / spec.name;
    const auto runProgram = [&] {
        const fs::path scratch = prepareScratch(spec, workload, runFolder);
        const std::string answers =
            (scratch / templateFileName).string() + "\n" + (scratch / pictureFileName(spec)).string() + "\n";
        ::sync(); // the previous phase's writes are not flushed while this one is timed
        return runChild(options.program, {}, scratch, answers);
    };
    const auto failed = [&](const ChildRun& run) {
        if (run.exitStatus == 0) return false;
        row.failure = "exit status " + std::to_string(run.exitStatus) + ": " + run.output;
        return true;
    };
    if (failed(runProgram())) return row;

    const std::optional<fs::path> folder = resultFolder(runFolder);
    if (!folder) {
        row.failure = "expected one result folder in " + (runFolder / "Result").string();
        return row;
    }
    OutputSizes sizes = measureOutputs(*folder, 50);
    if (sizes.packages != spec.rows)
        row.failure = "expected " + std::to_string(spec.rows) + " documents, found " + std::to_string(sizes.packages);
    row.outputMiB = static_cast<double>(sizes.totalBytes) / (1024.0 * 1024.0);
    row.mainSizeRatio = sizes.worstMainRatioToZlib6;
    row.sizeRatio = sizes.worstRatioToZlib6;
    if (sizes.packages == 0) return row;
    fs::remove_all(runFolder);

    fs::path copyOutput = options.work / "copy" / spec.name;
    fs::remove_all(copyOutput);
    ::sync();
    row.copyRate = static_cast<double>(spec.rows) /
                   runCopyFloor(workload / templateFileName, sizes.totalBytes / sizes.packages, spec.rows, copyOutput);
    if (!options.keep) fs::remove_all(copyOutput);

    const ChildRun timed = runProgram();
    if (failed(timed)) return row;
    row.peakMiB = timed.peakResidentMiB;
    row.programRate = static_cast<double>(spec.rows) / timed.seconds;
    row.runSeconds = timed.seconds;
    if (spec.timeFirstDocument)
        if (const std::optional<fs::path> timedFolder = resultFolder(runFolder))
            row.resultTimes = resultTimes(*timedFolder, timed.started);
    if (!options.keep) fs::remove_all(runFolder);

    fs::path floorOutput = options.work / "floor" / spec.name;
    fs::remove_all(floorOutput);
    ::sync();
    row.floorRate = static_cast<double>(spec.rows) / runNaiveFloor(workload / templateFileName, spec.rows, floorOutput);
    if (!options.keep) fs::remove_all(floorOutput);
    return row;
}

double ratio(double numerator, double denominator) { return denominator > 0 ? numerator / denominator : 0.0; }

void printTable(const std::vector<Row>& rows) {
    std::printf("%-13s %6s %8s %7s %7s %6s %7s %7s %8s %6s %10s %7s %7s\n", "workload", "rows", "main KiB", "docs/s",
                "copy/s", "% copy", "naive/s", "x naive", "peak MiB", "wb MiB", "output MiB", "main/z6", "pkg/z6");
    for (const Row& row : rows) {
        std::printf("%-13s %6zu %8.1f %7.1f %7.0f %6.2f %7.0f %7.2f %8.1f %6.1f %10.1f %7.3f %7.3f\n",
                    row.name.c_str(), row.rows, row.mainKiB, row.programRate, row.copyRate,
                    100.0 * ratio(row.programRate, row.copyRate), row.floorRate, ratio(row.programRate, row.floorRate),
                    row.peakMiB, row.workbookPeakMiB, row.outputMiB, row.mainSizeRatio, row.sizeRatio);
        if (!row.failure.empty()) std::printf("  %s FAILED: %s\n", row.name.c_str(), row.failure.c_str());
    }
}

// The memory check: a workload's 10,000-row variant against its 1,000-row one.
void printMemoryGrowth(const std::vector<Row>& rows) {
    for (const Row& large : rows) {
        if (familyOf(large.name) == large.name) continue;
        for (const Row& base : rows)
            if (base.name == familyOf(large.name) && base.tags == large.tags && base.peakMiB > 0)
                std::printf("memory %s: %.1f MiB at %zu rows, %.1f MiB at %zu rows (%+.1f%%); above reading the "
                            "workbook alone: %+.1f MiB and %+.1f MiB\n",
                            base.name.c_str(), base.peakMiB, base.rows, large.peakMiB, large.rows,
                            100.0 * (large.peakMiB - base.peakMiB) / base.peakMiB, base.peakMiB - base.workbookPeakMiB,
                            large.peakMiB - large.workbookPeakMiB);
    }
}

// How soon after the workbook is read the first document is written.
void printFirstDocument(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        if (!row.timeFirstDocument || !row.failure.empty()) continue;
        const double mainMB = row.mainKiB * 1024.0 / 1e6;
        const ResultTimes& times = row.resultTimes;
        if (!times.firstDocument) {
            std::printf("first document of %s (%.2f MB main part): no document's time could be read\n",
                        row.name.c_str(), mainMB);
        } else if (!times.folderMade) {
            std::printf("first document of %s (%.2f MB main part): written %.3f s into the run, %zu rows in %.3f s; "
                        "the file system keeps no birth times, so when the workbook was read is unknown (read "
                        "alone: %.3f s)\n",
                        row.name.c_str(), mainMB, *times.firstDocument, row.rows, row.runSeconds,
                        row.workbookSeconds);
        } else {
            std::printf("first document of %s (%.2f MB main part): %.3f s after the workbook was read (result "
                        "folder made %.3f s into the run, first document written at %.3f s; whole run of %zu rows "
                        "%.3f s; the workbook read alone %.3f s)\n",
                        row.name.c_str(), mainMB, *times.firstDocument - *times.folderMade, *times.folderMade,
                        *times.firstDocument, row.rows, row.runSeconds, row.workbookSeconds);
        }
    }
}

// The tags check: a workload's variant with more tags against it, as time
// per document and per tag (the whole run's, start-up included, over its rows).
void printTagScaling(const std::vector<Row>& rows) {
    for (const Row& large : rows) {
        if (familyOf(large.name) == large.name || large.programRate <= 0) continue;
        for (const Row& base : rows) {
            if (base.name != familyOf(large.name) || base.tags == large.tags || base.programRate <= 0) continue;
            double baseMs = 1000.0 / base.programRate, largeMs = 1000.0 / large.programRate;
            std::printf("tags %s: %.2f ms per document at %zu tags (%.2f us per tag), %.2f ms at %zu tags (%.2f us "
                        "per tag): %.2fx the time for %.2fx the tags\n",
                        base.name.c_str(), baseMs, base.tags, 1000.0 * baseMs / static_cast<double>(base.tags),
                        largeMs, large.tags, 1000.0 * largeMs / static_cast<double>(large.tags), largeMs / baseMs,
                        static_cast<double>(large.tags) / static_cast<double>(base.tags));
        }
    }
}

// Times the program's sheet and shared-string readers against bare expat
// over the same inflated bytes of workbook, in a process of its own so that
// the table it builds does not count in the peaks of later children.
bool measureSheetParsing(const Options& options, const fs::path& workbook, int repeats) {
    ChildRun run = runChild(options.parser, {workbook.string(), std::to_string(repeats)}, workbook.parent_path(), "");
    std::size_t rows = 0, columns = 0;
    double sheetReader = 0, sheetExpat = 0, stringsReader = 0, stringsExpat = 0;
    std::istringstream(run.output) >> rows >> columns >> sheetReader >> sheetExpat >> stringsReader >> stringsExpat;
    if (run.exitStatus != 0 || sheetExpat <= 0 || stringsExpat <= 0) {
        std::printf("sheet parsing FAILED: %s\n", run.output.c_str());
        return false;
    }
    std::printf("sheet parsing %zu x %zu, inflated parts, median of %d: sheet reader %.3f s, bare expat %.3f s "
                "(%.2fx); shared strings reader %.3f s, bare expat %.3f s (%.2fx)\n",
                rows, columns, repeats, sheetReader, sheetExpat, sheetReader / sheetExpat, stringsReader,
                stringsExpat, stringsReader / stringsExpat);
    return true;
}

// Reads a generated workbook on its own; emptyPercent of the cells outside
// the first column are empty.
// with parseRepeats > 0 also times its parsing against bare expat.
bool measureWorkbook(const Options& options, std::size_t rows, std::size_t columns, std::size_t emptyPercent,
                     int parseRepeats) {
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
    bool complete = read.rows == rows && read.columns == columns;
    if (parseRepeats > 0) complete = measureSheetParsing(options, workbook, parseRepeats) && complete;
    return complete;
}

int runBenchmark(const Options& options) {
    std::vector<WorkloadSpec> specs;
    if (options.smoke) specs = smokeWorkloads();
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
    if (!rows.empty()) printTable(rows);
    printMemoryGrowth(rows);
    printTagScaling(rows);
    printFirstDocument(rows);
    // The large workbook, and a sparse one: 100 tags of which only the names are filled.
    if (options.smoke) complete = measureWorkbook(options, 1000, 20, 10, 1) && complete;
    else if (selected(options, "workbook"))
        complete = measureWorkbook(options, 100000, 20, 10, 5) && measureWorkbook(options, 60000, 100, 100, 0) &&
                   complete;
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
