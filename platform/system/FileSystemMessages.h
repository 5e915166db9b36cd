#pragma once

// Failure texts shared by each system's half of SystemFileSystem.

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

} // namespace paperloom::system
