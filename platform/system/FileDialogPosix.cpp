// makeSystemFileDialog on Linux and other POSIX desktops: zenity, else
// kdialog, where a display is set and the program is on PATH; otherwise, or
// when the graphical dialog cannot start, the console form.

#include "platform/system/FileDialog.h"

#include "platform/system/Process.h"
#include "platform/system/Utf8Path.h"

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace paperloom::system {

namespace {

bool displayIsSet() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

// The argument vector of the first dialog program found, or nothing.
std::vector<std::string> graphicalDialogCommand(std::string_view title) {
    const std::string workingDirectory = utf8Path(std::filesystem::current_path());
    if (auto zenity = findOnPath("zenity")) {
        return {utf8Path(*zenity), "--file-selection", "--title=" + std::string(title),
                "--filename=" + workingDirectory + "/", "--file-filter=All files | *"};
    }
    if (auto kdialog = findOnPath("kdialog")) {
        return {utf8Path(*kdialog), "--title", std::string(title), "--getopenfilename",
                workingDirectory, "All files (*)"};
    }
    return {};
}

std::string oneLine(std::string text) {
    for (char& character : text) {
        if (character == '\n' || character == '\r') character = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

class DesktopFileDialog final : public FileDialog {
public:
    DesktopFileDialog(std::istream& input, std::ostream& prompt) : console_(input, prompt), prompt_(prompt) {}

    std::optional<std::filesystem::path> chooseFile(std::string_view title) override {
        if (graphicalFailed_ || !displayIsSet()) return console_.chooseFile(title);
        const std::vector<std::string> command = graphicalDialogCommand(title);
        if (command.empty()) return console_.chooseFile(title);

        const ProcessResult result = runAndCapture(command);
        if (result.started && result.exitStatus == 0) {
            std::string chosen = result.output;
            while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
            if (chosen.empty()) return std::nullopt;
            return std::filesystem::absolute(pathFromUtf8(chosen));
        }
        if (result.started && result.exitStatus == 1) return std::nullopt;

        // Remembered, so a broken dialog program is not retried for the picture.
        graphicalFailed_ = true;
        std::string reason = result.started ? result.statusDescription : "it could not be started";
        if (const std::string detail = oneLine(result.errorOutput); !detail.empty()) reason += ": " + detail;
        prompt_ << "The file dialog " << command.front() << " failed (" << reason
                << "); answer on the console instead." << std::endl;
        return console_.chooseFile(title);
    }

private:
    ConsoleFileDialog console_;
    std::ostream& prompt_;
    bool graphicalFailed_ = false;
};

} // namespace

std::unique_ptr<FileDialog> makeSystemFileDialog(std::istream& input, std::ostream& prompt) {
    return std::make_unique<DesktopFileDialog>(input, prompt);
}

} // namespace paperloom::system
