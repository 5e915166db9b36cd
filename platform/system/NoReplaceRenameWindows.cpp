#include "platform/system/NoReplaceRename.h"

#include "platform/Failure.h"
#include "platform/system/Utf8Path.h"

#include <windows.h>

#include <string>
#include <system_error>

namespace paperloom::system {

namespace {

std::string systemMessage(DWORD error) {
    return std::error_code(static_cast<int>(error), std::system_category()).message();
}

std::string inQuotes(const std::filesystem::path& path) {
    std::string quoted = "'";
    quoted += utf8Path(path);
    quoted += '\'';
    return quoted;
}

struct HandleCloser {
    explicit HandleCloser(HANDLE h) : handle(h) {}
    HandleCloser(const HandleCloser&) = delete;
    HandleCloser& operator=(const HandleCloser&) = delete;
    ~HandleCloser() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    HANDLE handle;
};

} // namespace

bool writeNewFile(const std::filesystem::path& path, std::string_view bytes) {
    HandleCloser file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return false;
        throw Failure("cannot create " + inQuotes(path) + " (" + systemMessage(error) +
                      "); check that the folder exists and is writable");
    }
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file.handle, bytes.data(), chunk, &written, nullptr)) {
            const DWORD error = GetLastError();
            CloseHandle(file.handle);
            file.handle = INVALID_HANDLE_VALUE;
            DeleteFileW(path.c_str());
            throw Failure("cannot write " + inQuotes(path) + " (" + systemMessage(error) +
                          "); check the free space and the permissions of the folder");
        }
        bytes.remove_prefix(written);
    }
    return true;
}

void renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when to exists.
    if (MoveFileExW(from.c_str(), to.c_str(), 0)) return;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        throw Failure("cannot save " + inQuotes(to) +
                      ": a file of that name already exists; it was left as it is, move it away and try again");
    throw Failure("cannot rename " + inQuotes(from) + " to " + inQuotes(to) + " (" + systemMessage(error) + ")");
}

} // namespace paperloom::system
