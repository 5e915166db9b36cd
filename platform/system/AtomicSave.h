#pragma once

// Saving a file so that its name shows either nothing or the whole file, and
// never replacing a file that is already there.

#include "platform/system/FileSystem.h"

#include <filesystem>
#include <string_view>

namespace paperloom::system {

// Writes bytes to path through fileSystem. The bytes go into a temporary of
// a short, fixed-length name (from fileSystem.temporaryNames()) in the same
// folder, which then takes the name path: by a rename that refuses an
// existing target, else by a hard link, else (file systems with neither,
// such as exFAT and FAT) by a rename once a look has found the name free.
// That last way is safe only in a folder no other program writes to: path's
// folder must be one this run made for itself. path shows either nothing or
// the whole file, even when the program is killed. A taken name fails saying
// path "already exists" and leaves that file as it is. On every failure, and
// on an interrupt (InterruptCleanup.h), the temporary is removed. Failures
// name path; NameTooLong is thrown only when the file system refuses path's
// own name as too long.
void saveNewFile(const FileSystem& fileSystem, const std::filesystem::path& path, std::string_view bytes);

} // namespace paperloom::system
