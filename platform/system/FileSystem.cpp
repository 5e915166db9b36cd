// The portable half of SystemFileSystem: its failure texts, the working
// directory, and reading a file, whole or its first bytes, through
// RegularFile. Listing, making a folder, looking up, comparing and removing
// entries (FileSystemEntries*.cpp), renaming (FileSystem*.cpp) and the
// operations that must not replace a file (NoReplaceRename*.cpp) are each
// system's own.

#include "platform/system/FileSystem.h"

#include "platform/util/ByteSize.h"
#include "platform/util/Failure.h"
#include "platform/system/FileSystemMessages.h"
#include "platform/system/RegularFile.h"
#include "platform/util/Utf8Path.h"

#include <new>
#include <system_error>

namespace paperloom::system {

namespace {

// Words the failure sentences that the per-system halves throw, and reads files through a
// RegularFile that lives for one call. The message functions only build text from the paths and
// the system's reason, so the caller picks the exception type that carries it. Both readers open
// the RegularFile first and take the size from it, for the limit, the out-of-memory text or the
// returned FileStart.
std::string quoted(const std::filesystem::path& path) { return inQuotes(shownPath(path)); }

// A bare name such as "Result" has an empty parent_path(), which would show as an empty pair of
// quotes; "." names the working directory instead, while "out/Result" gives "out".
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

std::string listFailureMessage(const std::filesystem::path& directory, const std::string& reason) {
    return "cannot list the folder " + quoted(directory) + ": " + reason + "; check that it exists and can be read";
}

// Takes no reason because an existing directory can come back from the system without an error to
// quote.
std::string folderTakenMessage(const std::filesystem::path& directory) {
    return "cannot make the folder " + quoted(directory) +
           ": an entry of that name already exists; remove or rename it and try again";
}

std::string makeFolderFailureMessage(const std::filesystem::path& directory, const std::string& reason) {
    return "cannot make the folder " + quoted(directory) + ": " + reason + "; check that the folder " +
           quoted(parentForMessage(directory)) + " exists and can be written to";
}

std::string lookupFailureMessage(const std::filesystem::path& path, const std::string& reason) {
    return "cannot look for " + quoted(path) + ": " + reason;
}

// The description opens the sentence as it stands, with its path already quoted by the caller.
std::string fileTooLargeMessage(const std::string& description, std::uint64_t size, std::uint64_t largest) {
    return description + " is " + describeByteSize(size) + ", more than the " + describeByteSize(largest) +
           " Paperloom reads; choose a smaller file";
}

std::filesystem::path SystemFileSystem::workingDirectory() const {
    std::error_code error;
    std::filesystem::path directory = std::filesystem::current_path(error);
    return error ? std::filesystem::path() : directory;
}

std::string SystemFileSystem::readFile(const std::filesystem::path& path, const std::string& description,
                                       const std::string& expected, std::uint64_t largest) const {
    RegularFile file(path, description, expected);
    // Tested before readAll, so an oversized file costs no memory. A file of exactly largest bytes
    // passes, and with anySize the test is never true.
    if (file.size() > largest) throw Failure(fileTooLargeMessage(description, file.size(), largest));
    // A file within the limit can still be too big for the memory left; other exceptions from
    // readAll pass through unchanged.
    try {
        return file.readAll();
    } catch (const std::bad_alloc&) {
        throw Failure("there is not enough memory to read " + description + " (" + describeByteSize(file.size()) +
                      "); close other programs and run again, or choose a smaller file");
    }
}

FileStart SystemFileSystem::readFileStart(const std::filesystem::path& path, const std::string& description,
                                          const std::string& expected, std::size_t count) const {
    RegularFile file(path, description, expected);
    // No limit applies here: with count 8, a 5000-byte file gives 8 bytes and size 5000, and the
    // caller judges the size.
    return FileStart{file.readStart(count), file.size()};
}

} // namespace paperloom::system
