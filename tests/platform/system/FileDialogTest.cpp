// The file dialog: the console form, and on POSIX desktops the choice between
// zenity, kdialog and the console form, through recording stand-ins.

#include "platform/system/FileDialog.h"
#include "platform/system/Process.h"
#include "platform/util/Utf8Path.h"

#include "tests/support/FailureMessage.h"
#include "tests/support/StandInPrograms.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/Utf16Bytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace paperloom::system {
namespace {

using test::utf16Bytes;
using test::ScopedEnvironmentVariable;
using test::ScopedWorkingDirectory;
using test::StandInPrograms;
using test::TempDirectory;

// A path made from plain chars is read in the system's narrow encoding, which on Windows need not
// be UTF-8. Going through char8_t makes the bytes count as UTF-8 everywhere.
std::filesystem::path fromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

TEST(ConsoleFileDialogTest, AnswersFromOneLineAndCancelsOnEmptyInput) {
    TempDirectory folder;
    // Declared after folder and so destroyed before it: the working directory is put back before
    // the folder goes.
    ScopedWorkingDirectory inside(folder.path());
    // Asked of the system instead of taken from folder, since the two can spell the same place
    // differently, for example when the temporary folder is reached through a symbolic link.
    const std::filesystem::path here = std::filesystem::current_path();
    // An absolute path on this system: "/elsewhere/Offer.docx", or the same on the current drive.
    const std::filesystem::path elsewhere = here.root_path() / "elsewhere" / "Offer.docx";
    struct Case {
        std::string input;
        std::optional<std::filesystem::path> expected;
    };
    // None of these files exist: the dialog hands back the path without asking for a file there. A
    // carriage return before the line end is dropped, a leading space is kept as part of the name,
    // and an empty line and the end of input both count as a cancel.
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
        // The question is printed exactly once, also when the answer is a cancel.
        EXPECT_EQ(prompt.str(), "Choose your file\n");
    }
}

// A path dropped into a terminal comes quoted and followed by a space; the
// text as typed still wins when it names a file.
TEST(ConsoleFileDialogTest, ReadsQuotedPathsTrailingSpacesAndTheHomeFolder) {
    TempDirectory folder;
    ScopedWorkingDirectory inside(folder.path());
    const std::filesystem::path here = std::filesystem::current_path();
    // Both names exist, so the answer 'Offer.docx' in quotes could mean either file and the case
    // shows which one wins. Single quotes, because Windows allows no double quote in a file name.
    // Each stream is a temporary, closed at the end of its statement, so the files are complete
    // before the dialog looks.
    for (const char* name : {"Offer.docx", "'Offer.docx'"}) std::ofstream(here / name) << "x";
    struct Case {
        const char* input;
        std::optional<std::filesystem::path> expected;
    };
    // A vector, since the cases below are added on POSIX systems only. Quotes come off only as a
    // pair, and an answer with nothing left between its quotes, or made of spaces alone, is a
    // cancel.
    std::vector<Case> cases = {
        {"\"Offer.docx\"", here / "Offer.docx"},
        {"Offer.docx   ", here / "Offer.docx"},
        {"'Offer.docx'", here / "'Offer.docx'"},  // a real name with quotes
        {"'Offer.docx", here / "'Offer.docx"},    // no closing quote: nothing taken off
        {"''", std::nullopt},
        {"   ", std::nullopt},
    };
#ifndef _WIN32
    // Windows names cannot end in spaces, and a leading ~ means nothing there.
    std::ofstream(here / "spaced.docx  ") << "x";
    // Stays set until the test ends, so it still applies when the loop below runs the added cases.
    ScopedEnvironmentVariable home("HOME", "/home/jane/");
    // For "'~/Offer.docx' " the trailing space has to go before the quotes can be seen as a pair,
    // and only without the quotes does the answer start with "~/". The tilde stands for HOME only
    // there: "~jane" and a "~" further on are ordinary names in the working folder.
    cases.insert(cases.end(), {
        {"'/media/usb/My Offer.docx' \t", "/media/usb/My Offer.docx"},
        {"spaced.docx  ", here / "spaced.docx  "},  // a real name with trailing spaces
        {"~/letters/Offer.docx", "/home/jane/letters/Offer.docx"},
        {"'~/Offer.docx' ", "/home/jane/Offer.docx"},
        {"~jane/Offer.docx", here / "~jane/Offer.docx"},
        {"a/~/Offer.docx", here / "a/~/Offer.docx"},
    });
#endif
    for (const Case& testCase : cases) {
        std::istringstream input(testCase.input);
        std::ostringstream prompt;
        ConsoleFileDialog dialog(input, prompt);
        EXPECT_EQ(dialog.chooseFile("Choose your file"), testCase.expected) << testCase.input;
    }
}

