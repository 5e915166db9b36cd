// makeSystemFileDialog on Windows: the system's own file-open dialog, with
// the title and paths passed as UTF-16.

#include "platform/system/FileDialog.h"

#include "platform/Failure.h"
#include "platform/system/WindowsText.h"

#include <windows.h>
#include <commdlg.h>

#include <string>
#include <vector>

namespace paperloom::system {

namespace {

class WindowsFileDialog final : public FileDialog {
public:
    std::optional<std::filesystem::path> chooseFile(std::string_view title) override {
        const std::wstring wideTitle = wideFromUtf8(title);
        const std::wstring startFolder = std::filesystem::current_path().wstring();
        // Long enough for extended-length paths, not just MAX_PATH.
        std::vector<wchar_t> chosen(32768, L'\0');

        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = GetConsoleWindow();
        dialog.lpstrFilter = L"All files\0*.*\0";
        dialog.nFilterIndex = 1;
        dialog.lpstrFile = chosen.data();
        dialog.nMaxFile = static_cast<DWORD>(chosen.size());
        dialog.lpstrInitialDir = startFolder.c_str();
        dialog.lpstrTitle = wideTitle.c_str();
        // NOCHANGEDIR: the dialog would otherwise move the working directory,
        // where the workbook and the Result folder are looked for.
        dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;

        if (GetOpenFileNameW(&dialog)) return std::filesystem::path(std::wstring(chosen.data()));
        const DWORD error = CommDlgExtendedError();
        if (error == 0) return std::nullopt;  // the user cancelled
        throw Failure("the file dialog '" + std::string(title) + "' could not be shown (common dialog error " +
                      std::to_string(error) + ")");
    }
};

} // namespace

std::unique_ptr<FileDialog> makeSystemFileDialog(std::istream&, std::ostream&) {
    return std::make_unique<WindowsFileDialog>();
}

} // namespace paperloom::system
