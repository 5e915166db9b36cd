/*
 * Two scope guards that act in their constructors and undo it in their destructors; declared after
 * a TempDirectory, a ScopedWorkingDirectory is destroyed first, so the process leaves the folder
 * before it is removed.
 */
#pragma once

// A fresh temporary directory for one test, removed afterwards; optionally
// made the working directory for the test's duration.

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace paperloom::test {

class TempDirectory {
public:
    TempDirectory() {
        std::random_device random;
        for (;;) {
            path_ = std::filesystem::temp_directory_path() /
                    ("paperloom-test-" + std::to_string(random()) + std::to_string(random()));
            // False means the name already exists, so another is drawn and no existing directory
            // is adopted; other failures throw.
            if (std::filesystem::create_directory(path_)) break;
        }
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    ~TempDirectory() {
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would terminate the program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Changes the working directory for its lifetime.
class ScopedWorkingDirectory {
public:
    // The old directory is saved before the change, which throws if directory cannot be entered.
    explicit ScopedWorkingDirectory(const std::filesystem::path& directory)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(directory);
    }
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;
    ~ScopedWorkingDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }

private:
    std::filesystem::path previous_;
};

} // namespace paperloom::test
