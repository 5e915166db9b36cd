// A run that fails at row k keeps the documents of rows 1 to k-1 complete and
// readable, writes no file for row k and leaves no temporary file in the
// result folder: for failures inside the filler and for a write that the file
// system refuses part-way (a file-size limit, in a child process).

#include "app/BatchRun.h"
#include "generation/InformationWorkbook.h"
#include "platform/util/Failure.h"
#include "platform/ooxml/docx/WordDocument.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/GenerationFixtures.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace paperloom {
namespace {

using test::Cell;
using test::text;

class WriteFault : public testing::Test {
protected:
    test::Stage stage;

    void SetUp() override {
        std::filesystem::create_directory(stage.path("Result"));
        test::writePackage(stage.path("Offer.docx"),
                           test::templateParts(test::paragraph({"Dear Name,"}) + test::paragraph({"Note"})));
        stage.dialog.answers.push_back(stage.path("Offer.docx"));
    }

    void writeRows(const std::vector<std::vector<Cell>>& rows) {
        std::vector<std::vector<Cell>> all{{text("File"), text("Name"), text("Note")}};
        all.insert(all.end(), rows.begin(), rows.end());
        test::writePackage(stage.path(informationWorkbookName), test::xlsxParts(all));
    }

    // The result folder holds exactly the documents named, each a complete
    // package (libzip's consistency check) whose first paragraph reads as expected.
    void expectOnlyCompleteDocuments(const std::vector<std::pair<std::string, std::string>>& documents) {
        const std::string folder = test::fixedFolderFor("Offer.docx");
        std::vector<std::string> names;
        for (const auto& [name, greeting] : documents) names.push_back(name);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(stage.list(folder), names);
        for (const auto& [name, greeting] : documents) {
            const auto path = stage.path(folder) / name;
            int code = 0;
            zip_t* archive = zip_open(path.string().c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
            ASSERT_NE(archive, nullptr) << name << " is not a complete zip file (libzip error " << code << ")";
            zip_discard(archive);
            ooxml::WordDocument document = test::openDocument(path);
            EXPECT_EQ(document.runText(0, 0), greeting) << name;
        }
    }
};

struct FillerFault {
    const char* name;
    Cell first;  // row 3's first value
    Cell note;   // row 3's third value
    const char* phrase;
};

void PrintTo(const FillerFault& fault, std::ostream* out) { *out << fault.name; }

std::string fillerFaultName(const testing::TestParamInfo<FillerFault>& fault) { return fault.param.name; }

class FillerFaultTest : public WriteFault, public testing::WithParamInterface<FillerFault> {};

TEST_P(FillerFaultTest, KeepsTheEarlierRowsAndWritesNothingForTheFailingOne) {
    writeRows({{text("Ann"), text("Ann A"), text("one")},
               {text("Bob"), text("Bob B"), text("two")},
               {GetParam().first, text("Cy C"), GetParam().note},
               {text("Dee"), text("Dee D"), text("four")}});
    try {
        paperloom::main(stage.platform);
        FAIL() << "the run did not fail";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find(GetParam().phrase), std::string::npos) << failure.what();
    }
    expectOnlyCompleteDocuments({{"Ann - Offer.docx", "Dear Ann A,"}, {"Bob - Offer.docx", "Dear Bob B,"}});
}

INSTANTIATE_TEST_SUITE_P(
    Row3, FillerFaultTest,
    testing::Values(FillerFault{"FirstValueIsANumber", test::number("3"), text("three"), "row 4"},
                    FillerFault{"FirstValueHoldsASlash", text("Cy/C"), text("three"), "row 4"},
                    // Read from the workbook's escape as U+0000, which cut the name short.
                    FillerFault{"FirstValueHoldsANul", text("Cy_x0000_C"), text("three"), "row 4, column 'File': the document name holds the control character U+0000"},
                    // Found only once the first paragraph has been filled.
                    FillerFault{"LaterValueHoldsAControlCharacter", text("Cy"), text("bad _x0001_ char"), "row 4"}),
    fillerFaultName);

#ifndef _WIN32

// Text that deflate cannot shrink much, so the document that holds it is large.
std::string incompressibleText(std::size_t size) {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string textBytes(size, ' ');
    std::uint32_t state = 2463534242u;
    for (char& c : textBytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = alphabet[state % (sizeof alphabet - 1)];
    }
    return textBytes;
}

TEST_F(WriteFault, AWriteRefusedPartWayKeepsTheEarlierRowsAndLeavesNoTemporary) {
    // Every file the child writes may hold at most 64 KiB: the small documents
    // fit, the third row's (about 300 KiB deflated) does not.
    constexpr rlim_t fileSizeLimit = 64 << 10;
    writeRows({{text("Ann"), text("Ann A"), text("one")},
               {text("Bob"), text("Bob B"), text("two")},
               {text("Big"), text("Big B"), text(incompressibleText(400 << 10))},
               {text("Dee"), text("Dee D"), text("four")}});

    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        int status = 3;
        if (setrlimit(RLIMIT_FSIZE, &limit) == 0) {
            try {
                paperloom::main(stage.platform);
                status = 0;
            } catch (const Failure& failure) {
                const std::string message = failure.what();
                status = write(report[1], message.data(), message.size()) < 0 ? 4 : 1;
            } catch (...) {
                status = 2;
            }
        }
        _exit(status);  // no destructors: the temporary directory belongs to the parent
    }
    close(report[1]);
    std::string message;
    char buffer[512];
    for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(got));
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child was killed by signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 1) << "the run did not end with a Failure";
    EXPECT_NE(message.find("Big - Offer.docx"), std::string::npos) << message;
    expectOnlyCompleteDocuments({{"Ann - Offer.docx", "Dear Ann A,"}, {"Bob - Offer.docx", "Dear Bob B,"}});
}

#endif // a file size limit on a forked child is POSIX's

} // namespace
} // namespace paperloom
