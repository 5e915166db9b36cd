// The portable half of SystemFileSystem: listing, making a directory, testing
// for an entry, comparing two names and removing a file through
// std::filesystem, and reading a file whole through RegularFile. Renaming and the
// operations that must not replace a file are each system's own
// (FileSystem*.cpp, NoReplaceRename*.cpp).

#include "platform/system/FileSystem.h"

#include "platform/util/ByteSize.h"
#include "platform/util/Failure.h"
#include "platform/system/FileSystemMessages.h"
#include "platform/system/RegularFile.h"
#include "platform/util/Utf8Path.h"

#include <system_error>

namespace paperloom::system {

namespace {

std::string quoted(const std::filesystem::path& path) { return inQuotes(shownPath(path)); }

std::filesystem::path parentForMessage(const std::filesystem::path& directory) {
    const std::filesystem::path parent = directory.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

} // namespace

std::string renameFailureMessage(const std::filesystem::path& from, const std::filesystem::path& to,
                                 const std::string& reason) {
    return "cannot rename " + quoted(from) + " to " + quoted(to) + ": " + reason +
           "; check that the first exists, that the folder can be written to and that nothing of "
           "the second name is in the way";
}

std::string fileTooLargeMessage(const std::string& description, std::uint64_t largest) {
    return description + " is larger than " + describeByteSize(largest) +
           ", far beyond any real document; choose another file";
}

std::vector<std::string> SystemFileSystem::listDirectory(const std::filesystem::path& directory) const {
    std::error_code error;
    std::filesystem::directory_iterator entry(directory, error);
    std::vector<std::string> names;
    while (!error && entry != std::filesystem::directory_iterator()) {
        names.push_back(shownPath(entry->path().filename()));
        entry.increment(error);
    }
    if (error) {
        throw Failure("cannot list the folder " + quoted(directory) + ": " + error.message() +
                      "; check that it exists and can be read");
    }
    return names;
}

void SystemFileSystem::makeDirectory(const std::filesystem::path& directory) const {
    std::error_code error;
    const bool made = std::filesystem::create_directory(directory, error);
    // An existing directory comes back as false without an error, an existing
    // file as the error "file exists"; both are the same refusal.
    if (!made && (!error || error == std::errc::file_exists)) {
        throw Failure("cannot make the folder " + quoted(directory) +
                      ": an entry of that name already exists; remove or rename it and try again");
    }
    if (error) {
        throw Failure("cannot make the folder " + quoted(directory) + ": " + error.message() +
                      "; check that the folder " + quoted(parentForMessage(directory)) +
                      " exists and can be written to");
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
        const std::string message = "cannot look for " + quoted(path) + ": " + error.message();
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

std::filesystem::path SystemFileSystem::workingDirectory() const {
    std::error_code error;
    std::filesystem::path directory = std::filesystem::current_path(error);
    return error ? std::filesystem::path() : directory;
}

bool SystemFileSystem::sameFile(const std::filesystem::path& first, const std::filesystem::path& second) const {
    std::error_code ignored; // a missing file is no file's same
    return std::filesystem::equivalent(first, second, ignored);
}

std::string SystemFileSystem::readFile(const std::filesystem::path& path, const std::string& description,
                                       const std::string& expected, std::uint64_t largest) const {
    RegularFile file(path, description, expected);
    if (file.size() > largest) throw Failure(fileTooLargeMessage(description, largest));
    return file.readAll();
}

bool SystemFileSystem::removeFile(const std::filesystem::path& path) const noexcept {
    std::error_code error;
    return std::filesystem::remove(path, error) && !error;
}

} // namespace paperloom::system
