#pragma once

// The modal file-open dialog: a title, single selection, starting in the
// working directory, one filter "All files". Returns a full path, or nothing
// when the user cancels.

#include "platform/system/ConsoleAnswers.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace paperloom::system {

class FileDialog {
public:
    virtual ~FileDialog() = default;
    virtual std::optional<std::filesystem::path> chooseFile(std::string_view title) = 0;
};

// What each question asks for, by its title ("Choose your file" -> "the
// template"), for a message about its answer; a title not listed is named by
// itself alone.
using QuestionSubjects = std::map<std::string, std::string, std::less<>>;

// The console form: the title as a prompt line on the error stream, one line
// read from the input stream (UTF-8, or UTF-16 with its byte-order mark: see
// ConsoleAnswers.h); a relative path is made full against the working
// directory (workingFolderFor); an empty line or end of input is a cancel. A
// line that names no file as typed is read as a terminal gives a dropped
// path: without trailing spaces and surrounding quotes, and "~/" as the home
// folder (POSIX). A line that is not valid text in its encoding is refused,
// naming what the question asks for (from subjects), its title, the line and
// what to do.
class ConsoleFileDialog final : public FileDialog {
public:
    ConsoleFileDialog(std::istream& input, std::ostream& prompt, QuestionSubjects subjects = {});
    std::optional<std::filesystem::path> chooseFile(std::string_view title) override;

private:
    ConsoleAnswers answers_;
    std::ostream& prompt_;
    QuestionSubjects subjects_;
};

// The working directory, for a dialog to start in, and an answer made full
// against it; both throw Failure, naming the dialog by its title, when that
// folder no longer exists (it was removed while the program ran).
std::filesystem::path workingFolderFor(std::string_view title);
std::filesystem::path fullPathOfAnswer(const std::filesystem::path& answer, std::string_view title);

// The best dialog this machine can show: the system's own on Windows; on other
// desktops zenity or kdialog where a display is set, else the console form.
// A graphical dialog that cannot be shown is reported once on the prompt
// stream, and the console form answers from then on.
std::unique_ptr<FileDialog> makeSystemFileDialog(std::istream& input, std::ostream& prompt,
                                                 QuestionSubjects subjects = {});

} // namespace paperloom::system
