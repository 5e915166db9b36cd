// SystemFileSystem's entries on Windows, through the Win32 calls themselves
// and the \\?\ form of each path, so that none is held to MAX_PATH: listing
// (FindFirstFileExW), making a folder (CreateDirectoryW), looking for an
// entry (GetFileAttributesExW, and opening it when it is a link to follow),
// comparing two names (the volume and file index of each) and removing a
// file (DeleteFileW).

#include "platform/system/FileSystem.h"

#include "platform/util/Failure.h"
#include "platform/system/ExtendedLengthPath.h"
#include "platform/system/FileSystemMessages.h"
#include "platform/system/WindowsHandle.h"
#include "platform/system/WindowsText.h"

#include <windows.h>

#include <optional>

namespace paperloom::system {

namespace {

bool isMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

[[noreturn]] void throwLookupFailure(DWORD error, const std::filesystem::path& path) {
    const std::string message = lookupFailureMessage(path, windowsErrorMessage(error));
    if (nameTooLong(error, path)) throw NameTooLong(message, path);
    throw Failure(message);
}

// The file path leads to, after following links, opened for nothing but its
// information; an invalid handle when it cannot be opened.
HANDLE openForInformation(const std::filesystem::path& path) {
    return CreateFileW(extendedLengthPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The attributes of the entry path names (the link itself, not its target),
// none when it is missing.
std::optional<DWORD> entryAttributes(const std::filesystem::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(extendedLengthPath(path).c_str(), GetFileExInfoStandard, &data))
        return data.dwFileAttributes;
    const DWORD error = GetLastError();
    if (isMissing(error)) return std::nullopt;
    throwLookupFailure(error, path);
}

} // namespace

std::vector<std::string> SystemFileSystem::listDirectory(const std::filesystem::path& directory) const {
    std::wstring pattern = extendedLengthPath(directory);
    if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    const HandleCloser search(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                               nullptr, FIND_FIRST_EX_LARGE_FETCH),
                              FindClose);
    if (search.handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A drive's empty root holds not even "." and "..".
        if (error == ERROR_FILE_NOT_FOUND) return {};
        throw Failure(listFailureMessage(directory, windowsErrorMessage(error)));
    }
    std::vector<std::string> names;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(utf8FromWide(name));
    } while (FindNextFileW(search.handle, &found));
    const DWORD error = GetLastError();
    if (error != ERROR_NO_MORE_FILES) throw Failure(listFailureMessage(directory, windowsErrorMessage(error)));
    return names;
}

void SystemFileSystem::makeDirectory(const std::filesystem::path& directory) const {
    if (CreateDirectoryW(extendedLengthPath(directory).c_str(), nullptr)) return;
    const DWORD error = GetLastError();
    if (nameTaken(error)) throw Failure(folderTakenMessage(directory));
    const std::string message = makeFolderFailureMessage(directory, windowsErrorMessage(error));
    if (nameTooLong(error, directory)) throw NameTooLong(message, directory);
    if (error == ERROR_INVALID_NAME) throw NameRefused(message, directory);
    throw Failure(message);
}

bool SystemFileSystem::exists(const std::filesystem::path& path) const { return entryAttributes(path).has_value(); }

bool SystemFileSystem::isDirectory(const std::filesystem::path& path) const {
    const std::optional<DWORD> attributes = entryAttributes(path);
    if (!attributes) return false;
    if (!(*attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return (*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A link: what it leads to decides; a link that leads nowhere is no folder.
    HandleCloser target(openForInformation(path));
    BY_HANDLE_FILE_INFORMATION information{};
    if (target.handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (isMissing(error)) return false;
        throwLookupFailure(error, path);
    }
    if (!GetFileInformationByHandle(target.handle, &information)) throwLookupFailure(GetLastError(), path);
    return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<std::filesystem::path> SystemFileSystem::linkTarget(const std::filesystem::path& path) const {
    const std::optional<DWORD> attributes = entryAttributes(path);
    if (!attributes || !(*attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return std::nullopt;
    // Only symbolic links and junctions name a target; read_symlink tells
    // those apart from other reparse points and answers an error for them.
    std::error_code error;
    std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) return std::nullopt;
    return target;
}

bool SystemFileSystem::sameFile(const std::filesystem::path& first, const std::filesystem::path& second) const {
    // A file that cannot be opened (a missing one, say) is no file's same.
    const auto identity = [](const std::filesystem::path& path) -> std::optional<BY_HANDLE_FILE_INFORMATION> {
        HandleCloser file(openForInformation(path));
        BY_HANDLE_FILE_INFORMATION information{};
        if (file.handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file.handle, &information))
            return std::nullopt;
        return information;
    };
    const auto one = identity(first);
    const auto other = identity(second);
    return one && other && one->dwVolumeSerialNumber == other->dwVolumeSerialNumber &&
           one->nFileIndexHigh == other->nFileIndexHigh && one->nFileIndexLow == other->nFileIndexLow;
}

bool SystemFileSystem::removeFile(const std::filesystem::path& path) const noexcept {
    try {
        return DeleteFileW(extendedLengthPath(path).c_str()) != 0;
    } catch (...) {
        return false; // the working directory could not be told: the file stays
    }
}

} // namespace paperloom::system
