// SystemFileSystem::rename on Windows: MoveFileW, which refuses an existing
// target.

#include "platform/system/FileSystem.h"

#include "platform/Failure.h"
#include "platform/system/Utf8Path.h"
#include "platform/system/WindowsText.h"

#include <windows.h>

namespace paperloom::system {

void SystemFileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to) const {
    if (!MoveFileW(from.c_str(), to.c_str())) {
        const std::string reason = windowsErrorMessage(GetLastError());
        throw Failure("cannot rename '" + utf8Path(from) + "' to '" + utf8Path(to) + "': " + reason +
                      "; check that the first exists, that the folder can be written to and that "
                      "nothing of the second name is in the way");
    }
}

} // namespace paperloom::system
