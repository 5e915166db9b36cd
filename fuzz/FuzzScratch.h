#pragma once

// A scratch directory for one fuzzing process, for the harnesses whose code
// under test reads and writes files; removed when the process ends normally.

#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace paperloom::fixtures {

class FuzzScratch {
public:
    FuzzScratch()
        : path_(std::filesystem::temp_directory_path() /
                ("paperloom-fuzz-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directory(path_);
    }
    FuzzScratch(const FuzzScratch&) = delete;
    FuzzScratch& operator=(const FuzzScratch&) = delete;
    ~FuzzScratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    // A path in the directory that holds no file, for one input's output.
    std::filesystem::path fresh(const std::string& name) const {
        std::filesystem::path path = path_ / name;
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return path;
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace paperloom::fixtures
