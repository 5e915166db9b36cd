// Fills every template of a folder of real-world documents and checks the
// outputs: their size against zlib level 6, and, given a baseline program,
// that the program writes the same parts as the baseline does.
//
//   paperloom_corpus_fill --program PATH [--baseline PATH] [--corpus DIR] [--work DIR] [--rows N] [--keep]
//
// The corpus's templates hold none of the benchmark's tags, so the workbook's
// headers are words that stand in the template: up to 12 distinct words of
// at least 4 letters, spread over the document, taken from the text of runs
// directly in body paragraphs (where the program replaces tags) and, when
// those hold too few, from the rest of the main part's text. The rows hold
// the values workload's values, and the picture is the benchmark's PNG.
//
// One line per template:
//   tags      the headers found in the template (0: none; the workbook then has
//             one header that stands nowhere in it)
//   docs      the documents the program wrote
//   filled    those whose main part differs from the template's, where a tag
//             was replaced; the others carry the template's main part as the
//             template holds it, or compressed anew where that is smaller
//   main/z6   the largest, over the documents, of the main part's compressed
//             size over zlib level 6's for the same inflated bytes
//   pkg/z6    the largest, over the documents, of the package's size over the
//             same package with its main part at zlib level 6
//   same      yes when every document inflates to the same entries, in the same
//             order and with the same bytes, as the baseline's document of the
//             same name, and both programs ended the same way; — without a baseline
// A template the program refuses shows the program's message; that is no
// failure. A difference from the baseline, or a program killed by a signal,
// is: the tool exits with status 1 and keeps that template's work folder.

#include "bench/ChildProcess.h"
#include "bench/OutputSizes.h"
#include "bench/Workloads.h"
#include "bench/ZipFiles.h"
#include "platform/ooxml/docx/DocumentIndex.h"
#include "platform/ooxml/opc/Relationships.h"
#include "platform/ooxml/xml/XmlParser.h"
#include "platform/ooxml/zip/ZipPackage.h"
#include "platform/util/AsciiCase.h"
#include "platform/util/Failure.h"
#include "platform/util/Utf8Decode.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace paperloom::bench {

namespace {

constexpr std::size_t largestTagCount = 12;
constexpr std::size_t shortestTag = 4; // letters
constexpr const char* workbookName = "InformationForPaperloom.xlsx";
constexpr const char* pictureName = "picture.png";
// A header for a template without a word to use: it stands nowhere, so the
// documents come out as copies of the template.
constexpr const char* headerStandingNowhere = "Recipient";

struct Options {
    fs::path program;
    fs::path baseline;
    fs::path corpus = "../shared/corpus/docx";
    fs::path work = "corpus-fill-work";
    std::size_t rows = 100;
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
        else if (argument == "--baseline") options.baseline = fs::absolute(value());
        else if (argument == "--corpus") options.corpus = value();
        else if (argument == "--work") options.work = value();
        else if (argument == "--rows") options.rows = std::stoul(value());
        else if (argument == "--keep") options.keep = true;
        else
            throw Failure("unknown argument '" + argument + "'");
    }
    if (options.program.empty())
        throw Failure("usage: paperloom_corpus_fill --program PATH [--baseline PATH] [--corpus DIR] [--work DIR] "
                      "[--rows N] [--keep]");
    for (const fs::path& program : {options.program, options.baseline})
        if (!program.empty() && !fs::is_regular_file(program))
            throw Failure("no program at '" + program.string() + "'");
    if (!fs::is_directory(options.corpus)) throw Failure("no folder '" + options.corpus.string() + "'");
    if (options.rows == 0) throw Failure("--rows needs at least one row");
    options.work = fs::absolute(options.work);
    return options;
}

bool isTemplate(const fs::path& path) {
    const std::string extension = ooxml::asciiLower(path.extension().string());
    return extension == ".docx" || extension == ".docm" || extension == ".dotm" || extension == ".dotx";
}

// ---- the words of the template -------------------------------------------

// Reads the word/document.xml-like main part's text element by element,
// splitting it into the words of at least shortestTag letters: those of runs
// directly in body paragraphs, and the others (tables, fields, hyperlinks,
// text boxes, tracked insertions), each in document order.
class WordCollector final : public ooxml::XmlHandler {
public:
    std::vector<std::string> direct;
    std::vector<std::string> elsewhere;

