#pragma once

// Failure texts shared by each system's half of SystemFileSystem.

#include <filesystem>
#include <string>

namespace paperloom::system {

std::string renameFailureMessage(const std::filesystem::path& from, const std::filesystem::path& to,
                                 const std::string& reason);

} // namespace paperloom::system
