// Runs the built program in a temporary working directory, its two dialogs
// answered through the console form on standard input (on Windows, because
// standard input is not a console; elsewhere, because there is no display).

#include "generation/InformationWorkbook.h"
#include "platform/ooxml/docx/WordDocument.h"
#include "platform/system/FileSystem.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/GenerationFixtures.h"
#include "tests/support/Utf16Bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace paperloom {
namespace {

using test::utf16Bytes;
using test::paragraph;
using test::text;

// What one run leaves behind. An exit status of -1 also stands for a program that could not be
// started on Windows.
struct Outcome {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Each test gets a fixture of its own, with a template, a picture and an empty Result folder. The
// workbook is left to the test, which has to write it before calling run.
class EndToEnd : public ::testing::Test {
protected:
    // Holds the inputs and the generated documents, and also the files that stand in for the
    // program's three standard streams.
    test::TempDirectory directory;

    // The word Name in the template is the header label the tests use, so each row's value
    // replaces it; the {{image}} paragraph is where the picture goes.
    void SetUp() override {
        std::filesystem::create_directory(directory.path() / "Result");
        test::writePackage(directory.path() / "Offer.docx",
                           test::templateParts(paragraph({"Dear Name,"}) + paragraph({"{{image}}"})));
        test::writeFile(directory.path() / "picture.png", test::tinyPng(2, 1));
    }

    // The first row holds the header labels and each later row asks for one document, so a failure
    // in the second data row is reported as row 3.
    void writeWorkbook(const std::vector<std::vector<test::Cell>>& rows) {
        test::writePackage(directory.path() / informationWorkbookName, test::xlsxParts(rows));
    }

    // Runs the program in workingDirectory (by default the test's folder) with
    // input on standard input, so the console form of the dialog is the one used.
    Outcome run(const std::string& input, std::filesystem::path workingDirectory = {}) {
        // A default argument cannot refer to a member, so an empty path stands for the test's
        // folder.
        if (workingDirectory.empty()) workingDirectory = directory.path();
        // The stream files stay in the test's folder even when the program runs elsewhere, so they
        // never mix with its own files.
        test::writeFile(directory.path() / "stdin.txt", input);
        Outcome outcome;
        outcome.exitStatus = runProgram(workingDirectory);
        // Read only after runProgram has returned, when the program has ended and its output is
        // complete.
        outcome.out = test::readFile(directory.path() / "stdout.txt");
        outcome.err = test::readFile(directory.path() / "stderr.txt");
        return outcome;
    }

#ifdef _WIN32
    // The program is found relative to the test executable, not to the current folder.
    // lexically_normal folds any ".." in the joined path without looking at the disk.
    static std::filesystem::path programPath() {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        return (std::filesystem::path(self).parent_path() / PAPERLOOM_BINARY_FROM_TESTS).lexically_normal();
    }

