#pragma once

// An in-memory file system standing in for the real one: files are paths
// (generic form) with their bytes. It can ignore case, lack the no-replace
// rename or hard links (as exFAT and FAT do), refuse the replacing rename,
// and it counts lookups. A replacing rename over a file this stand-in did not
// see created empty by writeNewFile is a test failure: a save may replace
// only its own reservation.

#include "platform/util/Failure.h"
#include "platform/system/FileSystem.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace paperloom::test {

class MemoryFileSystem final : public system::FileSystem {
public:
    mutable std::map<std::string, std::string> files;
    bool caseBlind = false;
    bool hasNoReplaceRename = true;
    bool hasHardLinks = true;
    std::string renameReplacingRefusal; // when set, renameReplacing fails with it
    mutable std::size_t lookups = 0;     // calls of exists
    struct Created {
        std::string path;
        std::size_t size;
    };
    mutable std::vector<Created> created; // what writeNewFile made, in order

    std::vector<std::string> listDirectory(const std::filesystem::path&) const override { return {}; }
    void makeDirectory(const std::filesystem::path&) const override {}
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) const override {
        renameReplacing(from, to);
    }
    bool exists(const std::filesystem::path& path) const override {
        ++lookups;
        return find(path) != files.end();
    }
    bool writeNewFile(const std::filesystem::path& path, std::string_view bytes) const override {
        if (find(path) != files.end()) return false;
        files[key(path)] = std::string(bytes);
        created.push_back({key(path), bytes.size()});
        if (bytes.empty()) emptyCreated_.insert(key(path));
        return true;
    }
    system::NoReplaceOutcome renameNoReplace(const std::filesystem::path& from,
                                             const std::filesystem::path& to) const override {
        if (!hasNoReplaceRename) return system::NoReplaceOutcome::unsupported;
        if (find(to) != files.end()) return system::NoReplaceOutcome::taken;
        move(from, to);
        return system::NoReplaceOutcome::done;
    }
    system::NoReplaceOutcome linkNoReplace(const std::filesystem::path& from,
                                           const std::filesystem::path& to) const override {
        if (!hasHardLinks) return system::NoReplaceOutcome::unsupported;
        if (find(to) != files.end()) return system::NoReplaceOutcome::taken;
        files[key(to)] = contentOf(from);
        return system::NoReplaceOutcome::done;
    }
    void renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) const override {
        if (!renameReplacingRefusal.empty()) throw Failure(renameReplacingRefusal);
        if (find(to) != files.end() && !emptyCreated_.count(key(to)))
            ADD_FAILURE() << "a save replaced " << key(to) << ", which it did not reserve";
        move(from, to);
    }
    bool removeFile(const std::filesystem::path& path) const noexcept override {
        const auto found = find(path);
        if (found == files.end()) return false;
        files.erase(found);
        return true;
    }

    // The paths present, sorted.
    std::vector<std::string> paths() const {
        std::vector<std::string> all;
        for (const auto& [path, bytes] : files) all.push_back(path);
        return all;
    }

private:
    mutable std::set<std::string> emptyCreated_;

    std::string key(const std::filesystem::path& path) const {
        std::string text = path.generic_string();
        if (caseBlind)
            for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    std::map<std::string, std::string>::iterator find(const std::filesystem::path& path) const {
        return files.find(key(path));
    }
    std::string contentOf(const std::filesystem::path& path) const {
        const auto found = find(path);
        if (found == files.end()) throw Failure("no file " + key(path));
        return found->second;
    }
    void move(const std::filesystem::path& from, const std::filesystem::path& to) const {
        std::string bytes = contentOf(from);
        files.erase(key(from));
        files[key(to)] = std::move(bytes);
    }
};

} // namespace paperloom::test
