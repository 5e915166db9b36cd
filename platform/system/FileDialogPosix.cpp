// makeSystemFileDialog on Linux and other POSIX desktops: zenity, else
// kdialog, where a display is set and the program is on PATH; otherwise, or
// when the graphical dialog cannot be shown, the console form.

#include "platform/system/FileDialog.h"

#include "platform/system/Process.h"
#include "platform/util/Failure.h"
#include "platform/util/Utf8Path.h"

#include <array>
#include <cstdlib>
#include <ostream>
#include <string>
#include <system_error>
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

// zenity's file chooser puts the selection on the first file of the folder
// it starts in, so Enter would pick it (often the information workbook).
// Started on a name that is not in the folder, it opens the folder with
// nothing selected, and Enter picks nothing until the user chooses.
std::string nameNotIn(const std::string& folder) {
    std::string name = ".nothing-chosen-yet";
    for (int attempt = 2;; ++attempt) {
        std::error_code ignored;
        if (!std::filesystem::exists(pathFromUtf8(folder + "/" + name), ignored)) return name;
        name = ".nothing-chosen-yet-" + std::to_string(attempt);
    }
}

// The argument vector of the first dialog program found, or nothing.
std::vector<std::string> graphicalDialogCommand(std::string_view title) {
    const std::string workingDirectory = utf8Path(workingFolderFor(title));
    if (auto zenity = findOnPath("zenity")) {
        return {utf8Path(*zenity), "--file-selection", "--title=" + std::string(title),
                "--filename=" + workingDirectory + "/" + nameNotIn(workingDirectory),
                "--file-filter=All files | *"};
    }
    // kdialog opens the folder given with nothing selected.
    if (auto kdialog = findOnPath("kdialog")) {
        return {utf8Path(*kdialog), "--title", std::string(title), "--getopenfilename",
                workingDirectory, "All files (*)"};
    }
    return {};
}

// What GTK (zenity) and Qt (kdialog) write when they cannot reach the display.
// zenity then ends with status 1, the same as for Cancel, so this text is what
// tells the two apart.
constexpr std::array<std::string_view, 2> displayFailures = {"cannot open display", "could not connect to display"};

// The line of errorOutput, from the phrase on, that says the display could not be reached.
std::optional<std::string> displayFailure(const std::string& errorOutput) {
    for (std::string_view phrase : displayFailures) {
        const std::size_t at = errorOutput.find(phrase);
        if (at == std::string::npos) continue;
        return errorOutput.substr(at, errorOutput.find_first_of("\r\n", at) - at);
    }
    return std::nullopt;
}

// The last non-empty line of errorOutput: the one that usually says why.
std::string lastLine(const std::string& errorOutput) {
    const std::size_t last = errorOutput.find_last_not_of("\r\n \t");
    if (last == std::string::npos) return {};
    const std::size_t newline = errorOutput.find_last_of("\r\n", last);
    const std::size_t begin = newline == std::string::npos ? 0 : newline + 1;
    return errorOutput.substr(begin, last + 1 - begin);
}

// Why the dialog could not be shown, or nothing when the result is an answer or a cancel.
std::optional<std::string> whyNotShown(const std::string& program, const ProcessResult& result) {
    if (!result.started) {
        std::string description = result.statusDescription; // "it could not be started: ..."
        if (description.starts_with("it ")) description.erase(0, 3);
        return program + " " + description;
    }
    if (result.exitStatus == 0) return std::nullopt;
    const std::optional<std::string> display = displayFailure(result.errorOutput);
    if (result.exitStatus == 1 && !display) return std::nullopt;
    // "exit status 5", "ended by signal 6", or that the end could not be observed.
    std::string reason = program;
    if (result.statusDescription.starts_with("exit status")) {
        reason += " ended with " + result.statusDescription;
    } else if (result.statusDescription.starts_with("ended")) {
        reason += " " + result.statusDescription;
    } else {
        reason += ": " + result.statusDescription;
    }
    if (const std::string detail = display ? *display : lastLine(result.errorOutput); !detail.empty())
        reason += " and said \"" + detail + "\"";
    return reason;
}

class DesktopFileDialog final : public FileDialog {
public:
    DesktopFileDialog(std::istream& input, std::ostream& prompt, QuestionSubjects subjects)
        : console_(input, prompt, std::move(subjects)), prompt_(prompt) {}

    std::optional<std::filesystem::path> chooseFile(std::string_view title) override {
        if (graphicalFailed_ || !displayIsSet()) return console_.chooseFile(title);
        const std::vector<std::string> command = graphicalDialogCommand(title);
        if (command.empty()) return console_.chooseFile(title);

        const ProcessResult result = runAndCapture(command);
        const std::string program = std::filesystem::path(command.front()).filename().string();
        if (const std::optional<std::string> reason = whyNotShown(program, result)) {
            // Remembered, so the dialog is not tried, nor reported, again for the picture.
            graphicalFailed_ = true;
            prompt_ << "The file dialog could not be shown: " << *reason << ". Answer on the console instead."
                    << std::endl;
            return console_.chooseFile(title);
        }
        if (result.exitStatus != 0) return std::nullopt;
        std::string chosen = result.output;
        while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
        if (chosen.empty()) return std::nullopt;
        return fullPathOfAnswer(pathFromUtf8(chosen), title);
    }

private:
    ConsoleFileDialog console_;
    std::ostream& prompt_;
    bool graphicalFailed_ = false;
};

} // namespace

std::unique_ptr<FileDialog> makeSystemFileDialog(std::istream& input, std::ostream& prompt,
                                                 QuestionSubjects subjects) {
    return std::make_unique<DesktopFileDialog>(input, prompt, std::move(subjects));
}

} // namespace paperloom::system