    // Starts the program with three files as its standard streams, waits for it to end and gives
    // back its exit code.
    int runProgram(const std::filesystem::path& workingDirectory) {
        const std::filesystem::path program = programPath();
        // The child can use these handles only if they are inheritable and CreateProcessW is told
        // to pass them on; either one alone is not enough.
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        auto open = [&](const char* name, DWORD access, DWORD disposition) {
            return CreateFileW((directory.path() / name).c_str(), access, FILE_SHARE_READ, &inheritable, disposition,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        };
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = open("stdin.txt", GENERIC_READ, OPEN_EXISTING);
        startup.hStdOutput = open("stdout.txt", GENERIC_WRITE, CREATE_ALWAYS);
        startup.hStdError = open("stderr.txt", GENERIC_WRITE, CREATE_ALWAYS);
        // Quoted, because a space in the path would otherwise split the program's name into
        // arguments. CreateProcessW may write to this text, so it has to be a modifiable string.
        std::wstring commandLine = L"\"" + program.wstring() + L"\"";
        PROCESS_INFORMATION process{};
        // Kept when the program does not start, so the caller sees -1 and not a plausible exit
        // status.
        DWORD status = static_cast<DWORD>(-1);
        if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           workingDirectory.c_str(), &startup, &process)) {
            WaitForSingleObject(process.hProcess, INFINITE);
            GetExitCodeProcess(process.hProcess, &status);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        } else {
            // Records the failure without leaving the function, so the three stream handles below
            // are still closed.
            ADD_FAILURE() << "cannot start " << program.string() << ": error " << GetLastError();
        }
        // The test's own copies have to be closed too, or the output files would still be open for
        // writing when run reads them.
        for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) CloseHandle(handle);
        return static_cast<int>(status);
    }
#else
    // Without a display, so that the console form is chosen.
    int runProgram(const std::filesystem::path& workingDirectory) {
        const std::string folder = directory.path().string();
        // The shell changes folder before it starts the program, so the redirections name the
        // stream files through the test's folder. The quotes keep paths with spaces whole, and &&
        // keeps the program from running in the wrong folder when cd fails.
        const std::string command = "cd '" + workingDirectory.string() +
                                    "' && env -u DISPLAY -u WAYLAND_DISPLAY '" PAPERLOOM_BINARY "' < '" + folder +
                                    "/stdin.txt' > '" + folder + "/stdout.txt' 2> '" + folder + "/stderr.txt'";
        const int status = std::system(command.c_str());
        // std::system gives a wait status, not an exit code: on Linux an exit with 1 arrives as
        // 256, which WEXITSTATUS turns back into 1. A shell that did not exit normally gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
#endif

    // A directory iterator promises no order. Sorting lets the tests address documents by index.
    std::vector<std::filesystem::path> entries(const std::filesystem::path& folder) const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    }
};

#ifdef _WIN32
constexpr const char* lineEnd = "\r\n";  // a console program's text output
#else
constexpr const char* lineEnd = "\n";
#endif
// Failing runs are compared with this line alone, which shows that no closing line was printed.
const std::string greetingLine = std::string("Thank you for using Paperloom") + lineEnd;

// The rows name Jane before Bob, but entries sorts by name, so Bob's document comes first below.
TEST_F(EndToEnd, FillsOneDocumentPerRow) {
    writeWorkbook({{text("Name")}, {text("Jane")}, {text("Bob")}});
    const Outcome outcome = run("Offer.docx\npicture.png\n");

    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    // The prompts go to standard error, which leaves standard output with just the greeting and
    // the closing line.
    EXPECT_NE(outcome.err.find("Choose your file"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("Choose image file:"), std::string::npos) << outcome.err;

    const auto folders = entries(directory.path() / "Result");
    // An ASSERT, since the lines after it index folders[0] and would read past an empty vector.
    ASSERT_EQ(folders.size(), 1u);
    // The closing line follows the greeting, on standard output.
    EXPECT_EQ(outcome.out, greetingLine + "Wrote 2 documents to \"Result/" + folders[0].filename().string() + "\"." + lineEnd);
    // rfind from position 0 can match only at the start, so this checks the prefix and leaves the
    // time of the run open.
    EXPECT_EQ(folders[0].filename().string().rfind("Offer.docx (Created at ", 0), 0u);
    const auto documents = entries(folders[0]);
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[0].filename(), "Bob - Offer.docx");
    EXPECT_EQ(documents[1].filename(), "Jane - Offer.docx");
    ooxml::WordDocument jane = test::openDocument(documents[1]);
    EXPECT_EQ(jane.runText(0, 0), "Dear Jane,");
    // The {{image}} paragraph has become exactly one drawing.
    EXPECT_EQ(test::countOf(test::readEntry(documents[1], "word/document.xml"), "<w:drawing"), 1u);
}

TEST_F(EndToEnd, NamesOutsideAsciiPassThroughTheAnswersTheWorkbookAndTheFiles) {
    // The u8 literal makes path read the name as UTF-8. On Windows a plain literal would be
    // converted through the active code page, and ü and ë could come out as other characters.
    std::filesystem::rename(directory.path() / "Offer.docx", directory.path() / u8"Angebot für Zoë.docx");
    writeWorkbook({{text("Name")}, {text("Zoë Ünal")}});
    const Outcome outcome = run("Angebot für Zoë.docx\npicture.png\n");

    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    const auto folders = entries(directory.path() / "Result");
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].filename().u8string().rfind(u8"Angebot für Zoë.docx (Created at ", 0), 0u);
    const auto documents = entries(folders[0]);
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0].filename(), std::filesystem::path(u8"Zoë Ünal - Angebot für Zoë.docx"));
    EXPECT_EQ(test::openDocument(documents[0]).runText(0, 0), "Dear Zoë Ünal,");
}