TEST(ConsoleFileDialogTest, ReadsOneLinePerDialog) {
    // Absolute paths, so the answers do not depend on the working folder.
    const std::filesystem::path root = std::filesystem::current_path().root_path();
    const std::filesystem::path first = root / "a" / "template.docx", second = root / "b" / "picture.png";
    std::istringstream input(first.string() + "\n" + second.string() + "\n");
    std::ostringstream prompt;
    // One dialog for all three questions: each takes a single line from the shared stream and must
    // leave the rest for the next.
    ConsoleFileDialog dialog(input, prompt);
    EXPECT_EQ(dialog.chooseFile("Choose your file"), first);
    EXPECT_EQ(dialog.chooseFile("Choose image file:"), second);
    // The input is used up, which counts as a cancel, yet the question is still printed, as the
    // third line of the prompt shows.
    EXPECT_EQ(dialog.chooseFile("Choose image file:"), std::nullopt);
    EXPECT_EQ(prompt.str(), "Choose your file\nChoose image file:\nChoose image file:\n");
}

// Answer files as Windows tools write them give the same two answers.
TEST(ConsoleFileDialogTest, ReadsAnswersInUtf8WithAMarkAndInUtf16) {
    const std::filesystem::path root = std::filesystem::current_path().root_path();
    // The emoji lies beyond the 16-bit range: a surrogate pair in UTF-16 and four bytes in UTF-8,
    // so both decoders meet their longest form.
    const std::filesystem::path first = root / fromUtf8("Briefe/Angebot für Zoë 😀.docx");
    const std::filesystem::path second = root / "b" / "picture.png";
    // utf8Path() instead of string(), which on Windows converts to the narrow code page, where
    // this name may have no spelling.
    const std::string firstText = utf8Path(first), secondText = utf8Path(second);
    const std::u16string firstWide = first.u16string(), secondWide = second.u16string();
    struct Case {
        const char* what;
        std::string input;
    };
    // The flag of utf16Bytes() picks big-endian, and the text it returns begins with the
    // byte-order mark.
    const Case cases[] = {
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + firstText + "\r\n" + secondText + "\r\n"},
        {"UTF-16 little-endian", utf16Bytes(firstWide + u"\r\n" + secondWide + u"\r\n", false)},
        {"UTF-16 big-endian, no final line end", utf16Bytes(firstWide + u"\n" + secondWide, true)},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        std::istringstream input(testCase.input);
        std::ostringstream prompt;
        ConsoleFileDialog dialog(input, prompt);
        EXPECT_EQ(dialog.chooseFile("Choose your file"), first);
        // The mark stands only at the start of the input, so the encoding found for the first
        // answer must hold for this one. Lines must also be cut between whole characters: a
        // little-endian line end is 0A 00, and cutting right after the 0A would leave the 00 at
        // the head of the second path and shift all its bytes.
        EXPECT_EQ(dialog.chooseFile("Choose image file:"), second);
        EXPECT_EQ(dialog.chooseFile("Choose image file:"), std::nullopt);
    }
}

