#pragma once

// The two file operations that make saving atomic without ever replacing an
// existing file: creating a file under a name that must be free, and renaming
// a finished file onto a name that must be free. Each system's code lives in
// its own file (POSIX, Windows).
//
// Failures throw paperloom::Failure carrying the path and the system's message.

#include <filesystem>
#include <string_view>

namespace paperloom::system {

// Creates path, which must not exist, and writes bytes into it. Returns false,
// touching nothing, when an entry of that name already exists. On any other
// failure removes what it created and throws.
bool writeNewFile(const std::filesystem::path& path, std::string_view bytes);

// Renames from to to, failing with a message saying that to "already exists"
// when it does, instead of replacing it as a plain POSIX rename would.
void renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace paperloom::system
