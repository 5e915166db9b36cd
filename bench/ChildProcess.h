#pragma once

// Runs another program as a child process and measures it: wall time from
// start to exit and the child's peak resident memory (wait4's ru_maxrss).

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace paperloom::bench {

struct ChildRun {
    std::chrono::system_clock::time_point started; // just before the child was forked
    double seconds = 0;
    double peakResidentMiB = 0;
    int exitStatus = -1;     // the exit code, or -1 when the child was killed by a signal
    std::string output;      // standard output and standard error, interleaved
};

// Starts program with arguments in workingDirectory, with input on its
// standard input and without DISPLAY or WAYLAND_DISPLAY in its environment,
// so that dialogs fall back to the console. Throws Failure when the child
// cannot be started.
ChildRun runChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& workingDirectory, const std::string& input);

} // namespace paperloom::bench
