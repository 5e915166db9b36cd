// The console form of the file dialog, used wherever no graphical dialog can
// be shown: the title is the prompt, one line of input is the answer.

#include "platform/system/FileDialog.h"

#include "platform/system/Utf8Path.h"

#include <istream>
#include <ostream>
#include <string>

namespace paperloom::system {

ConsoleFileDialog::ConsoleFileDialog(std::istream& input, std::ostream& prompt)
    : input_(input), prompt_(prompt) {}

std::optional<std::filesystem::path> ConsoleFileDialog::chooseFile(std::string_view title) {
    prompt_ << title << ' ' << std::flush;
    std::string line;
    if (!std::getline(input_, line)) return std::nullopt;
    // A line typed on Windows, or piped from a file written there, ends in "\r\n".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) return std::nullopt;
    return std::filesystem::absolute(pathFromUtf8(line));
}

} // namespace paperloom::system
