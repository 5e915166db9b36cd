#pragma once

// Failure texts shared by each system's half of SystemFileSystem, and the
// errors a POSIX file system refuses a name with.

#include <cerrno>
#include <filesystem>
#include <string>

namespace paperloom::system {

std::string renameFailureMessage(const std::filesystem::path& from, const std::filesystem::path& to,
                                 const std::string& reason);

// Listing a folder, making one, and looking for an entry; reason is the
// system's own text.
std::string listFailureMessage(const std::filesystem::path& directory, const std::string& reason);
std::string folderTakenMessage(const std::filesystem::path& directory);
std::string makeFolderFailureMessage(const std::filesystem::path& directory, const std::string& reason);
std::string lookupFailureMessage(const std::filesystem::path& path, const std::string& reason);

// Whether a POSIX error (an errno value) refuses the name itself, a NameRefused:
// the folder missing or the name invalid (ENOENT, EINVAL), which is what FAT
// and exFAT drives answer for a character they do not allow.
inline bool refusesName(int error) { return error == ENOENT || error == EINVAL; }

} // namespace paperloom::system
