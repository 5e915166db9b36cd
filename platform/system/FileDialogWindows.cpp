// makeSystemFileDialog on Windows: the system's own file-open dialog, with
// the title and paths passed as UTF-16. When standard input is not a console
// (redirected from a file or a pipe, as a script runs it), the questions are
// asked through the console form instead, one UTF-8 line each.

#include "platform/system/FileDialogWindows.h"

#include "platform/system/WindowsText.h"

#include <windows.h>
#include <commdlg.h>
#include <cderr.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

namespace paperloom::system {

namespace {

SystemDialogOutcome showOpenFileDialog(std::string_view title) {
    const std::wstring wideTitle = wideFromUtf8(title);
    // A working folder that cannot be told (it was removed, say) leaves the dialog to pick one.
    std::error_code noFolder;
    const std::wstring startFolder = std::filesystem::current_path(noFolder).wstring();
    // Long enough for extended-length paths, not just MAX_PATH.
    std::vector<wchar_t> chosen(32768, L'\0');

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetConsoleWindow();
    dialog.lpstrFilter = L"All files\0*.*\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = chosen.data();
    dialog.nMaxFile = static_cast<DWORD>(chosen.size());
    dialog.lpstrInitialDir = startFolder.empty() ? nullptr : startFolder.c_str();
    dialog.lpstrTitle = wideTitle.c_str();
    // NOCHANGEDIR: the dialog would otherwise move the working directory,
    // where the workbook and the Result folder are looked for.
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;

    if (GetOpenFileNameW(&dialog)) return {std::filesystem::path(std::wstring(chosen.data())), 0};
    return {std::nullopt, CommDlgExtendedError()};
}

class WindowsFileDialog final : public FileDialog {
public:
    WindowsFileDialog(std::istream& input, std::ostream& prompt, ShowSystemDialog showDialog,
                      QuestionSubjects subjects)
        : console_(input, prompt, std::move(subjects)), prompt_(prompt), showDialog_(std::move(showDialog)) {}

    std::optional<std::filesystem::path> chooseFile(std::string_view title) override {
        if (dialogFailed_) return console_.chooseFile(title);
        SystemDialogOutcome outcome = showDialog_(title);
        if (outcome.error == 0) return std::move(outcome.chosen);
        // Remembered, so a dialog that cannot be shown is not tried again for the picture.
        dialogFailed_ = true;
        prompt_ << "The file dialog could not be shown: common dialog error " << commonDialogErrorText(outcome.error)
                << "; answer on the console instead." << std::endl;
        return console_.chooseFile(title);
    }

private:
    ConsoleFileDialog console_;
    std::ostream& prompt_;
    ShowSystemDialog showDialog_;
    bool dialogFailed_ = false;
};

bool inputIsConsole() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

// A console's input read as UTF-16 (ReadConsoleW) and handed on as UTF-8:
// reading its bytes instead loses the characters outside ASCII on many
// Windows versions, whatever the console's code page.
class ConsoleUtf8Input final : public std::streambuf {
protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        wchar_t wide[4096];
        DWORD got = 0;
        if (!ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), wide, 4096, &got, nullptr) || got == 0) {
            return traits_type::eof();
        }
        // Ctrl+Z at the start of a line ends a console's input.
        if (wide[0] == L'\x1a') return traits_type::eof();
        buffer_ = utf8FromWide(std::wstring_view(wide, got));
        setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string buffer_;
};

// The system dialog for a program at a console; its console form, used once
// the dialog cannot be shown, reads the console through ConsoleUtf8Input.
class ConsoleProgramFileDialog final : public FileDialog {
public:
    ConsoleProgramFileDialog(std::ostream& prompt, QuestionSubjects subjects)
        : dialog_(makeWindowsFileDialog(input_, prompt, showOpenFileDialog, std::move(subjects))) {}

    std::optional<std::filesystem::path> chooseFile(std::string_view title) override {
        return dialog_->chooseFile(title);
    }

private:
    ConsoleUtf8Input buffer_;
    std::istream input_{&buffer_};
    std::unique_ptr<FileDialog> dialog_;
};

} // namespace

std::string commonDialogErrorText(unsigned long error) {
    struct Known {
        unsigned long code;
        const char* name;
    };
    static constexpr Known known[] = {
        {CDERR_DIALOGFAILURE, "CDERR_DIALOGFAILURE"},   {CDERR_STRUCTSIZE, "CDERR_STRUCTSIZE"},
        {CDERR_INITIALIZATION, "CDERR_INITIALIZATION"}, {CDERR_NOTEMPLATE, "CDERR_NOTEMPLATE"},
        {CDERR_NOHINSTANCE, "CDERR_NOHINSTANCE"},       {CDERR_LOADSTRFAILURE, "CDERR_LOADSTRFAILURE"},
        {CDERR_FINDRESFAILURE, "CDERR_FINDRESFAILURE"}, {CDERR_LOADRESFAILURE, "CDERR_LOADRESFAILURE"},
        {CDERR_LOCKRESFAILURE, "CDERR_LOCKRESFAILURE"}, {CDERR_MEMALLOCFAILURE, "CDERR_MEMALLOCFAILURE"},
        {CDERR_MEMLOCKFAILURE, "CDERR_MEMLOCKFAILURE"}, {CDERR_NOHOOK, "CDERR_NOHOOK"},
        {CDERR_REGISTERMSGFAIL, "CDERR_REGISTERMSGFAIL"}, {FNERR_SUBCLASSFAILURE, "FNERR_SUBCLASSFAILURE"},
        {FNERR_INVALIDFILENAME, "FNERR_INVALIDFILENAME"}, {FNERR_BUFFERTOOSMALL, "FNERR_BUFFERTOOSMALL"},
    };
    char code[16];
    std::snprintf(code, sizeof code, "0x%04lX", error);
    for (const Known& entry : known) {
        if (entry.code == error) return std::string(code) + " (" + entry.name + ")";
    }
    return code;
}

std::unique_ptr<FileDialog> makeWindowsFileDialog(std::istream& input, std::ostream& prompt,
                                                  ShowSystemDialog showDialog, QuestionSubjects subjects) {
    return std::make_unique<WindowsFileDialog>(input, prompt, std::move(showDialog), std::move(subjects));
}

std::unique_ptr<FileDialog> makeSystemFileDialog(std::istream& input, std::ostream& prompt,
                                                 QuestionSubjects subjects) {
    // Read as bytes, the redirected answers are UTF-8 (or UTF-16 with its mark)
    // whatever the console's code page. In binary mode, so that the C runtime
    // neither ends the input at a 0x1A byte (which UTF-16 text such as "Ě"
    // holds) nor changes its line ends.
    if (!inputIsConsole()) {
        _setmode(_fileno(stdin), _O_BINARY);
        return std::make_unique<ConsoleFileDialog>(input, prompt, std::move(subjects));
    }
    // At a console, input (standard input's bytes) is read as UTF-16 instead.
    return std::make_unique<ConsoleProgramFileDialog>(prompt, std::move(subjects));
}

} // namespace paperloom::system