    void startElement(const ooxml::XmlParser&, const ooxml::XmlName& name, const ooxml::XmlAttributes&) override {
        const bool word = name.uri == ooxml::wordNamespace || name.uri == ooxml::strictWordNamespace;
        path_.push_back(word ? std::string(name.local) : std::string());
        if (path_.back() == "t") {
            inText_ = true;
            text_.clear();
        }
    }
    void endElement(const ooxml::XmlParser&, const ooxml::XmlName&) override {
        if (inText_ && path_.back() == "t") {
            static const std::vector<std::string> bodyRun = {"document", "body", "p", "r", "t"};
            split(text_, path_ == bodyRun ? direct : elsewhere);
            inText_ = false;
        }
        path_.pop_back();
    }
    void characters(const ooxml::XmlParser&, std::string_view data) override {
        if (inText_) text_ += data;
    }

private:
    // Letters: ASCII ones, and the Latin, Greek, Cyrillic, Hebrew, Arabic and
    // other alphabets' code points from U+00C0 to U+1FFF (but × and ÷).
    // Punctuation, spaces and symbols, inside ASCII or beyond, end a word.
    static void split(std::string_view text, std::vector<std::string>& words) {
        std::string word;
        std::size_t letters = 0;
        auto finish = [&] {
            if (letters >= shortestTag) words.push_back(word);
            word.clear();
            letters = 0;
        };
        for (std::size_t at = 0; at < text.size();) {
            // The parser hands out UTF-8 only; a byte that were not would end a word.
            const Utf8Decoded decoded = decodeUtf8At(text, at);
            const std::size_t length = std::max<std::size_t>(decoded.length, 1);
            const char32_t point = decoded.length == 0 ? 0 : decoded.codePoint;
            bool letter = (point < 0x80 && std::isalpha(static_cast<int>(point))) ||
                          (point >= 0xC0 && point <= 0x1FFF && point != 0xD7 && point != 0xF7);
            if (letter) {
                word.append(text.substr(at, length));
                ++letters;
            } else {
                finish();
            }
            at += length;
        }
        finish();
    }

    std::vector<std::string> path_;
    std::string text_;
    bool inText_ = false;
};

// Up to wanted words of candidates not yet in taken (compared ignoring ASCII
// case, so that no two headers differ only in case), spread evenly over them.
void pickSpread(const std::vector<std::string>& candidates, std::size_t wanted, std::set<std::string>& taken,
                std::vector<std::string>& picked) {
    std::vector<std::string> distinct;
    std::set<std::string> seen;
    for (const std::string& word : candidates) {
        std::string key = ooxml::asciiLower(word);
        // "image" is the picture marker's inside; a header of it would only confuse the reading.
        if (key == "image" || taken.contains(key) || !seen.insert(key).second) continue;
        distinct.push_back(word);
    }
    std::size_t count = std::min(wanted, distinct.size());
    for (std::size_t index = 0; index < count; ++index) {
        const std::string& word = distinct[index * distinct.size() / count];
        taken.insert(ooxml::asciiLower(word));
        picked.push_back(word);
    }
}

struct TemplateWords {
    std::string mainPart; // its entry name; empty when the package could not be read
    std::vector<std::string> words;
    std::string problem; // why no words could be read
};

TemplateWords templateWords(const fs::path& path) {
    TemplateWords found;
    try {
        const ooxml::ZipPackage package = ooxml::ZipPackage::fromBytes(readWholeFile(path), path.string());
        found.mainPart = ooxml::officeDocumentPart(package);
        WordCollector collector;
        ooxml::XmlParser::parse(package.read(found.mainPart), collector, found.mainPart);
        std::set<std::string> taken;
        pickSpread(collector.direct, largestTagCount, taken, found.words);
        pickSpread(collector.elsewhere, largestTagCount - found.words.size(), taken, found.words);
    } catch (const Failure& failure) {
        found.problem = failure.what();
    }
    return found;
}

// ---- running the programs ------------------------------------------------

struct Outcome {
    int exitStatus = 0; // -1: killed by a signal
    std::string message; // the program's refusal, when it refused
    fs::path resultFolder; // empty when it wrote no result folder
    std::vector<std::string> documents; // file names in resultFolder, sorted
    std::string problem; // more or fewer than one result folder
};

