// The console form of the file dialog, used wherever no graphical dialog can
// be shown: the title is the prompt, one line of input is the answer. And
// the working folder every dialog starts in and reads a relative answer against.

#include "platform/system/FileDialog.h"

#include "platform/util/Failure.h"
#include "platform/util/Utf8Path.h"

#include <cstdlib>
#include <istream>
#include <ostream>
#include <string>
#include <system_error>

namespace paperloom::system {

namespace {

bool namesAnEntry(const std::string& text) {
    std::error_code ignored;
    return std::filesystem::exists(pathFromUtf8(text), ignored);
}

// What a path typed or dropped into a terminal means when the text itself
// names nothing: trailing spaces dropped, one pair of surrounding quotes
// ('...' or "...") taken off, and on POSIX systems a leading "~/" read as
// the home folder.
std::string cleanedAnswer(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') && text.back() == text.front()) {
        text = text.substr(1, text.size() - 2);
    }
#ifndef _WIN32
    if (text.starts_with("~/")) {
        const char* home = std::getenv("HOME");
        if (home != nullptr && *home != '\0') {
            std::string folder = home;
            while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
            text = folder + text.substr(1);
        }
    }
#endif
    return text;
}

[[noreturn]] void refuseWithoutWorkingFolder(std::string_view title) {
    throw Failure("the working folder, where Paperloom was started, no longer exists (it was removed while "
                  "Paperloom ran), so the file dialog \"" + std::string(title) + "\" cannot work from it and the "
                  "documents have nowhere to go. Run Paperloom again from the folder that holds Result and the "
                  "information workbook.");
}

} // namespace

std::filesystem::path workingFolderFor(std::string_view title) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    if (error) refuseWithoutWorkingFolder(title);
    return folder;
}

std::filesystem::path fullPathOfAnswer(const std::filesystem::path& answer, std::string_view title) {
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(answer, error);
    if (error) refuseWithoutWorkingFolder(title);
    return full;
}

ConsoleFileDialog::ConsoleFileDialog(std::istream& input, std::ostream& prompt, QuestionSubjects subjects)
    : answers_(input), prompt_(prompt), subjects_(std::move(subjects)) {}

std::optional<std::filesystem::path> ConsoleFileDialog::chooseFile(std::string_view title) {
    // The prompt ends its line, so the answer, and any message after it, start on a line of their own.
    prompt_ << title << std::endl;
    std::optional<std::string> answer;
    try {
        answer = answers_.next();
    } catch (const AnswerNotText& fault) {
        const auto subject = subjects_.find(title);
        const std::string where = "\"" + std::string(title) + "\", line " + std::to_string(answers_.linesRead()) +
                                  " of the input";
        const std::string which = subject == subjects_.end() ? "the answer (" + where + ")"
                                                             : "the answer for " + subject->second + " (" + where + ")";
        throw Failure(which + " is not valid " + fault.encoding() + " text: " + fault.what() +
                      ". Save the answers as UTF-8 (in Notepad: File, Save as, Encoding UTF-8) and run again.");
    }
    if (!answer || answer->empty()) return std::nullopt;
    std::string line = std::move(*answer);
    // The text as typed wins, so a real name with quotes or trailing spaces still works.
    if (!namesAnEntry(line)) line = cleanedAnswer(std::move(line));
    if (line.empty()) return std::nullopt;
    return fullPathOfAnswer(pathFromUtf8(line), title);
}

} // namespace paperloom::system
