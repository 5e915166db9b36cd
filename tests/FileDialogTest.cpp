// The file dialog: the console form, and on POSIX desktops the choice between
// zenity, kdialog and the console form, through recording stand-ins.

#include "platform/system/FileDialog.h"

#include "tests/support/StandInPrograms.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <sstream>

namespace paperloom::system {
namespace {

using test::ScopedEnvironmentVariable;
using test::ScopedWorkingDirectory;
using test::StandInPrograms;
using test::TempDirectory;

// Going through u8string makes the path read the bytes as UTF-8; a plain std::string would be
// taken in the system's narrow encoding on Windows.
std::filesystem::path fromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

TEST(ConsoleFileDialogTest, AnswersFromOneLineAndCancelsOnEmptyInput) {
    TempDirectory folder;
    ScopedWorkingDirectory inside(folder.path());
    // Expected paths start from current_path, not from folder.path(), because the system may
    // report the same folder under another spelling, for instance with symbolic links resolved.
    const std::filesystem::path here = std::filesystem::current_path();
    // An absolute path on this system: "/elsewhere/Offer.docx", or the same on the current drive.
    const std::filesystem::path elsewhere = here.root_path() / "elsewhere" / "Offer.docx";
    struct Case {
        std::string input;
        std::optional<std::filesystem::path> expected;
    };
    // Relative answers are joined to the working directory and absolute ones kept. The line ending
    // goes, with or without a carriage return, but a leading space stays because it can be part of
    // a file name. An empty line and the end of input both mean cancel.
    const Case cases[] = {
        {"Offer.docx\n", here / "Offer.docx"},
        {"sub/Angebot für Zoë.docx\n", here / fromUtf8("sub/Angebot für Zoë.docx")},
        {elsewhere.string() + "\n", elsewhere},
        {"Offer.docx\r\n", here / "Offer.docx"},
        {"Offer.docx", here / "Offer.docx"},  // last line without its newline
        {" leading space.docx\n", here / " leading space.docx"},
        {"\n", std::nullopt},
        {"\r\n", std::nullopt},
        {"", std::nullopt},  // end of input
    };
    for (const Case& testCase : cases) {
        std::istringstream input(testCase.input);
        std::ostringstream prompt;
        ConsoleFileDialog dialog(input, prompt);
        EXPECT_EQ(dialog.chooseFile("Choose your file"), testCase.expected) << testCase.input;
        // The prompt is the title and one space, also when the answer is a cancel.
        EXPECT_EQ(prompt.str(), "Choose your file ");
    }
}

TEST(ConsoleFileDialogTest, ReadsOneLinePerDialog) {
    const std::filesystem::path root = std::filesystem::current_path().root_path();
    const std::filesystem::path first = root / "a" / "template.docx", second = root / "b" / "picture.png";
    // Two lines serve three dialogs. The second call fails if the first reads more than its own
    // line, and the third meets the end of input and counts as cancelled.
    std::istringstream input(first.string() + "\n" + second.string() + "\n");
    std::ostringstream prompt;
    ConsoleFileDialog dialog(input, prompt);
    EXPECT_EQ(dialog.chooseFile("Choose your file"), first);
    EXPECT_EQ(dialog.chooseFile("Choose image file:"), second);
    EXPECT_EQ(dialog.chooseFile("Choose image file:"), std::nullopt);
    EXPECT_EQ(prompt.str(), "Choose your file Choose image file: Choose image file: ");
}

#ifndef _WIN32

// Runs with only the stand-ins on PATH, the working directory a fresh folder
// and the display variables as each test sets them.
class DesktopFileDialogTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the folder exists before
    // inside_ enters it and is still there when inside_ is destroyed.
    TempDirectory workingFolder_;
    ScopedWorkingDirectory inside_{workingFolder_.path()};
    StandInPrograms programs_;
    ScopedEnvironmentVariable display_{"DISPLAY", ":42"};
    ScopedEnvironmentVariable wayland_{"WAYLAND_DISPLAY", std::nullopt};
    // This answer differs from the console line in input_, so the returned path tells which form
    // of the dialog was used.
    ScopedEnvironmentVariable answer_{"PAPERLOOM_STANDIN_ANSWER", "/chosen/Angebot für Zoë.docx"};
    std::istringstream input_{"console answer.docx\n"};
    std::ostringstream prompt_;