// The program's console output from its refusal on ("Paperloom stopped: ..."),
// or its last non-empty line when it says no such thing; the time stamp of the
// result folder's name is masked, so that two runs' messages compare equal.
std::string refusalMessage(const std::string& output) {
    std::size_t start = output.find("stopped:");
    std::string message;
    if (start != std::string::npos) {
        start = output.rfind('\n', start);
        message = output.substr(start == std::string::npos ? 0 : start + 1);
    } else {
        message = output;
    }
    while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) message.pop_back();
    if (start == std::string::npos) {
        std::size_t last = message.rfind('\n');
        if (last != std::string::npos) message = message.substr(last + 1);
    }
    for (std::size_t at = message.find("(Created at "); at != std::string::npos;
         at = message.find("(Created at ", at + 1)) {
        std::size_t close = message.find("))", at);
        if (close == std::string::npos) break;
        message.replace(at, close + 2 - at, "(Created at …)");
    }
    for (char& c : message)
        if (c == '\n' || c == '\r') c = ' ';
    return message;
}

// Sets up folder as a user would (the template, the workbook, the picture and
// an empty Result folder) and runs program in it, answering the template and
// the picture by their names in that folder.
Outcome runProgram(const fs::path& program, const fs::path& folder, const fs::path& templatePath,
                   const fs::path& inputs) {
    fs::remove_all(folder);
    fs::create_directories(folder / "Result");
    fs::copy_file(templatePath, folder / templatePath.filename());
    fs::copy_file(inputs / workbookName, folder / workbookName);
    fs::copy_file(inputs / pictureName, folder / pictureName);
    const std::string answers = templatePath.filename().string() + "\n" + pictureName + "\n";
    ChildRun run = runChild(program, {}, folder, answers);

    Outcome outcome;
    outcome.exitStatus = run.exitStatus;
    if (run.exitStatus != 0) {
        // Paths into the run's folder lose the folder, which differs between the two programs' runs.
        outcome.message = refusalMessage(run.output);
        const std::string prefix = (folder / "").string();
        for (std::size_t at = outcome.message.find(prefix); at != std::string::npos; at = outcome.message.find(prefix, at))
            outcome.message.erase(at, prefix.size());
    }
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(folder / "Result"))
        if (entry.is_directory()) folders.push_back(entry.path());
    if (folders.size() > 1) outcome.problem = "wrote " + std::to_string(folders.size()) + " result folders";
    if (folders.size() != 1) return outcome;
    outcome.resultFolder = folders.front();
    for (const auto& entry : fs::directory_iterator(outcome.resultFolder))
        if (entry.is_regular_file()) outcome.documents.push_back(entry.path().filename().string());
    std::sort(outcome.documents.begin(), outcome.documents.end());
    return outcome;
}

// ---- comparing with the baseline -----------------------------------------

struct Entries {
    std::vector<std::string> names; // in the package's order
    std::vector<std::string> bytes; // inflated
};

Entries readEntries(const fs::path& path) {
    ArchivePtr archive = openArchive(path, ZIP_RDONLY);
    Entries entries;
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(index), 0);
        if (!name) throw Failure("cannot read an entry's name in '" + path.string() + "'");
        entries.names.emplace_back(name);
        entries.bytes.push_back(readEntry(archive.get(), static_cast<zip_uint64_t>(index), path));
    }
    return entries;
}

// Each difference as "document: part: what differs".
std::vector<std::string> packageDifferences(const fs::path& ours, const fs::path& theirs, const std::string& document) {
    std::vector<std::string> differences;
    Entries mine = readEntries(ours), base = readEntries(theirs);
    auto position = [](const Entries& entries, const std::string& name) {
        return static_cast<std::size_t>(std::find(entries.names.begin(), entries.names.end(), name) -
                                        entries.names.begin());
    };
    for (std::size_t index = 0; index < mine.names.size(); ++index) {
        const std::string& name = mine.names[index];
        std::size_t other = position(base, name);
        if (other == base.names.size()) {
            differences.push_back(document + ": " + name + ": only in the new program's output");
            continue;
        }
        if (mine.bytes[index] != base.bytes[other]) {
            const std::string& a = mine.bytes[index];
            const std::string& b = base.bytes[other];
            std::size_t first = static_cast<std::size_t>(
                std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(std::min(a.size(), b.size())),
                              b.begin())
                    .first -
                a.begin());
            differences.push_back(document + ": " + name + ": inflated bytes differ from byte " +
                                  std::to_string(first) + " (" + std::to_string(a.size()) + " bytes against the "
                                  "baseline's " + std::to_string(b.size()) + ")");
        }
    }
    for (const std::string& name : base.names)
        if (position(mine, name) == mine.names.size())
            differences.push_back(document + ": " + name + ": only in the baseline's output");
    if (differences.empty() && mine.names != base.names)
        differences.push_back(document + ": the entries stand in another order than in the baseline's output");
    return differences;
}

