// SystemFileSystem's renames on POSIX systems: rename(2), which replaces an
// existing target.

#include "platform/system/FileSystem.h"

#include "platform/util/Failure.h"
#include "platform/system/FileSystemMessages.h"

#include <cerrno>
#include <cstdio>

namespace paperloom::system {

void SystemFileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to) const {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        // Taken before the message is built, since the path conversions and allocations there may
        // overwrite errno.
        const std::string reason = systemErrorText(errno);
        throw Failure(renameFailureMessage(from, to, reason));
    }
}

void SystemFileSystem::renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) const {
    // This calls the member above, not the C function, so a failed replacement throws the same
    // Failure naming both paths.
    rename(from, to);
}

} // namespace paperloom::system
