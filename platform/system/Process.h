#pragma once

// Starting other programs on POSIX systems, always without a shell: the
// dialog programs (waited for, output captured) and the browser launcher
// (detached, not waited for). Nothing here throws: a program that cannot be
// started is reported in the result or ignored.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paperloom::system {

// The first executable file called name in the folders of PATH.
std::optional<std::filesystem::path> findOnPath(std::string_view name);

struct ProcessResult {
    bool started = false;           // false when the program could not be run at all
    int exitStatus = -1;            // the exit status, or -1 when ended by a signal
    std::string statusDescription;  // "exit status 5", "ended by signal 9", ...
    std::string output;             // everything written to standard output
    std::string errorOutput;        // everything written to standard error
};

// Runs command (command[0] a path to the program), standard input from
// /dev/null, and waits for it, capturing both output streams.
ProcessResult runAndCapture(const std::vector<std::string>& command);

// Starts command (command[0] a path to the program) in a session of its own,
// all three standard streams on /dev/null, and returns at once; the program
// is not a child of this process, so it leaves no zombie behind.
void startDetached(const std::vector<std::string>& command);

} // namespace paperloom::system
