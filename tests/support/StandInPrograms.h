#pragma once

// Stand-ins for the outside programs the platform starts (zenity, kdialog,
// xdg-open): a recording shell script linked under each program's name into a
// folder of its own, which is made the whole PATH for the object's lifetime.
// What a stand-in answers is set through the environment (see
// tests/standins/recording-standin.sh); what it received is read back with
// recordedArguments.

#include "tests/support/TempDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace paperloom::test {

// Sets (or, given nothing, unsets) one environment variable and restores it afterwards.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) previous_ = old;
        apply(value);
    }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;
    ~ScopedEnvironmentVariable() { apply(previous_); }

private:
    void apply(const std::optional<std::string>& value) {
#ifdef _WIN32
        // An empty value removes the variable on Windows.
        _putenv_s(name_.c_str(), value ? value->c_str() : "");
#else
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
#endif
    }
    std::string name_;
    std::optional<std::string> previous_;
};

class StandInPrograms {
public:
    StandInPrograms()
        : bin_(folder_.path() / "bin"), record_(folder_.path() / "record"),
          path_("PATH", (std::filesystem::create_directory(bin_), bin_.string())),
          recordVariable_("PAPERLOOM_STANDIN_RECORD",
                          (std::filesystem::create_directory(record_), record_.string())) {}

    // Puts a stand-in called name (zenity, kdialog, xdg-open) on PATH.
    void install(const std::string& name) const {
        std::filesystem::create_symlink(PAPERLOOM_STANDIN_SCRIPT, bin_ / name);
    }

    // The arguments the stand-in received, program path excluded; nothing when it did not run.
    std::optional<std::vector<std::string>> recordedArguments(const std::string& name) const {
        std::ifstream file(record_ / (name + ".args"));
        if (!file) return std::nullopt;
        std::vector<std::string> arguments;
        for (std::string line; std::getline(file, line);) arguments.push_back(line);
        return arguments;
    }

    const std::filesystem::path& recordFolder() const { return record_; }

private:
    TempDirectory folder_;
    std::filesystem::path bin_;
    std::filesystem::path record_;
    ScopedEnvironmentVariable path_;
    ScopedEnvironmentVariable recordVariable_;
};

} // namespace paperloom::test