// An answer that is not text in its file's encoding (an ANSI file's "ü" is
// the byte 0xFC) is refused, naming the question and the line.
TEST(ConsoleFileDialogTest, RefusesAnAnswerThatIsNotTextInItsEncoding) {
    struct Case {
        std::string input;
        std::string message;
    };
    // Every refusal ends with the same advice, whichever encoding the input was in.
    const std::string advice = ". Save the answers as UTF-8 (in Notepad: File, Save as, Encoding UTF-8) and run again.";
    // Bytes are counted from 1 within the line: "Angebot f" is nine bytes, so the 0xFC is byte 10.
    // In the second case 0xC3 opens a two-byte character that "(" cannot finish. Without its mark,
    // UTF-16 is read as UTF-8, where "O" is followed by a zero byte, hence byte 2. The last case
    // adds one stray byte after a complete first line, leaving half a character for the second
    // answer.
    const Case cases[] = {
        {"Angebot f\xFCr Zo\xEB.docx\r\npicture.png\r\n",
         "the answer for the template (\"Choose your file\", line 1 of the input) is not valid UTF-8 text: its byte 10 (0xFC) is "
         "not part of a UTF-8 character" + advice},
        {"\xEF\xBB\xBFOffer.docx\n\xC3(.png\n",
         "the answer for the picture (\"Choose image file:\", line 2 of the input) is not valid UTF-8 text: its byte 1 (0xC3) is "
         "not part of a UTF-8 character" + advice},
        {utf16Bytes(u"Offer.docx\r\n", false).substr(2),
         "the answer for the template (\"Choose your file\", line 1 of the input) is not valid UTF-8 text: its byte 2 is a NUL "
         "(0x00), as in UTF-16 text saved without its byte-order mark" + advice},
        {utf16Bytes(u"Offer.docx\r\npic\xD800.png\r\n", false),
         "the answer for the picture (\"Choose image file:\", line 2 of the input) is not valid UTF-16 text: it holds half of a "
         "UTF-16 surrogate pair without the other half" + advice},
        {utf16Bytes(u"Offer.docx\n", true) + std::string(1, '\0'),
         "the answer for the picture (\"Choose image file:\", line 2 of the input) is not valid UTF-16 text: it ends in the middle "
         "of a UTF-16 character (an odd number of bytes)" + advice},
    };
    for (const Case& testCase : cases) {
        std::istringstream input(testCase.input);
        std::ostringstream prompt;
        // The third argument ties each question to what its answer is for, which is where "the
        // template" and "the picture" in the messages come from.
        ConsoleFileDialog dialog(input, prompt, {{"Choose your file", "the template"}, {"Choose image file:", "the picture"}});
        // Both questions sit in one call because the cases fail at different ones. An answer is
        // checked only when it is asked for, so a bad second line still lets the first question
        // through; the message tells which one failed.
        EXPECT_EQ(test::failureOf([&] {
                      dialog.chooseFile("Choose your file");
                      dialog.chooseFile("Choose image file:");
                  }),
                  testCase.message);
    }
}

#ifndef _WIN32

// Windows keeps a program's working folder from being removed.
TEST(ConsoleFileDialogTest, ARelativeAnswerAfterTheWorkingFolderWasRemovedSaysSo) {
    TempDirectory folder;
    // A folder inside the temporary one, so that it can be removed while the temporary folder
    // itself stays for its own clean-up.
    const std::filesystem::path removed = folder.path() / "letters";
    std::filesystem::create_directory(removed);
    ScopedWorkingDirectory inside(removed);
    std::filesystem::remove(removed);
    // The relative answer needs the working folder, the absolute one does not.
    std::istringstream input("red.png\n/home/jane/red.png\n");
    std::ostringstream prompt;
    ConsoleFileDialog dialog(input, prompt);
    EXPECT_EQ(test::failureOf([&] { dialog.chooseFile("Choose image file:"); }),
              "the working folder, where Paperloom was started, no longer exists (it was removed while "
              "Paperloom ran), so the file dialog \"Choose image file:\" cannot work from it and the "
              "documents have nowhere to go. Run Paperloom again from the folder that holds Result and the "
              "information workbook.");
    // The failed question used up its line, so the same dialog goes on with the next one and can
    // still answer it.
    EXPECT_EQ(dialog.chooseFile("Choose image file:"), std::filesystem::path("/home/jane/red.png"));
}

#endif

#ifndef _WIN32

