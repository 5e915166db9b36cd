#pragma once

// An in-memory file system standing in for the real one: folders and files
// under relative paths, the working directory being the root. It records
// every call and what the calls made, can fail any call on request (by
// operation, path and the how-manieth such call it is), can ignore case,
// lack the no-replace rename or hard links (as exFAT and FAT do), rename as
// Windows does, and counts lookups. A replacing rename over an existing file
// is a test failure: a save never replaces a file.

#include "platform/util/Failure.h"
#include "platform/util/Utf8Path.h"
#include "platform/system/FileSystem.h"
#include "platform/system/FileSystemMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace paperloom::test {

class MemoryFileSystem final : public system::FileSystem {
public:
    enum class Operation {
        listDirectory,
        makeDirectory,
        rename,
        exists,
        isDirectory,
        linkTarget,
        sameFile,
        readFile,
        readFileStart,
        writeNewFile,
        renameNoReplace,
        linkNoReplace,
        renameReplacing,
        removeFile,
    };

    // A failure to inject: the nth call of operation naming path (either of
    // a rename's two; any path when path is empty) throws message, as
    // system::NameTooLong when nameTooLong is set, or std::bad_alloc (running
    // out of memory) when outOfMemory is. It changes nothing, as
    // the real operations undo what they did before failing; a failed
    // removeFile returns false and leaves the file.
    struct Fault {
        Operation operation;
        std::string path;
        std::size_t nth = 1;
        std::string message;
        bool nameTooLong = false;
        std::size_t seen = 0; // matching calls so far
        bool outOfMemory = false;
    };
    mutable std::vector<Fault> faults;
    void failAt(Operation operation, const std::filesystem::path& path, std::string message, std::size_t nth = 1) {
        faults.push_back({operation, path.empty() ? std::string() : key(path), nth, std::move(message)});
    }

    // The files by path (generic form, lower case when caseBlind), the
    // folders, and symbolic links with the target each states (followed only
    // by isDirectory); the working directory "" is always there.
    mutable std::map<std::string, std::string> files;
    mutable std::set<std::string> directories;
    std::map<std::string, std::string> links;

    // Characters a name may not hold, as on a FAT or exFAT drive: making or
    // renaming to such a name fails as NameRefused with refusedNameReason
    // (the drives answer "No such file or directory"), and looking it up
    // finds nothing.
    std::string refusedCharacters;
    std::string refusedNameReason = "No such file or directory";

    std::filesystem::path workingDirectoryName = "/home/jane/letters"; // what workingDirectory() answers
    bool caseBlind = false;
    bool hasNoReplaceRename = true;
    bool hasHardLinks = true;
    bool renameRefusesTaken = false; // rename refuses an existing target, as on Windows
    mutable std::size_t lookups = 0; // calls of exists

    struct Created {
        std::string path;
        std::size_t size;
    };
    mutable std::vector<Created> created; // what writeNewFile made, in order
    struct Call {
        Operation operation;
        std::string path;
    };
    mutable std::vector<Call> calls; // every call, in order, by its (first) path

    // Set-up that is not recorded as made: a file (and its folders), a folder (and its parents).
    void addFile(const std::filesystem::path& path, std::string bytes) {
        addDirectory(path.parent_path());
        files[key(path)] = std::move(bytes);
    }
    void addDirectory(const std::filesystem::path& path) {
        for (std::string folder = key(path); !folder.empty(); folder = parentOf(folder)) directories.insert(folder);
    }

    // The files present, sorted.
    std::vector<std::string> paths() const {
        std::vector<std::string> all;
        for (const auto& [path, bytes] : files) all.push_back(path);
        return all;
    }
    // What the calls made that is still there, sorted: files, and folders with a trailing '/'.
    std::vector<std::string> made() const {
        std::vector<std::string> all;
        for (const std::string& path : made_) {
            if (files.count(path)) all.push_back(path);
            else if (directories.count(path)) all.push_back(path + "/");
        }
        std::sort(all.begin(), all.end());
        return all;
    }
    // The bytes of the file path; a test failure when there is none.
    std::string contentOf(const std::filesystem::path& path) const {
        const auto found = files.find(key(path));
        if (found == files.end()) {
            ADD_FAILURE() << "no file " << key(path);
            return {};
        }
        return found->second;
    }

