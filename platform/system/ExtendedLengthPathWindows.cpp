// The \\?\ form of a path from the process's working directories: the
// current one from GetCurrentDirectoryW, a drive's own from GetFullPathNameW
// of the bare drive ("D:").

#include "platform/system/ExtendedLengthPath.h"

#include "platform/util/Failure.h"
#include "platform/system/WindowsText.h"

#include <windows.h>

namespace paperloom::system {

namespace {

// What a call that fills a buffer of a given size, and answers the size it
// needs when the buffer is too small, puts into the buffer.
template <typename Call>
std::wstring filledBuffer(Call call, const char* what) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = call(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) {
            throw Failure(std::string("cannot tell ") + what + " (" + windowsErrorMessage(GetLastError()) + ")");
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length);
    }
}

std::wstring currentDirectory() {
    return filledBuffer([](DWORD size, wchar_t* buffer) { return GetCurrentDirectoryW(size, buffer); },
                        "the working directory");
}

std::wstring driveDirectory(wchar_t drive) {
    const wchar_t bare[] = {drive, L':', L'\0'};
    return filledBuffer(
        [&](DWORD size, wchar_t* buffer) { return GetFullPathNameW(bare, size, buffer, nullptr); },
        "the working directory of a drive");
}

} // namespace

std::wstring extendedLengthPath(const std::filesystem::path& path) {
    return extendedLengthPath(path.native(), WorkingDirectories{currentDirectory, driveDirectory});
}

} // namespace paperloom::system
