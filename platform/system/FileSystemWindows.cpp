// SystemFileSystem's renames on Windows: MoveFileW, which refuses an existing
// target, and MoveFileExW with MOVEFILE_REPLACE_EXISTING, which replaces it.

#include "platform/system/FileSystem.h"

#include "platform/util/Failure.h"
#include "platform/system/ExtendedLengthPath.h"
#include "platform/system/FileSystemMessages.h"
#include "platform/system/WindowsText.h"

#include <windows.h>

namespace paperloom::system {

// An existing target makes the move fail and ends in the Failure below. No refusal here becomes a
// NameRefused, unlike in the POSIX half.
void SystemFileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to) const {
    if (!MoveFileW(extendedLengthPath(from).c_str(), extendedLengthPath(to).c_str())) {
        // Fetched before the message is built, since later calls may overwrite the thread's last
        // error.
        const std::string reason = windowsErrorMessage(GetLastError());
        throw Failure(renameFailureMessage(from, to, reason));
    }
}

void SystemFileSystem::renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) const {
    // MOVEFILE_COPY_ALLOWED is not passed, so a move to another volume fails instead of becoming a
    // copy and delete.
    if (!MoveFileExW(extendedLengthPath(from).c_str(), extendedLengthPath(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const std::string reason = windowsErrorMessage(GetLastError());
        throw Failure(renameFailureMessage(from, to, reason));
    }
}

} // namespace paperloom::system
