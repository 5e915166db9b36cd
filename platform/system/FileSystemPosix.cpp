// SystemFileSystem's renames on POSIX systems: rename(2), which replaces an
// existing target. A target refused as invalid or in a missing folder
// (EINVAL, ENOENT) is a NameRefused.

#include "platform/system/FileSystem.h"

#include "platform/util/Failure.h"
#include "platform/system/FileSystemMessages.h"

#include <cerrno>
#include <cstdio>

namespace paperloom::system {

void SystemFileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to) const {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        const std::string message = renameFailureMessage(from, to, systemErrorText(error));
        if (refusesName(error)) throw NameRefused(message, to);
        throw Failure(message);
    }
}

void SystemFileSystem::renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) const {
    // This calls the member above, not the C function, so a failed replacement throws the same
    // Failure naming both paths.
    rename(from, to);
}

} // namespace paperloom::system
