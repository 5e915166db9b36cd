// The Windows file dialog over a stand-in for the system's dialog: a choice
// and a cancel pass through, and a dialog that cannot be shown is reported
// once and answered on the console from then on.

#include "platform/system/FileDialogWindows.h"

#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace paperloom::system {
namespace {

// Scripts the system dialog so that the object from makeWindowsFileDialog can be tested without a
// window. Each call of the callable from show() records the title and takes the front outcome, so
// outcomes are listed in call order, one for each expected call. A path with code 0 is a choice,
// no path with 0 a cancel, and no path with another code a failure. The callable keeps a pointer
// to the struct, which must therefore outlive the dialog.
struct StandInDialog {
    std::vector<SystemDialogOutcome> outcomes;
    std::vector<std::string> titles;

    ShowSystemDialog show() {
        return [this](std::string_view title) {
            titles.emplace_back(title);
            SystemDialogOutcome next = outcomes.front();
            outcomes.erase(outcomes.begin());
            return next;
        };
    }
};

TEST(WindowsFileDialogTest, AChoiceAndACancelComeFromTheSystemDialog) {
    StandInDialog system{{{std::filesystem::path(u8"C:\\Briefe\\Angebot für Zoë.docx"), 0}, {std::nullopt, 0}}, {}};
    // A waiting line makes a wrong turn to the console visible: the cancel would then return a
    // path instead of nullopt.
    std::istringstream input("never read.docx\n");
    std::ostringstream prompt;
    auto dialog = makeWindowsFileDialog(input, prompt, system.show());

    EXPECT_EQ(dialog->chooseFile("Choose your file"), std::filesystem::path(u8"C:\\Briefe\\Angebot für Zoë.docx"));
    EXPECT_EQ(dialog->chooseFile("Choose image file:"), std::nullopt);
    EXPECT_EQ(system.titles, (std::vector<std::string>{"Choose your file", "Choose image file:"}));
    EXPECT_EQ(prompt.str(), "");
}

TEST(WindowsFileDialogTest, AFailedDialogIsReportedOnceThenTheConsoleAnswers) {
    test::TempDirectory folder;
    test::ScopedWorkingDirectory inside(folder.path());
    // One outcome for two questions: after the failure, the second chooseFile must not reach the
    // callable again.
    StandInDialog system{{{std::nullopt, 0x0002}}, {}};
    std::istringstream input("Angebot für Zoë.docx\npicture.png\n");
    std::ostringstream prompt;
    auto dialog = makeWindowsFileDialog(input, prompt, system.show());

    EXPECT_EQ(dialog->chooseFile("Choose your file"), folder.path() / u8"Angebot für Zoë.docx");
    EXPECT_EQ(dialog->chooseFile("Choose image file:"), folder.path() / "picture.png");
    EXPECT_EQ(system.titles, std::vector<std::string>{"Choose your file"});
    EXPECT_EQ(prompt.str(),
              "The file dialog could not be shown: common dialog error 0x0002 (CDERR_INITIALIZATION); "
              "answer on the console instead.\nChoose your file\nChoose image file:\n");
}

TEST(WindowsFileDialogTest, ErrorCodesAreNamedWhereKnown) {
    EXPECT_EQ(commonDialogErrorText(0xFFFF), "0xFFFF (CDERR_DIALOGFAILURE)");
    EXPECT_EQ(commonDialogErrorText(0x3003), "0x3003 (FNERR_BUFFERTOOSMALL)");
    // A code without a known name yields the hexadecimal number alone, with no empty brackets.
    EXPECT_EQ(commonDialogErrorText(0x1234), "0x1234");
}

} // namespace
} // namespace paperloom::system
