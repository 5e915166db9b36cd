// SystemFileSystem's entries on POSIX systems, through std::filesystem:
// listing, making a folder, looking for an entry, reading a link, comparing
// two names and removing a file.

#include "platform/system/FileSystem.h"

#include "platform/util/Failure.h"
#include "platform/system/FileSystemMessages.h"
#include "platform/util/Utf8Path.h"

#include <system_error>

namespace paperloom::system {

std::vector<std::string> SystemFileSystem::listDirectory(const std::filesystem::path& directory) const {
    std::error_code error;
    std::filesystem::directory_iterator entry(directory, error);
    std::vector<std::string> names;
    while (!error && entry != std::filesystem::directory_iterator()) {
        names.push_back(shownPath(entry->path().filename()));
        entry.increment(error);
    }
    if (error) throw Failure(listFailureMessage(directory, error.message()));
    return names;
}

void SystemFileSystem::makeDirectory(const std::filesystem::path& directory) const {
    std::error_code error;
    const bool made = std::filesystem::create_directory(directory, error);
    // An existing directory comes back as false without an error, an existing
    // file as the error "file exists"; both are the same refusal.
    if (!made && (!error || error == std::errc::file_exists)) throw Failure(folderTakenMessage(directory));
    if (error) {
        const std::string message = makeFolderFailureMessage(directory, error.message());
        if (error == std::errc::filename_too_long || nameLength(directory.filename()) > nameLengthLimit)
            throw NameTooLong(message, directory);
        if (refusesName(error.value())) throw NameRefused(message, directory);
        throw Failure(message);
    }
}

namespace {

// What path names, the link itself when followLinks is false; a missing
// entry is no error (its status says not_found), any other failure throws.
std::filesystem::file_status lookedUp(const std::filesystem::path& path, bool followLinks) {
    std::error_code error;
    const std::filesystem::file_status status =
        followLinks ? std::filesystem::status(path, error) : std::filesystem::symlink_status(path, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        const std::string message = lookupFailureMessage(path, error.message());
        if (error == std::errc::filename_too_long) throw NameTooLong(message, path);
        throw Failure(message);
    }
    return status;
}

} // namespace

bool SystemFileSystem::exists(const std::filesystem::path& path) const {
    return std::filesystem::exists(lookedUp(path, false));
}

bool SystemFileSystem::isDirectory(const std::filesystem::path& path) const {
    return std::filesystem::is_directory(lookedUp(path, true));
}

std::optional<std::filesystem::path> SystemFileSystem::linkTarget(const std::filesystem::path& path) const {
    if (!std::filesystem::is_symlink(lookedUp(path, false))) return std::nullopt;
    std::error_code error;
    std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) return std::nullopt;
    return target;
}

bool SystemFileSystem::sameFile(const std::filesystem::path& first, const std::filesystem::path& second) const {
    std::error_code ignored; // a missing file is no file's same
    return std::filesystem::equivalent(first, second, ignored);
}

bool SystemFileSystem::removeFile(const std::filesystem::path& path) const noexcept {
    std::error_code error;
    return std::filesystem::remove(path, error) && !error;
}

} // namespace paperloom::system
