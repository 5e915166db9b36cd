/*
 * Opens a path for reading, refuses whatever is not a disk file, and hands out its bytes in order
 * from the start. The constructor does the checking and fills in the handle and the size, so an
 * object that exists holds an open file. readUpTo then moves the handle's own file position
 * forward, each call going on where the last one stopped, and the destructor closes the handle.
 * Failures are thrown with the caller's description of the file.
 */
#include "platform/system/RegularFile.h"

#include "platform/util/Failure.h"
#include "platform/system/ExtendedLengthPath.h"
#include "platform/system/WindowsText.h"

#include <windows.h>

namespace paperloom::system {

RegularFile::RegularFile(const std::filesystem::path& path, std::string description, std::string expected)
    : description_(std::move(description)) {
    // FILE_FLAG_BACKUP_SEMANTICS opens a folder too, so that it can be named
    // as such instead of failing with "access denied".
    handle_ = CreateFileW(extendedLengthPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
        // Taken at once, since a later system call may overwrite the thread's last error.
        const DWORD error = GetLastError();
        throw Failure("cannot open " + description_ + " (" + windowsErrorMessage(error) + "); " +
                      adviceFor(error, "check that the file exists and is readable"));
    }
    // A constructor that throws never reaches the destructor, so the handle has to be closed here.
    const auto refuse = [&](const char* kind) {
        CloseHandle(handle_);
        throw Failure(description_ + " is " + kind + "; expected " + expected);
    };
    if (GetFileType(handle_) != FILE_TYPE_DISK) refuse("a device or a pipe");
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle_, &information)) {
        const DWORD error = GetLastError();
        CloseHandle(handle_);
        throw Failure("cannot read " + description_ + " (" + windowsErrorMessage(error) + ")");
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) refuse("a folder");
    // The size comes in two 32-bit halves: high 1 and low 5 give 4294967301.
    size_ = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
}

RegularFile::~RegularFile() { CloseHandle(handle_); }

std::size_t RegularFile::readUpTo(char* bytes, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
        const std::size_t left = count - got;
        // ReadFile counts in 32 bits, so a request for 2.5 GiB goes out as 1, 1 and 0.5 GiB.
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD read = 0;
        if (!ReadFile(handle_, bytes + got, chunk, &read, nullptr)) {
            // A lock on part of the file (Excel takes one) refuses the read, not the open.
            const DWORD error = GetLastError();
            throw Failure("cannot read " + description_ + " (" + windowsErrorMessage(error) + "); " +
                          adviceFor(error, "check that the file is readable"));
        }
        // A successful read of no bytes is the end of the file, so the result may be less than
        // count.
        if (read == 0) break;
        got += read;
    }
    return got;
}

} // namespace paperloom::system