// Runs with only the stand-ins on PATH, the working directory a fresh folder
// and the display variables as each test sets them.
class DesktopFileDialogTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the environment and the working directory are put
    // back before this folder goes.
    TempDirectory workingFolder_;
    ScopedWorkingDirectory inside_{workingFolder_.path()};
    StandInPrograms programs_;
    ScopedEnvironmentVariable display_{"DISPLAY", ":42"};
    // Unset, so that the desktop session of whoever runs the tests plays no part.
    ScopedEnvironmentVariable wayland_{"WAYLAND_DISPLAY", std::nullopt};
    ScopedEnvironmentVariable answer_{"PAPERLOOM_STANDIN_ANSWER", "/chosen/Angebot für Zoë.docx"};
    std::istringstream input_{"console answer.docx\n"};
    std::ostringstream prompt_;

    // Makes a new dialog on every call, so the programs are looked up afresh and nothing carries
    // over from an earlier failure. A test about what a dialog remembers must keep one itself.
    std::optional<std::filesystem::path> choose() {
        return makeSystemFileDialog(input_, prompt_)->chooseFile("Choose your file");
    }
    std::string workingFolder() const { return std::filesystem::current_path().string(); }
};

// With both programs installed zenity is the one asked. The title keeps its spaces inside one
// element, and the missing record for kdialog shows that it never ran.
TEST_F(DesktopFileDialogTest, ZenityGetsItsArgumentsAsSeparateElements) {
    programs_.install("zenity");
    programs_.install("kdialog");
    EXPECT_EQ(choose(), fromUtf8("/chosen/Angebot für Zoë.docx"));
    // Started on a name that is not in the working folder, so nothing is selected in it.
    const std::vector<std::string> expected = {"--file-selection", "--title=Choose your file",
                                               "--filename=" + workingFolder() + "/.nothing-chosen-yet",
                                               "--file-filter=All files | *"};
    EXPECT_EQ(programs_.recordedArguments("zenity"), expected);
    EXPECT_EQ(programs_.recordedArguments("kdialog"), std::nullopt);
    // Nothing is printed when a window asks the question.
    EXPECT_EQ(prompt_.str(), "");
}

TEST_F(DesktopFileDialogTest, ZenityStartsOnANameTheFolderDoesNotHold) {
    programs_.install("zenity");
    // Relative names land in the working folder the fixture has entered. With the plain name and
    // "-2" both taken, the search has to go on to "-3".
    std::ofstream(".nothing-chosen-yet") << "x";
    std::ofstream(".nothing-chosen-yet-2") << "x";
    // The answer does not matter here, only the arguments zenity was given.
    choose();
    const auto arguments = programs_.recordedArguments("zenity");
    // Ends the test if zenity left no record or has another number of arguments, since the next
    // line reads the third one.
    ASSERT_TRUE(arguments && arguments->size() == 4);
    EXPECT_EQ((*arguments)[2], "--filename=" + workingFolder() + "/.nothing-chosen-yet-3");
}

TEST_F(DesktopFileDialogTest, KdialogWhenZenityIsMissing) {
    programs_.install("kdialog");
    EXPECT_EQ(choose(), fromUtf8("/chosen/Angebot für Zoë.docx"));
    const std::vector<std::string> expected = {"--title", "Choose your file", "--getopenfilename",
                                               workingFolder(), "All files (*)"};
    EXPECT_EQ(programs_.recordedArguments("kdialog"), expected);
}

TEST_F(DesktopFileDialogTest, WaylandAloneCountsAsADisplay) {
    // Hides the fixture's DISPLAY until the test ends, leaving Wayland as the only sign of a
    // desktop.
    ScopedEnvironmentVariable noX("DISPLAY", std::nullopt);
    ScopedEnvironmentVariable wayland("WAYLAND_DISPLAY", "wayland-0");
    programs_.install("zenity");
    EXPECT_EQ(choose(), fromUtf8("/chosen/Angebot für Zoë.docx"));
    EXPECT_TRUE(programs_.recordedArguments("zenity"));
}