    std::vector<std::string> listDirectory(const std::filesystem::path& directory) const override {
        check(Operation::listDirectory, directory);
        const std::string folder = key(directory);
        if (!isDirectoryKey(folder))
            throw Failure("cannot list the folder " + quoted(directory) +
                          ": No such file or directory; check that it exists and can be read");
        std::vector<std::string> names;
        for (const auto& [path, bytes] : files)
            if (parentOf(path) == folder) names.push_back(nameOf(path));
        for (const std::string& path : directories)
            if (parentOf(path) == folder) names.push_back(nameOf(path));
        return names;
    }
    void makeDirectory(const std::filesystem::path& directory) const override {
        check(Operation::makeDirectory, directory);
        refuseName("cannot make the folder " + quoted(directory) + ": " + refusedNameReason, directory);
        const std::string folder = key(directory);
        if (present(folder))
            throw Failure("cannot make the folder " + quoted(directory) +
                          ": an entry of that name already exists; remove or rename it and try again");
        if (!isDirectoryKey(parentOf(folder)))
            throw Failure("cannot make the folder " + quoted(directory) +
                          ": No such file or directory; check that the folder " +
                          inQuotes(parentOf(folder).empty() ? "." : parentOf(folder)) + " exists and can be written to");
        directories.insert(folder);
        made_.insert(folder);
    }
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) const override {
        check(Operation::rename, from, to);
        refuseName(system::renameFailureMessage(from, to, refusedNameReason), to);
        if (!files.count(key(from))) throw Failure(system::renameFailureMessage(from, to, "No such file or directory"));
        if (isDirectoryKey(key(to))) throw Failure(system::renameFailureMessage(from, to, "Is a directory"));
        if (renameRefusesTaken && files.count(key(to)))
            throw Failure(system::renameFailureMessage(from, to, "File exists"));
        move(from, to);
    }
    // What messages name as the working directory, the root of the files here.
    std::filesystem::path workingDirectory() const override { return workingDirectoryName; }
    bool exists(const std::filesystem::path& path) const override {
        check(Operation::exists, path);
        ++lookups;
        return !refusedName(path) && present(key(path));
    }
    bool isDirectory(const std::filesystem::path& path) const override {
        check(Operation::isDirectory, path);
        const auto link = links.find(key(path));
        return isDirectoryKey(link == links.end() ? key(path) : key(link->second));
    }
    std::optional<std::filesystem::path> linkTarget(const std::filesystem::path& path) const override {
        check(Operation::linkTarget, path);
        const auto link = links.find(key(path));
        if (link == links.end()) return std::nullopt;
        return pathFromUtf8(link->second);
    }
    bool sameFile(const std::filesystem::path& first, const std::filesystem::path& second) const override {
        check(Operation::sameFile, first, second);
        return files.count(key(first)) && key(first) == key(second);
    }
    std::string readFile(const std::filesystem::path& path, const std::string& description,
                         const std::string& expected, std::uint64_t largest) const override {
        check(Operation::readFile, path);
        const std::string& bytes = regularFile(path, description, expected);
        if (bytes.size() > largest) throw Failure(system::fileTooLargeMessage(description, bytes.size(), largest));
        return bytes;
    }
    system::FileStart readFileStart(const std::filesystem::path& path, const std::string& description,
                                    const std::string& expected, std::size_t count) const override {
        check(Operation::readFileStart, path);
        const std::string& bytes = regularFile(path, description, expected);
        return {bytes.substr(0, count), bytes.size()};
    }
    bool writeNewFile(const std::filesystem::path& path, std::string_view bytes) const override {
        check(Operation::writeNewFile, path);
        if (present(key(path))) return false;
        refuseName("cannot create " + quoted(path) + " (" + refusedNameReason + ")", path);
        requireFolderOf(path);
        files[key(path)] = std::string(bytes);
        made_.insert(key(path));
        created.push_back({key(path), bytes.size()});
        return true;
    }
    system::NoReplaceOutcome renameNoReplace(const std::filesystem::path& from,
                                             const std::filesystem::path& to) const override {
        check(Operation::renameNoReplace, from, to);
        if (!hasNoReplaceRename) return system::NoReplaceOutcome::unsupported;
        refuseName(system::renameFailureMessage(from, to, refusedNameReason), to);
        if (present(key(to))) return system::NoReplaceOutcome::taken;
        move(from, to);
        return system::NoReplaceOutcome::done;
    }
    system::NoReplaceOutcome linkNoReplace(const std::filesystem::path& from,
                                           const std::filesystem::path& to) const override {
        check(Operation::linkNoReplace, from, to);
        if (!hasHardLinks) return system::NoReplaceOutcome::unsupported;
        refuseName("cannot link to " + quoted(to) + " (" + refusedNameReason + ")", to);
        if (present(key(to))) return system::NoReplaceOutcome::taken;
        requireFolderOf(to);
        files[key(to)] = existingContentOf(from);
        made_.insert(key(to));
        return system::NoReplaceOutcome::done;
    }
    void renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) const override {
        check(Operation::renameReplacing, from, to);
        refuseName(system::renameFailureMessage(from, to, refusedNameReason), to);
        if (files.count(key(to))) ADD_FAILURE() << "a save replaced " << key(to);
        move(from, to);
    }
    bool removeFile(const std::filesystem::path& path) const noexcept override {
        try {
            check(Operation::removeFile, path);
        } catch (const Failure&) {
            return false;
        }
        const auto found = files.find(key(path));
        if (found == files.end()) return false;
        files.erase(found);
        made_.erase(key(path));
        return true;
    }

