#pragma once

// The file-system operations the program needs, behind an interface so tests
// can stand in for them. Every failure throws paperloom::Failure carrying the
// path and the system's own message.

#include "platform/util/Failure.h"
#include "platform/system/TemporaryNames.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paperloom::system {

// How an operation that must not replace an existing file ended.
enum class NoReplaceOutcome {
    done,
    taken,        // an entry of the target's name exists; nothing was changed
    unsupported,  // the file system has no such operation (exFAT, FAT); nothing was changed
};

// What readFileStart found: a file's first bytes and its whole size.
struct FileStart {
    std::string bytes;
    std::uint64_t size = 0;
};

// readFile's largest for a file of any size.
inline constexpr std::uint64_t anySize = std::numeric_limits<std::uint64_t>::max();

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Names (UTF-8) of the entries of directory, in no particular order. A
    // Windows name that is not valid Unicode is listed with U+FFFD for each
    // lone surrogate: it matches no name the program looks for, and a stray
    // file of that kind must not stop a run.
    virtual std::vector<std::string> listDirectory(const std::filesystem::path& directory) const = 0;
    // Makes one directory, non-recursively; fails when it exists or its parent is missing.
    virtual void makeDirectory(const std::filesystem::path& directory) const = 0;
    // The platform's plain rename: on POSIX systems it replaces a file of
    // the target's name, on Windows it refuses one. (renameReplacing below
    // replaces on both; the two differ on Windows, so they stay two.)
    virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to) const = 0;
    // True when an entry of that name exists.
    virtual bool exists(const std::filesystem::path& path) const = 0;
    // True when the name leads, after following links, to a folder; false
    // when it is missing or leads to anything else.
    virtual bool isDirectory(const std::filesystem::path& path) const = 0;
    // Where path leads, as its symbolic link states it; nothing when path is
    // not a link (or is missing), and when the link cannot be read.
    virtual std::optional<std::filesystem::path> linkTarget(const std::filesystem::path& path) const = 0;
    // The folder relative names start from, for messages; empty when it
    // cannot be told (it was removed, say).
    virtual std::filesystem::path workingDirectory() const = 0;
    // True when both names lead to the same existing file, however they are
    // spelt; false when either is missing.
    virtual bool sameFile(const std::filesystem::path& first, const std::filesystem::path& second) const = 0;

    // The whole file path. The name must lead, after following links, to a
    // regular file: a folder, a named pipe or a device is refused before
    // anything is read (a pipe would block the program, a folder has no
    // bytes), and so is a file larger than largest bytes. The size is known
    // before reading and exactly that many bytes are read. description
    // names the file in messages ("the picture '/home/jane/logo.png'");
    // expected says what it should be ("a picture file").
    virtual std::string readFile(const std::filesystem::path& path, const std::string& description,
                                 const std::string& expected, std::uint64_t largest) const = 0;
    // The first count bytes of the file path (all of it when it is shorter)
    // and the file's size, with readFile's refusals of what is not a regular
    // file: enough to tell what a file is, and how large, before reading it
    // whole.
    virtual FileStart readFileStart(const std::filesystem::path& path, const std::string& description,
                                    const std::string& expected, std::size_t count) const = 0;

    // The operations a save is made of (see AtomicSave.h).
    // Creates path, which must not exist, holding bytes. Returns false,
    // touching nothing, when an entry of that name exists; on any other
    // failure removes what it created and throws.
    virtual bool writeNewFile(const std::filesystem::path& path, std::string_view bytes) const = 0;
    // Renames from to to in one step, only while to is free.
    virtual NoReplaceOutcome renameNoReplace(const std::filesystem::path& from,
                                             const std::filesystem::path& to) const = 0;
    // Gives the file from the second name to (a hard link), only while to is free.
    virtual NoReplaceOutcome linkNoReplace(const std::filesystem::path& from,
                                           const std::filesystem::path& to) const = 0;
    // Renames from to to, replacing the file to when there is one.
    virtual void renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) const = 0;
    // Removes the file path; false when it could not. Used for clean-up, where
    // a further failure has nothing better to do than leave the file.
    virtual bool removeFile(const std::filesystem::path& path) const noexcept = 0;

    // The names of the temporaries saves through this file system write
    // first: one sequence for the file system's life, so a run seeds it once.
    const TemporaryNames& temporaryNames() const { return temporaryNames_; }

private:
    TemporaryNames temporaryNames_;
};

// The limit file systems put on one name: 255 bytes on Linux file systems,
// 255 UTF-16 units on Windows; nameLength counts a name in that unit.
inline constexpr std::size_t nameLengthLimit = 255;
#ifdef _WIN32
inline constexpr const char* nameLengthUnit = "UTF-16 units";
#else
inline constexpr const char* nameLengthUnit = "bytes";
#endif
inline std::size_t nameLength(const std::filesystem::path& name) { return name.native().size(); }

// readFile's refusal of a file of size bytes, larger than largest bytes.
std::string fileTooLargeMessage(const std::string& description, std::uint64_t size, std::uint64_t largest);

// Thrown by exists, makeDirectory and the operations a save is made of when
// the file system refuses path as too long, so that a caller who knows where the name
// came from can say so.
class NameTooLong : public Failure {
public:
    NameTooLong(const std::string& message, std::filesystem::path refusedPath)
        : Failure(message), path_(std::move(refusedPath)) {}
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Thrown when making or renaming an entry fails because the file system
// answers that the folder is missing or the name invalid (ENOENT, EINVAL):
// what FAT and exFAT drives answer for a name holding a character they do
// not allow. A caller who knows where the name came from, and can see
// whether its folder is there, tells the user which it was.
class NameRefused : public Failure {
public:
    NameRefused(const std::string& message, std::filesystem::path refusedPath)
        : Failure(message), path_(std::move(refusedPath)) {}
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The operating system's file system.
class SystemFileSystem final : public FileSystem {
public:
    std::vector<std::string> listDirectory(const std::filesystem::path& directory) const override;
    void makeDirectory(const std::filesystem::path& directory) const override;
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) const override;
    bool exists(const std::filesystem::path& path) const override;
    bool isDirectory(const std::filesystem::path& path) const override;
    std::optional<std::filesystem::path> linkTarget(const std::filesystem::path& path) const override;
    std::filesystem::path workingDirectory() const override;
    bool sameFile(const std::filesystem::path& first, const std::filesystem::path& second) const override;
    std::string readFile(const std::filesystem::path& path, const std::string& description,
                         const std::string& expected, std::uint64_t largest) const override;
    FileStart readFileStart(const std::filesystem::path& path, const std::string& description,
                            const std::string& expected, std::size_t count) const override;
    bool writeNewFile(const std::filesystem::path& path, std::string_view bytes) const override;
    NoReplaceOutcome renameNoReplace(const std::filesystem::path& from,
                                     const std::filesystem::path& to) const override;
    NoReplaceOutcome linkNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) const override;
    void renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) const override;
    bool removeFile(const std::filesystem::path& path) const noexcept override;
};

} // namespace paperloom::system