TEST_F(DesktopFileDialogTest, ConsoleFormWithoutADisplayOrADialogProgram) {
    {
        // Set but empty counts as no display, so zenity is not started although it is installed.
        // The block ends the override, and the second half runs with ":42" again.
        ScopedEnvironmentVariable noDisplay("DISPLAY", "");
        programs_.install("zenity");
        EXPECT_EQ(choose(), std::filesystem::current_path() / "console answer.docx");
        EXPECT_EQ(programs_.recordedArguments("zenity"), std::nullopt);
    }
    std::filesystem::remove(std::filesystem::path(std::getenv("PATH")) / "zenity");
    input_.str("second.docx\n");
    EXPECT_EQ(choose(), std::filesystem::current_path() / "second.docx");
    // Both ways to the console are silent: only the question appears, without the notice that a
    // failed dialog gets.
    EXPECT_EQ(prompt_.str(), "Choose your file\nChoose your file\n");
}

// zenity ends with status 1 for Cancel and when it cannot open the display;
// only its words on standard error tell the two apart.
TEST_F(DesktopFileDialogTest, ExitStatusOneIsACancelUnlessTheDisplayCouldNotBeOpened) {
    struct Case {
        const char* what;
        const char* exitStatus;
        const char* errorOutput;
        const char* notice;  // nullptr: a cancel, and nothing is said
    };
    // If the output says that the display cannot be opened, the notice quotes from those words on,
    // without the prefix before them. Otherwise it quotes the last line that is not blank, so
    // "first line" and the empty end of the "other failure" are left out. With no output the "and
    // said" part goes too.
    const Case cases[] = {
        {"cancel with GLib noise", "1",
         "(zenity:12): dconf-WARNING **: 19:13:04.952: failed to commit changes to dconf\nGtk-Message: mapped",
         nullptr},
        {"no display", "1", "\n(zenity:4594): Gtk-WARNING **: 19:09:26.367: cannot open display: :42\n",
         "zenity ended with exit status 1 and said \"cannot open display: :42\""},
        {"other failure", "5", "first line\n(zenity:7): Gtk-CRITICAL **: it broke\n\n",
         "zenity ended with exit status 5 and said \"(zenity:7): Gtk-CRITICAL **: it broke\""},
        {"silent failure", "255", "", "zenity ended with exit status 255"},
    };
    programs_.install("zenity");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnvironmentVariable status("PAPERLOOM_STANDIN_EXIT", c.exitStatus);
        ScopedEnvironmentVariable errorOutput("PAPERLOOM_STANDIN_STDERR", c.errorOutput);
        // str() replaces the text but not the stream's state, so an end of input reached in an
        // earlier case would otherwise make the next read fail.
        input_.clear();
        input_.str("console answer.docx\n");
        // Emptied so that each case is compared with its own output only.
        prompt_.str("");
        const std::optional<std::filesystem::path> chosen = choose();
        if (c.notice == nullptr) {
            // A cancel is final: the console is not asked, although an answer is waiting there.
            EXPECT_EQ(chosen, std::nullopt);
            EXPECT_EQ(prompt_.str(), "");
        } else {
            EXPECT_EQ(chosen, std::filesystem::current_path() / "console answer.docx");
            EXPECT_EQ(prompt_.str(), std::string("The file dialog could not be shown: ") + c.notice +
                                         ". Answer on the console instead.\nChoose your file\n");
        }
    }
}

// kdialog (Qt) aborts when it cannot reach the display.
TEST_F(DesktopFileDialogTest, KdialogEndedByASignalIsNotShown) {
    // The signal is given by name and reported by number: SIGABRT is 6.
    ScopedEnvironmentVariable abort("PAPERLOOM_STANDIN_SIGNAL", "ABRT");
    ScopedEnvironmentVariable reason("PAPERLOOM_STANDIN_STDERR",
                                     "qt.qpa.xcb: could not connect to display :42\nqt.qpa.plugin: Could not load "
                                     "the Qt platform plugin \"xcb\"");
    programs_.install("kdialog");
    EXPECT_EQ(choose(), std::filesystem::current_path() / "console answer.docx");
    // The quoted words come from the first line of the output, not the last: what is said about
    // the display goes before the later complaint about the plugin.
    EXPECT_EQ(prompt_.str(), "The file dialog could not be shown: kdialog ended by signal 6 and said \"could not "
                             "connect to display :42\". Answer on the console instead.\nChoose your file\n");
}

