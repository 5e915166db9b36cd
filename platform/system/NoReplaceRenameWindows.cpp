// The Windows operations a save is made of that never replace an existing
// file: creating a file under a free name (CREATE_NEW), moving onto a free
// name (MoveFileExW without MOVEFILE_REPLACE_EXISTING) and hard-linking onto
// a free name (CreateHardLinkW).

#include "platform/system/FileSystem.h"

#include "platform/util/Failure.h"
#include "platform/system/ExtendedLengthPath.h"
#include "platform/system/WindowsHandle.h"
#include "platform/system/WindowsText.h"
#include "platform/util/Utf8Path.h"

#include <windows.h>

#include <string>

namespace paperloom::system {

namespace {

// Takes the error as an argument because callers must fetch it first: building the texts could
// change the thread's last error.
[[noreturn]] void throwRefused(DWORD error, const std::string& what, const std::filesystem::path& path,
                               const std::string& advice) {
    std::string message = "cannot " + what + " (" + windowsErrorMessage(error) + ")";
    // adviceFor has the last word on the advice; when it gives an empty text, the message ends
    // after the system's reason.
    if (const std::string said = adviceFor(error, advice); !said.empty()) message += "; " + said;
    // Tested before the general Failure so that a caller can tell a name that is too long from
    // other refusals.
    if (nameTooLong(error, path)) throw NameTooLong(message, path);
    throw Failure(message);
}

} // namespace

bool SystemFileSystem::writeNewFile(const std::filesystem::path& path, std::string_view bytes) const {
    // FILE_SHARE_DELETE lets the console's interrupt handler remove the file
    // while it is being written (InterruptCleanupWindows.cpp).
    const std::wstring longPath = extendedLengthPath(path);
    // CREATE_NEW checks for the name and creates the file in one step, so no other program can
    // take the name in between.
    HandleCloser file(CreateFileW(longPath.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (nameTaken(error)) return false;
        throwRefused(error, "create " + inQuotes(utf8Path(path)), path, "check that the folder exists and is writable");
    }
    // Empty bytes skip the loop and leave an empty file.
    while (!bytes.empty()) {
        // WriteFile counts in a 32-bit DWORD, so large data goes in pieces of at most 1 GiB: 2.5
        // GiB takes writes of 1, 1 and 0.5 GiB.
        const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file.handle, bytes.data(), chunk, &written, nullptr)) {
            // Saved first, because closing and deleting may replace the last error.
            const DWORD error = GetLastError();
            CloseHandle(file.handle);
            // throwRefused unwinds through file, which must not still hold the handle closed
            // above.
            file.handle = INVALID_HANDLE_VALUE;
            DeleteFileW(longPath.c_str());
            throwRefused(error, "write " + inQuotes(utf8Path(path)), path,
                         "check the free space and the permissions of the folder");
        }
        // Advances by what was really written, which the next round continues from.
        bytes.remove_prefix(written);
    }
    return true;
}

// Either moves the file, reports the name as taken, or throws; it does not answer unsupported, as
// the POSIX version can.
NoReplaceOutcome SystemFileSystem::renameNoReplace(const std::filesystem::path& from,
                                                   const std::filesystem::path& to) const {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when to exists.
    if (MoveFileExW(extendedLengthPath(from).c_str(), extendedLengthPath(to).c_str(), 0)) return NoReplaceOutcome::done;
    const DWORD error = GetLastError();
    if (nameTaken(error)) return NoReplaceOutcome::taken;
    throwRefused(error, "rename " + inQuotes(utf8Path(from)) + " to " + inQuotes(utf8Path(to)), to, "");
}

NoReplaceOutcome SystemFileSystem::linkNoReplace(const std::filesystem::path& from,
                                                 const std::filesystem::path& to) const {
    // CreateHardLinkW takes the new name first, the reverse of this method's parameters.
    if (CreateHardLinkW(extendedLengthPath(to).c_str(), extendedLengthPath(from).c_str(), nullptr))
        return NoReplaceOutcome::done;
    const DWORD error = GetLastError();
    if (nameTaken(error)) return NoReplaceOutcome::taken;
    // The file system has no hard links: returned rather than thrown, so the caller can choose
    // another way.
    if (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED) return NoReplaceOutcome::unsupported;
    throwRefused(error, "link " + inQuotes(utf8Path(from)) + " to " + inQuotes(utf8Path(to)), to, "");
}

} // namespace paperloom::system