std::vector<std::string> outcomeDifferences(const Outcome& ours, const Outcome& theirs) {
    std::vector<std::string> differences;
    if (ours.exitStatus != theirs.exitStatus || ours.message != theirs.message)
        differences.push_back("the run ended with status " + std::to_string(ours.exitStatus) +
                              (ours.message.empty() ? "" : " (" + ours.message + ")") + ", the baseline's with " +
                              std::to_string(theirs.exitStatus) +
                              (theirs.message.empty() ? "" : " (" + theirs.message + ")"));
    for (const std::string& document : ours.documents) {
        if (!std::binary_search(theirs.documents.begin(), theirs.documents.end(), document)) {
            differences.push_back(document + ": written by the new program only");
            continue;
        }
        std::vector<std::string> found =
            packageDifferences(ours.resultFolder / document, theirs.resultFolder / document, document);
        differences.insert(differences.end(), found.begin(), found.end());
    }
    for (const std::string& document : theirs.documents)
        if (!std::binary_search(ours.documents.begin(), ours.documents.end(), document))
            differences.push_back(document + ": written by the baseline only");
    return differences;
}

// ---- one template ----------------------------------------------------------

struct Row {
    std::string name;
    std::size_t tags = 0;
    std::size_t documents = 0;
    std::size_t filled = 0;
    std::optional<double> mainRatio;
    std::optional<double> packageRatio;
    std::string same = "—";
    std::string note; // the refusal, or what kept the sizes from being measured
    std::vector<std::string> differences;
    bool failed = false;
};

// The documents whose main part inflates to other bytes than the template's:
// those where something was replaced. An unchanged main part keeps the
// template's compressed bytes, so its size says nothing of the program's.
std::size_t filledDocuments(const fs::path& templatePath, const std::string& mainPart, const Outcome& outcome) {
    auto mainBytes = [&mainPart](const fs::path& path) {
        ArchivePtr archive = openArchive(path, ZIP_RDONLY);
        zip_int64_t index = zip_name_locate(archive.get(), mainPart.c_str(), 0);
        if (index < 0) throw Failure("'" + path.string() + "' has no " + mainPart);
        return readEntry(archive.get(), static_cast<zip_uint64_t>(index), path);
    };
    const std::string original = mainBytes(templatePath);
    std::size_t filled = 0;
    for (const std::string& document : outcome.documents)
        if (mainBytes(outcome.resultFolder / document) != original) ++filled;
    return filled;
}

Row checkTemplate(const Options& options, const fs::path& templatePath, const fs::path& picture) {
    Row row;
    row.name = templatePath.filename().string();
    const fs::path work = options.work / row.name;
    fs::remove_all(work);
    const fs::path inputs = work / "inputs";
    fs::create_directories(inputs);

    TemplateWords found = templateWords(templatePath);
    row.tags = found.words.size();
    std::vector<std::string> headers = found.words;
    if (headers.empty()) headers.emplace_back(headerStandingNowhere);
    generateVariedWorkbook(inputs / workbookName, headers, options.rows, row.name);
    fs::copy_file(picture, inputs / pictureName);

    Outcome ours = runProgram(options.program, work / "new", templatePath, inputs);
    row.documents = ours.documents.size();
    if (ours.exitStatus < 0) {
        row.failed = true;
        row.note = "the program was killed by a signal";
    } else if (ours.exitStatus != 0) {
        row.note = "refused: " + ours.message;
    }
    if (!ours.problem.empty()) {
        row.failed = true;
        row.note += (row.note.empty() ? "" : "; ") + ours.problem;
    }
    if (!ours.documents.empty()) {
        row.filled = filledDocuments(templatePath, found.mainPart, ours);
        OutputSizes sizes = measureOutputs(ours.resultFolder, ours.documents.size(), found.mainPart);
        row.mainRatio = sizes.worstMainRatioToZlib6;
        row.packageRatio = sizes.worstRatioToZlib6;
    }

    if (!options.baseline.empty()) {
        Outcome theirs = runProgram(options.baseline, work / "baseline", templatePath, inputs);
        if (theirs.exitStatus < 0) {
            row.failed = true;
            row.differences.push_back("the baseline was killed by a signal");
        }
        std::vector<std::string> differences = outcomeDifferences(ours, theirs);
        row.differences.insert(row.differences.end(), differences.begin(), differences.end());
        row.same = differences.empty() ? "yes" : "no";
        row.failed = row.failed || !differences.empty();
    }
    if (!row.failed && !options.keep) fs::remove_all(work);
    return row;
}

