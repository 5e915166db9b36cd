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
// such as exFAT and FAT) by reserving path with an empty file made only when
// the name is free and renaming the temporary over that reservation. A taken
// name fails saying path "already exists" and leaves that file as it is. On
// every failure, and on an interrupt (InterruptCleanup.h), the temporary and
// any reservation are removed; an interrupt during the reservation's two
// steps is handled once they are done. Failures name path; NameTooLong is
// thrown only when the file system refuses path's own name as too long.
void saveNewFile(const FileSystem& fileSystem, const std::filesystem::path& path, std::string_view bytes);

} // namespace paperloom::system