private:
    mutable std::set<std::string> made_;

    std::string key(const std::filesystem::path& path) const {
        const std::u8string normal = path.lexically_normal().generic_u8string();
        std::string text(normal.begin(), normal.end());
        if (text == ".") text.clear();
        while (!text.empty() && text.back() == '/') text.pop_back();
        if (caseBlind)
            for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    static std::string parentOf(const std::string& path) {
        const std::size_t slash = path.rfind('/');
        return slash == std::string::npos ? std::string() : path.substr(0, slash);
    }
    static std::string nameOf(const std::string& path) {
        const std::size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    static std::string quoted(const std::filesystem::path& path) { return inQuotes(utf8Path(path)); }
    bool isDirectoryKey(const std::string& path) const { return path.empty() || directories.count(path) > 0; }
    bool present(const std::string& path) const {
        return files.count(path) > 0 || links.count(path) > 0 || isDirectoryKey(path);
    }
    bool refusedName(const std::filesystem::path& path) const {
        return !refusedCharacters.empty() &&
               utf8Path(path.filename()).find_first_of(refusedCharacters) != std::string::npos;
    }
    void refuseName(const std::string& message, const std::filesystem::path& path) const {
        if (refusedName(path)) throw system::NameRefused(message, path);
    }

    // Records the call and throws the fault that falls on it, if any.
    void check(Operation operation, const std::filesystem::path& path,
               const std::filesystem::path& other = std::filesystem::path()) const {
        calls.push_back({operation, key(path)});
        for (Fault& fault : faults) {
            if (fault.operation != operation) continue;
            if (!fault.path.empty() && fault.path != key(path) && (other.empty() || fault.path != key(other))) continue;
            if (++fault.seen != fault.nth) continue;
            if (fault.nameTooLong) throw system::NameTooLong(fault.message, path);
            if (fault.outOfMemory) throw std::bad_alloc();
            throw Failure(fault.message);
        }
    }
    // The bytes of the file path, refused as the real reads refuse a folder or a missing file.
    const std::string& regularFile(const std::filesystem::path& path, const std::string& description,
                                   const std::string& expected) const {
        if (isDirectoryKey(key(path))) throw Failure(description + " is a folder; expected " + expected);
        const auto found = files.find(key(path));
        if (found == files.end())
            throw Failure("cannot open " + description +
                          " (No such file or directory); check that the file exists and is readable");
        return found->second;
    }
    void requireFolderOf(const std::filesystem::path& path) const {
        if (!isDirectoryKey(parentOf(key(path))))
            throw Failure("cannot create " + quoted(path) +
                          " (No such file or directory); check that the folder exists and is writable");
    }
    std::string existingContentOf(const std::filesystem::path& path) const {
        const auto found = files.find(key(path));
        if (found == files.end()) throw Failure("no file " + key(path));
        return found->second;
    }
    void move(const std::filesystem::path& from, const std::filesystem::path& to) const {
        requireFolderOf(to);
        std::string bytes = existingContentOf(from);
        files.erase(key(from));
        made_.erase(key(from));
        files[key(to)] = std::move(bytes);
        made_.insert(key(to));
    }
};

} // namespace paperloom::test