std::string ratioText(const std::optional<double>& ratio) {
    if (!ratio) return "—";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", *ratio);
    return buffer;
}

// printf pads by bytes; "—" is three bytes and one column wide.
std::string padded(const std::string& text, std::size_t width, bool right) {
    std::size_t columns = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
    std::string padding(width > columns ? width - columns : 0, ' ');
    return right ? padding + text : text + padding;
}

void printTable(const std::vector<Row>& rows) {
    std::size_t nameWidth = std::strlen("template");
    for (const Row& row : rows) nameWidth = std::max(nameWidth, row.name.size());
    std::printf("%s %s %s %s %s %s %s  %s\n", padded("template", nameWidth, false).c_str(),
                padded("tags", 4, true).c_str(), padded("docs", 5, true).c_str(), padded("filled", 6, true).c_str(),
                padded("main/z6", 7, true).c_str(), padded("pkg/z6", 7, true).c_str(), padded("same", 4, true).c_str(),
                "note");
    for (const Row& row : rows)
        std::printf("%s %s %s %s %s %s %s  %s\n", padded(row.name, nameWidth, false).c_str(),
                    padded(std::to_string(row.tags), 4, true).c_str(),
                    padded(std::to_string(row.documents), 5, true).c_str(),
                    padded(std::to_string(row.filled), 6, true).c_str(),
                    padded(ratioText(row.mainRatio), 7, true).c_str(), padded(ratioText(row.packageRatio), 7, true).c_str(),
                    padded(row.same, 4, true).c_str(), row.note.c_str());
    constexpr std::size_t shownPerTemplate = 10;
    for (const Row& row : rows) {
        if (row.differences.empty()) continue;
        std::printf("%s differs from the baseline:\n", row.name.c_str());
        for (std::size_t index = 0; index < row.differences.size() && index < shownPerTemplate; ++index)
            std::printf("  %s\n", row.differences[index].c_str());
        if (row.differences.size() > shownPerTemplate)
            std::printf("  and %zu more\n", row.differences.size() - shownPerTemplate);
    }
}

int runCorpus(const Options& options) {
    std::vector<fs::path> templates;
    for (const auto& entry : fs::directory_iterator(options.corpus))
        if (entry.is_regular_file() && isTemplate(entry.path())) templates.push_back(entry.path());
    std::sort(templates.begin(), templates.end());
    if (templates.empty()) throw Failure("no templates in '" + options.corpus.string() + "'");

    // The benchmark's PNG, taken from a workload of one paragraph and one row.
    const fs::path pictureWorkload = options.work / "picture";
    generateWorkload({.name = "corpus-picture", .paragraphs = 1, .rows = 1, .tags = 1}, pictureWorkload);
    const fs::path picture = pictureWorkload / pictureFileName({});

    std::vector<Row> rows;
    for (const fs::path& path : templates) {
        std::fprintf(stderr, "filling %s...\n", path.filename().string().c_str());
        rows.push_back(checkTemplate(options, path, picture));
    }
    printTable(rows);
    std::size_t failed = static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const Row& row) { return row.failed; }));
    if (failed > 0) {
        std::printf("%zu of %zu templates FAILED; their work folders stay in '%s'\n", failed, rows.size(),
                    options.work.string().c_str());
        return EXIT_FAILURE;
    }
    if (!options.keep) fs::remove_all(pictureWorkload);
    return EXIT_SUCCESS;
}

} // namespace

} // namespace paperloom::bench

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // progress on stderr and the table stay in order
    try {
        return paperloom::bench::runCorpus(paperloom::bench::parseOptions(argc, argv));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "corpus fill stopped: %s\n", failure.what());
        return EXIT_FAILURE;
    }
}