// Answer files as Windows tools write them; a redirected run never waits for Enter.
TEST_F(EndToEnd, ReadsAnswerFilesInUtf8WithAMarkAndInUtf16) {
    std::filesystem::rename(directory.path() / "Offer.docx", directory.path() / u8"Angebot für Zoë.docx");
    writeWorkbook({{text("Name")}, {text("Jane")}});
    struct Case {
        const char* what;
        std::string answers;
    };
    // The first literal is split after the mark because a hex escape takes every hex digit that
    // follows, and the A of "Angebot" is one. The last case has no final line break, so its second
    // answer ends with the input.
    const Case cases[] = {
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" "Angebot f\xC3\xBCr Zo\xC3\xAB.docx\r\npicture.png\r\n"},
        {"UTF-16 little-endian", utf16Bytes(u"Angebot für Zoë.docx\r\npicture.png\r\n", false)},
        {"UTF-16 big-endian", utf16Bytes(u"Angebot für Zoë.docx\npicture.png", true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each run makes a new folder in Result. Without this clearing, the second case would find
        // two where one is expected.
        for (const auto& folder : entries(directory.path() / "Result")) std::filesystem::remove_all(folder);
        const Outcome outcome = run(c.answers);
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
        // Compared in full, so a further prompt, such as one to press Enter, would fail the test.
        EXPECT_EQ(outcome.err, "Choose your file" + std::string(lineEnd) + "Choose image file:" + lineEnd);
        const auto folders = entries(directory.path() / "Result");
        ASSERT_EQ(folders.size(), 1u);
        EXPECT_EQ(entries(folders[0]).size(), 1u);
    }
}

TEST_F(EndToEnd, AnAnswerFileInAnotherEncodingIsRefusedSayingWhatToDo) {
    writeWorkbook({{text("Name")}, {text("Jane")}});
    // "für" as an ANSI (Windows-1252) file holds it.
    const Outcome outcome = run("Angebot f\xFCr Zo\xEB.docx\r\npicture.png\r\n");

    EXPECT_EQ(outcome.exitStatus, 1);
    // Bytes are counted from 1: "Angebot f" takes nine, so the ü is byte 10. The ë further on is
    // just as invalid, but the message names the first bad byte.
    EXPECT_EQ(outcome.err, "Choose your file" + std::string(lineEnd) +
                               "Paperloom stopped: the answer for the template (\"Choose your file\", line 1 of the input) is not "
                               "valid UTF-8 text: its byte 10 (0xFC) is not part of a UTF-8 character. Save the "
                               "answers as UTF-8 (in Notepad: File, Save as, Encoding UTF-8) and run again." +
                               lineEnd);
    // The answer is refused before a results folder is made.
    EXPECT_TRUE(entries(directory.path() / "Result").empty());
}

#ifdef _WIN32
// Returning TRUE marks the event as handled, so the default handler, which would end the test
// process, is not reached.
BOOL WINAPI ignoreControlEvents(DWORD) { return TRUE; }

// The program shares the test's console, if it has one: the code pages it
// switches to UTF-8 are those of the console it found when it ends, after a
// run that worked, after one that failed and after Ctrl+Break.
TEST_F(EndToEnd, LeavesTheConsolesCodePagesAsItFoundThem) {
    // Kept to be put back at the end, as the console may outlive the test. Zero means that there
    // is no console to ask.
    const UINT input = GetConsoleCP(), output = GetConsoleOutputCP();
    if (input == 0 || output == 0) {
        // tests/windows/console-code-pages.sh runs this test in a console.
        if (std::getenv("PAPERLOOM_IN_A_CONSOLE")) FAIL() << "PAPERLOOM_IN_A_CONSOLE is set, but there is no console";
        GTEST_SKIP() << "the tests run without a console";
    }
    // The two values differ from each other and from UTF-8 (65001), so code pages left switched or
    // restored the wrong way round would both show.
    ASSERT_TRUE(SetConsoleCP(850) && SetConsoleOutputCP(437));
    writeWorkbook({{text("Name")}, {text("Jane")}});
    EXPECT_EQ(run("Offer.docx\npicture.png\n").exitStatus, 0);
    EXPECT_EQ(GetConsoleCP(), 850u);
    EXPECT_EQ(GetConsoleOutputCP(), 437u);
    // No such template exists, so this run takes the failing way out.
    EXPECT_EQ(run("Missing.docx\n").exitStatus, 1);
    EXPECT_EQ(GetConsoleCP(), 850u);
    EXPECT_EQ(GetConsoleOutputCP(), 437u);

    // Ended by Ctrl+Break while it waits for the first answer, on a pipe
    // that is never written.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE answersRead = nullptr, answersWrite = nullptr;
    // The test keeps the write end open and writes nothing, so the program's read waits. Closing
    // it would give end of input, which counts as a cancelled choice.
    ASSERT_TRUE(CreatePipe(&answersRead, &answersWrite, &inheritable, 0));
    // Both ends were created inheritable; this leaves the program with the read end alone.
    SetHandleInformation(answersWrite, HANDLE_FLAG_INHERIT, 0);
    // Shared for reading, because the test looks into the file while the program still has it open
    // for writing.
    const HANDLE prompts = CreateFileW((directory.path() / "prompts.txt").c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ, &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = answersRead;
    startup.hStdOutput = prompts;
    startup.hStdError = prompts;
    const std::filesystem::path program = programPath();
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                               nullptr, directory.path().c_str(), &startup, &process));
    // Waits for the first prompt, for at most 200 times 50 ms, or 10 seconds, so that the key
    // press meets a program already asking and not one still starting up.
    for (int tries = 0; tries < 200 && test::readFile(directory.path() / "prompts.txt").find("Choose your file") ==
                                           std::string::npos; ++tries)
        Sleep(50);
    // Ctrl+C typed into the console reaches every process of it, this
    // test's own ignoring it.
    SetConsoleCtrlHandler(ignoreControlEvents, TRUE);
    // One press and one release of C with the left Ctrl key held, put into the console's input as
    // if typed. U+0003 is the character that Ctrl+C produces.
    INPUT_RECORD keys[2] = {};
    for (int i = 0; i < 2; ++i) {
        keys[i].EventType = KEY_EVENT;
        keys[i].Event.KeyEvent.bKeyDown = i == 0;
        keys[i].Event.KeyEvent.wRepeatCount = 1;
        keys[i].Event.KeyEvent.wVirtualKeyCode = 'C';
        keys[i].Event.KeyEvent.uChar.UnicodeChar = L'\x03';
        keys[i].Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
    }
    DWORD written = 0;
    EXPECT_TRUE(WriteConsoleInputW(GetStdHandle(STD_INPUT_HANDLE), keys, 2, &written));
    // Limited to 10 seconds, so a program that ignores the event fails the test instead of hanging
    // it.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
    SetConsoleCtrlHandler(ignoreControlEvents, FALSE);
    // Has no effect on a program that has ended; one that is still running is stopped here, before
    // its handles are closed.
    TerminateProcess(process.hProcess, 1);
    for (HANDLE handle : {process.hThread, process.hProcess, answersRead, answersWrite, prompts}) CloseHandle(handle);
    // Checked before the two calls below put back the code pages found at the start, which would
    // hide a change.
    EXPECT_EQ(GetConsoleCP(), 850u);
    EXPECT_EQ(GetConsoleOutputCP(), 437u);
    SetConsoleCP(input);
    SetConsoleOutputCP(output);
}
#endif

// "aux.txt - Offer.docx" would reach a device on Windows: the row is refused
// before its document is saved, naming the cell; elsewhere it is a name.
TEST_F(EndToEnd, AFirstValueNamingAWindowsDeviceIsRefusedThere) {
    writeWorkbook({{text("Name")}, {text("Jane")}, {text("aux.txt")}});
    const Outcome outcome = run("Offer.docx\npicture.png\n");
    const auto folders = entries(directory.path() / "Result");
    // Jane's row comes first and is saved, so the folder exists on every system, whether or not
    // the next row is refused.
    ASSERT_EQ(folders.size(), 1u);
#ifdef _WIN32
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_NE(outcome.err.find("row 3, column 'Name': the document name \"aux.txt\" cannot be used: Windows reserves "
                               "the name AUX for a device. Change the value in that cell."),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(entries(folders[0]).size(), 1u);
#else
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(entries(folders[0]).size(), 2u);
#endif
}

// Windows' MAX_PATH is 260 characters; the document's full path here is longer.
TEST_F(EndToEnd, SavesADocumentWhoseFullPathIsLongerThanMaxPath) {
    // With their separators these two folders add 162 characters, while each name alone stays well
    // within what file systems allow.
    const std::filesystem::path deep = directory.path() / std::string(80, 'd') / std::string(80, 'e');
    std::filesystem::create_directories(deep / "Result");
    std::filesystem::rename(directory.path() / "Offer.docx", deep / "Offer.docx");
    test::writePackage(deep / informationWorkbookName, test::xlsxParts({{text("Name")}, {text("Jane")}}));
    // The picture stays in the test's folder, so it is answered with its full path; the template
    // is found in the working directory.
    const Outcome outcome = run("Offer.docx\n" + (directory.path() / "picture.png").string() + "\n", deep);

    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    const auto folders = entries(deep / "Result");
    ASSERT_EQ(folders.size(), 1u);
    const std::filesystem::path document = folders[0] / "Jane - Offer.docx";
    // Listed through SystemFileSystem and not with entries, which hands the path as it is to a
    // directory iterator.
    EXPECT_EQ(system::SystemFileSystem().listDirectory(folders[0]), std::vector<std::string>{"Jane - Offer.docx"});
    // Guards the test itself: with shorter folders it would still pass, but without trying a long
    // path.
    EXPECT_GT(document.native().size(), 260u);
    EXPECT_EQ(test::openDocument(document).runText(0, 0), "Dear Jane,");
}

TEST_F(EndToEnd, ACancelledTemplateChoiceWritesNothing) {
    writeWorkbook({{text("Name")}, {text("Jane")}});
    // Empty input ends at the first prompt, which the program treats as a cancelled dialog.
    const Outcome outcome = run("");

    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.out, greetingLine);
    EXPECT_NE(outcome.err.find("cancelled"), std::string::npos) << outcome.err;
    EXPECT_TRUE(entries(directory.path() / "Result").empty());
}

TEST_F(EndToEnd, AFailingRowIsReportedAndEarlierDocumentsStay) {
    // Text is accepted in the Name column where this numeric cell is not, so row 2 succeeds and
    // row 3 fails.
    writeWorkbook({{text("Name")}, {text("Jane")}, {test::number("12")}});
    const Outcome outcome = run("Offer.docx\npicture.png\n");

    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.out, greetingLine);
    EXPECT_NE(outcome.err.find("row 3, column 'Name'"), std::string::npos) << outcome.err;
    // That is what the GNU C++ runtime prints for an exception nobody caught; its absence shows
    // that the failure was reported by the program itself.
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
    // The example is an indented block in the README, hence the line break and four spaces in
    // front.
    const std::string marker = "\n    Paperloom stopped: ";
    const std::size_t at = readme.find(marker);
    ASSERT_NE(at, std::string::npos) << "the README shows no example failure";
    // Skips those five characters and stops before the next line break. With the marker at 100 and
    // that break at 160, the example starts at 105 and is 55 characters long.
    const std::string example = readme.substr(at + 5, readme.find('\n', at + 1) - at - 5);

    // The numeric cell is in row 4, and the README's example has to name the same place. A change
    // to these rows needs the same change there.
    writeWorkbook({{text("Name")}, {text("Jane")}, {text("Bob")}, {test::number("3")}});
    const Outcome outcome = run("Offer.docx\npicture.png\n");

    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.err, "Choose your file" + std::string(lineEnd) + "Choose image file:" + lineEnd + example + lineEnd);
}

} // namespace
} // namespace paperloom
