// Runs the built program in a temporary working directory, its two dialogs
// answered through the console form on standard input.

#include "generation/InformationWorkbook.h"
#include "platform/ooxml/WordDocument.h"
#include "tests/GenerationFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

namespace paperloom {
namespace {

using test::paragraph;
using test::text;

// What one run left behind. exitStatus stays -1 when the command did not exit normally, so it
// can't be mistaken for a status the tests expect.
struct Outcome {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Each test gets its own directory holding an empty Result folder, a template and a picture. The
// workbook is left to the test, which must write it before calling run.
class EndToEnd : public ::testing::Test {
protected:
    test::TempDirectory directory;

    void SetUp() override {
        std::filesystem::create_directory(directory.path() / "Result");
        // One paragraph holds the tag Name and the other the picture marker, so each filled row
        // exercises both a text replacement and a picture.
        test::writePackage(directory.path() / "Offer.docx",
                           test::docxParts(paragraph({"Dear Name,"}) + paragraph({"{{image}}"})));
        test::writeFile(directory.path() / "picture.png", test::pngBytes());
    }

    // The first inner vector is the header row, so the first data row is row 2 of the sheet.
    void writeWorkbook(const std::vector<std::vector<test::Cell>>& rows) {
        test::writePackage(directory.path() / informationWorkbookName, test::xlsxParts(rows));
    }

    // Runs the program with input on standard input and no display, so the
    // console form of the dialog is the one used.
    Outcome run(const std::string& input) {
        test::writeFile(directory.path() / "stdin.txt", input);
        // The cd happens in the shell, so the test process keeps its own working directory, and
        // the redirected files are relative to the temporary one. env removes the display
        // variables for the program alone. The paths stand in single quotes, so spaces in them do
        // no harm, but a path holding a single quote would end the quoting early.
        const std::string command = "cd '" + directory.path().string() +
                                    "' && env -u DISPLAY -u WAYLAND_DISPLAY '" PAPERLOOM_BINARY
                                    "' < stdin.txt > stdout.txt 2> stderr.txt";
        const int status = std::system(command.c_str());
        Outcome outcome;
        // std::system returns a wait status, not the exit code, so it has to be decoded.
        outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.out = test::readFile(directory.path() / "stdout.txt");
        outcome.err = test::readFile(directory.path() / "stderr.txt");
        return outcome;
    }

    std::vector<std::filesystem::path> entries(const std::filesystem::path& folder) const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) found.push_back(entry.path());
        // directory_iterator gives no fixed order; sorting lets the tests address entries by
        // index.
        std::sort(found.begin(), found.end());
        return found;
    }
};

constexpr const char* greetingLine = "Thank you for using Paperloom\n";

TEST_F(EndToEnd, FillsOneDocumentPerRow) {
    writeWorkbook({{text("Name")}, {text("Jane")}, {text("Bob")}});
    // The first line answers the template dialog and the second the picture dialog. Two rows need
    // the picture but only one line names it, so the answer has to serve both rows.
    const Outcome outcome = run("Offer.docx\npicture.png\n");

    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(outcome.out, greetingLine);
    EXPECT_NE(outcome.err.find("Choose your file"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("Choose image file:"), std::string::npos) << outcome.err;

    const auto folders = entries(directory.path() / "Result");
    ASSERT_EQ(folders.size(), 1u);
    // The rest of the folder name depends on the time of the run, so only its start is compared.
    EXPECT_EQ(folders[0].filename().string().rfind("Offer.docx (Created at ", 0), 0u);
    const auto documents = entries(folders[0]);
    ASSERT_EQ(documents.size(), 2u);
    // Sorted by name, Bob comes first although Jane's row is the earlier one.
    EXPECT_EQ(documents[0].filename(), "Bob - Offer.docx");
    EXPECT_EQ(documents[1].filename(), "Jane - Offer.docx");
    ooxml::WordDocument jane = ooxml::WordDocument::open(documents[1]);
    EXPECT_EQ(jane.runText(0, 0), "Dear Jane,");
    EXPECT_EQ(test::countOf(test::readEntry(documents[1], "word/document.xml"), "<w:drawing"), 1u);
}

TEST_F(EndToEnd, ACancelledTemplateChoiceWritesNothing) {
    writeWorkbook({{text("Name")}, {text("Jane")}});
    // End of input at the first prompt counts as a cancelled choice. Result must then stay empty,
    // without even the folder for the run.
    const Outcome outcome = run("");

    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.out, greetingLine);
    EXPECT_NE(outcome.err.find("cancelled"), std::string::npos) << outcome.err;
    EXPECT_TRUE(entries(directory.path() / "Result").empty());
}

TEST_F(EndToEnd, AFailingRowIsReportedAndEarlierDocumentsStay) {
    // The header is row 1 and Jane row 2, so the number is in row 3. A number can't name a
    // document, and the run stops there after Jane's document has been saved.
    writeWorkbook({{text("Name")}, {text("Jane")}, {test::number("12")}});
    const Outcome outcome = run("Offer.docx\npicture.png\n");

    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.out, greetingLine);
    EXPECT_NE(outcome.err.find("row 3, column 'Name'"), std::string::npos) << outcome.err;
    // The C++ runtime prints this text when an exception escapes main; its absence shows that the
    // failure was caught and reported.
    EXPECT_EQ(outcome.err.find("terminate called"), std::string::npos) << outcome.err;
    const auto folders = entries(directory.path() / "Result");
    ASSERT_EQ(folders.size(), 1u);
    const auto documents = entries(folders[0]);
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0].filename(), "Jane - Offer.docx");
}

// Each prompt ends its line, so the report stands on a line of its own; and
// the README's example failure is the program's own text for that case.
TEST_F(EndToEnd, TheReadmesExampleFailureIsWhatTheProgramSays) {
    const std::string readme = test::readFile(PAPERLOOM_README);
    const std::string marker = "\n    Paperloom stopped: ";
    const std::size_t at = readme.find(marker);
    ASSERT_NE(at, std::string::npos) << "the README shows no example failure";
    // at is the position of the newline before the example; adding 5 skips it and the four spaces
    // of indentation. The length runs up to the next newline, so the example is compared as one
    // line without its indentation.
    const std::string example = readme.substr(at + 5, readme.find('\n', at + 1) - at - 5);

    // The failing number is in row 4, the third data row, to match the case the README shows.
    writeWorkbook({{text("Name")}, {text("Jane")}, {text("Bob")}, {test::number("3")}});
    const Outcome outcome = run("Offer.docx\npicture.png\n");

    EXPECT_EQ(outcome.exitStatus, 1);
    // The whole of standard error is compared, so this also shows that each prompt appears once
    // however many rows are filled.
    EXPECT_EQ(outcome.err, "Choose your file\nChoose image file:\n" + example + "\n");
}

} // namespace
} // namespace paperloom
