#pragma once

// The system's own words for a missing file or folder, as the platform layer
// puts them into its messages: errno's text on POSIX systems, the Windows
// error's text on Windows (which names a missing folder on the way and a
// missing file differently).

#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace paperloom::test {

inline std::string missingFileReason() {
#ifdef _WIN32
    return std::system_category().message(ERROR_FILE_NOT_FOUND);
#else
    return std::generic_category().message(ENOENT);
#endif
}

inline std::string missingFolderReason() {
#ifdef _WIN32
    return std::system_category().message(ERROR_PATH_NOT_FOUND);
#else
    return std::generic_category().message(ENOENT);
#endif
}

} // namespace paperloom::test
