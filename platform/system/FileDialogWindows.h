#pragma once

// The Windows file dialog's parts, apart so tests can stand in for the
// system's dialog: what one showing of it gave, and the dialog over any
// function that shows it.

#include "platform/system/FileDialog.h"

#include <functional>
#include <string>

namespace paperloom::system {

// A chosen path; nothing and error 0 for a cancel; or CommDlgExtendedError's code.
struct SystemDialogOutcome {
    std::optional<std::filesystem::path> chosen;
    unsigned long error = 0;
};

using ShowSystemDialog = std::function<SystemDialogOutcome(std::string_view title)>;

// Asks through showDialog. A dialog that fails is not a cancel: the prompt
// stream says once that it could not be shown, naming the error, and this and
// every later question of the run are asked through the console form.
std::unique_ptr<FileDialog> makeWindowsFileDialog(std::istream& input, std::ostream& prompt,
                                                  ShowSystemDialog showDialog, QuestionSubjects subjects = {});

// "0x0002 (CDERR_INITIALIZATION)" for a common dialog error code.
std::string commonDialogErrorText(unsigned long error);

} // namespace paperloom::system
