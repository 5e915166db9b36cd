#pragma once

// The file-system operations the program needs, behind an interface so tests
// can stand in for them. Every failure throws paperloom::Failure carrying the
// path and the system's own message.

#include <filesystem>
#include <string>
#include <vector>

namespace paperloom::system {

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Names (UTF-8) of the entries of directory, in no particular order.
    virtual std::vector<std::string> listDirectory(const std::filesystem::path& directory) const = 0;
    // Makes one directory, non-recursively; fails when it exists or its parent is missing.
    virtual void makeDirectory(const std::filesystem::path& directory) const = 0;
    // The platform's plain rename (which may replace an existing target on POSIX).
    virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to) const = 0;
    // True when an entry of that name exists.
    virtual bool exists(const std::filesystem::path& path) const = 0;
};

// The operating system's file system.
class SystemFileSystem final : public FileSystem {
public:
    std::vector<std::string> listDirectory(const std::filesystem::path& directory) const override;
    void makeDirectory(const std::filesystem::path& directory) const override;
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) const override;
    bool exists(const std::filesystem::path& path) const override;
};

} // namespace paperloom::system