TEST_F(DesktopFileDialogTest, ADialogThatCannotBeShownIsReportedOnceAndNotTriedAgain) {
    ScopedEnvironmentVariable status("PAPERLOOM_STANDIN_EXIT", "1");
    ScopedEnvironmentVariable reason("PAPERLOOM_STANDIN_STDERR", "Gtk-WARNING **: cannot open display: :42");
    programs_.install("zenity");
    // One answer for each question, since both end up on the console.
    input_.str("template.docx\npicture.png\n");
    // One dialog kept for both questions, unlike choose(), because the failure has to be
    // remembered between them.
    auto dialog = makeSystemFileDialog(input_, prompt_);
    EXPECT_EQ(dialog->chooseFile("Choose your file"), std::filesystem::current_path() / "template.docx");
    // Clears the record of the first attempt, so that a record found after the second question
    // could only come from another start.
    std::filesystem::remove(programs_.recordFolder() / "zenity.args");
    EXPECT_EQ(dialog->chooseFile("Choose image file:"), std::filesystem::current_path() / "picture.png");
    EXPECT_EQ(programs_.recordedArguments("zenity"), std::nullopt);
    // The notice appears once, before the first question; the second is printed alone.
    EXPECT_EQ(prompt_.str(),
              "The file dialog could not be shown: zenity ended with exit status 1 and said \"cannot open "
              "display: :42\". Answer on the console instead.\nChoose your file\nChoose image file:\n");
}

TEST_F(DesktopFileDialogTest, AProgramThatCannotStartIsReportedAsNotShown) {
    const std::filesystem::path zenity = std::filesystem::path(std::getenv("PATH")) / "zenity";
    // Found on PATH and executable, but its interpreter does not exist, so the start itself fails.
    // The temporary stream closes the file at once, which matters because Linux refuses to run a
    // file that is still open for writing.
    std::ofstream(zenity) << "#!/nonexistent/interpreter\n";
    std::filesystem::permissions(zenity, std::filesystem::perms::owner_all);
    EXPECT_EQ(choose(), std::filesystem::current_path() / "console answer.docx");
    // rfind() from position 0 asks whether the text starts with these words. What follows is the
    // system's own reason, which differs between systems and is left open.
    EXPECT_EQ(prompt_.str().rfind("The file dialog could not be shown: zenity could not be started: ", 0), 0u)
        << prompt_.str();
}

// The real zenity, with a display no server answers on.
TEST(RealZenityTest, ADisplayItCannotReachFallsBackToTheConsole) {
    // Looked up before PATH is changed below, and skipped where zenity is not installed.
    const std::optional<std::filesystem::path> zenity = findOnPath("zenity");
    if (!zenity) GTEST_SKIP() << "zenity is not installed (scripts/install-dependencies.sh --tests installs it)";
    // An X server for display N listens on the socket XN in that folder, so counting up to the
    // first name not in use gives a display that nothing serves.
    int number = 917;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
    const std::string display = ":" + std::to_string(number);
    TempDirectory folder;
    ScopedWorkingDirectory inside(folder.path());
    // Only zenity's own folder stays on PATH, so the program found above is the one the dialog
    // starts.
    ScopedEnvironmentVariable path("PATH", zenity->parent_path().string());
    ScopedEnvironmentVariable x11("DISPLAY", display);
    ScopedEnvironmentVariable noWayland("WAYLAND_DISPLAY", std::nullopt);
    ScopedEnvironmentVariable onlyX11("GDK_BACKEND", "x11");  // never a desktop's own Wayland session
    std::istringstream input("Offer.docx\n");
    std::ostringstream prompt;
    EXPECT_EQ(makeSystemFileDialog(input, prompt)->chooseFile("Choose your file"),
              std::filesystem::current_path() / "Offer.docx");
    EXPECT_EQ(prompt.str(), "The file dialog could not be shown: zenity ended with exit status 1 and said "
                            "\"cannot open display: " + display + "\". Answer on the console instead.\n"
                            "Choose your file\n");
}

#endif

} // namespace
} // namespace paperloom::system