    // Makes a new dialog on each call; only the streams carry over from one call to the next.
    std::optional<std::filesystem::path> choose() {
        return makeSystemFileDialog(input_, prompt_)->chooseFile("Choose your file");
    }
    std::string workingFolder() const { return std::filesystem::current_path().string(); }
};

TEST_F(DesktopFileDialogTest, ZenityGetsItsArgumentsAsSeparateElements) {
    // Both programs are installed, so the test also shows that zenity is preferred and kdialog
    // isn't run.
    programs_.install("zenity");
    programs_.install("kdialog");
    EXPECT_EQ(choose(), fromUtf8("/chosen/Angebot für Zoë.docx"));
    // The title stays one element in spite of its spaces, as no shell splits it. The trailing
    // slash tells zenity that the path is a folder to open in, not a file to select.
    const std::vector<std::string> expected = {"--file-selection", "--title=Choose your file",
                                               "--filename=" + workingFolder() + "/",
                                               "--file-filter=All files | *"};
    EXPECT_EQ(programs_.recordedArguments("zenity"), expected);
    EXPECT_EQ(programs_.recordedArguments("kdialog"), std::nullopt);
    EXPECT_EQ(prompt_.str(), "");
}

TEST_F(DesktopFileDialogTest, KdialogWhenZenityIsMissing) {
    programs_.install("kdialog");
    EXPECT_EQ(choose(), fromUtf8("/chosen/Angebot für Zoë.docx"));
    // Unlike zenity's, these arguments give the title as an element of its own and the start
    // folder by position, without a trailing slash.
    const std::vector<std::string> expected = {"--title", "Choose your file", "--getopenfilename",
                                               workingFolder(), "All files (*)"};
    EXPECT_EQ(programs_.recordedArguments("kdialog"), expected);
}

TEST_F(DesktopFileDialogTest, WaylandAloneCountsAsADisplay) {
    // Reverses the fixture's setup, which has an X display and no Wayland one.
    ScopedEnvironmentVariable noX("DISPLAY", std::nullopt);
    ScopedEnvironmentVariable wayland("WAYLAND_DISPLAY", "wayland-0");
    programs_.install("zenity");
    EXPECT_EQ(choose(), fromUtf8("/chosen/Angebot für Zoë.docx"));
    EXPECT_TRUE(programs_.recordedArguments("zenity"));
}

TEST_F(DesktopFileDialogTest, ConsoleFormWithoutADisplayOrADialogProgram) {
    {
        // An empty DISPLAY counts as none: zenity is installed, yet it isn't run and the console
        // line is the answer.
        ScopedEnvironmentVariable noDisplay("DISPLAY", "");
        programs_.install("zenity");
        EXPECT_EQ(choose(), std::filesystem::current_path() / "console answer.docx");
        EXPECT_EQ(programs_.recordedArguments("zenity"), std::nullopt);
    }
    // The second case is the opposite one: outside the block the fixture's display applies again,
    // and the dialog program is what is missing. PATH names a single folder here, so it can be
    // used as a path directly.
    std::filesystem::remove(std::filesystem::path(std::getenv("PATH")) / "zenity");
    input_.str("second.docx\n");
    EXPECT_EQ(choose(), std::filesystem::current_path() / "second.docx");
    EXPECT_EQ(prompt_.str(), "Choose your file Choose your file ");
}

TEST_F(DesktopFileDialogTest, ExitStatusOneIsACancel) {
    // Status 1 is a cancel even with text on standard error: nothing is printed, and the line
    // waiting in input_ isn't used as an answer.
    ScopedEnvironmentVariable cancel("PAPERLOOM_STANDIN_EXIT", "1");
    ScopedEnvironmentVariable noise("PAPERLOOM_STANDIN_STDERR", "Gtk-WARNING: nothing to see");
    programs_.install("zenity");
    EXPECT_EQ(choose(), std::nullopt);
    EXPECT_EQ(prompt_.str(), "");
}

TEST_F(DesktopFileDialogTest, AFailingDialogFallsBackToTheConsoleWithOneLine) {
    // Status 5 is a failure and not a cancel, so the user is still asked, this time on the
    // console.
    ScopedEnvironmentVariable failure("PAPERLOOM_STANDIN_EXIT", "5");
    ScopedEnvironmentVariable reason("PAPERLOOM_STANDIN_STDERR", "cannot open display :42");
    programs_.install("zenity");
    // One dialog object is kept for both choices, as the second must show that the failed program
    // is skipped.
    auto dialog = makeSystemFileDialog(input_, prompt_);
    EXPECT_EQ(dialog->chooseFile("Choose your file"), std::filesystem::current_path() / "console answer.docx");
    const std::string zenity = (std::filesystem::path(std::getenv("PATH")) / "zenity").string();
    EXPECT_EQ(prompt_.str(), "The file dialog " + zenity +
                                 " failed (exit status 5: cannot open display :42); answer on the console "
                                 "instead.\nChoose your file ");

    // The broken program is not tried again for the next dialog of the run.
    std::filesystem::remove(programs_.recordFolder() / "zenity.args");
    // str replaces the buffer but leaves the stream's state flags, so clear drops any end-of-input
    // flag first.
    input_.clear();
    input_.str("picture.png\n");
    EXPECT_EQ(dialog->chooseFile("Choose image file:"), std::filesystem::current_path() / "picture.png");
    // The record of the first run was removed above, so a second run of zenity would have left a
    // new one.
    EXPECT_EQ(programs_.recordedArguments("zenity"), std::nullopt);
}

#endif

} // namespace
} // namespace paperloom::system
