/*
 * Runs a program through fork and execve, with its input on a pipe and both its output streams in
 * a log file, then reaps it with wait4 for its status and peak memory. The strings, pointer arrays
 * and log are all made before the fork, so the child has nothing left to allocate. The parent then
 * feeds the pipe, closes it, waits, and reads the log back last.
 */
#include "bench/ChildProcess.h"

#include "bench/ZipFiles.h"
#include "platform/util/Failure.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

extern char** environ;

namespace paperloom::bench {

namespace {

// Owns one descriptor, with -1 for none; copying is deleted because two owners would close the
// same number twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor = -1) : descriptor_(descriptor) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }
    int get() const { return descriptor_; }
    void reset() {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = -1;
    }

private:
    int descriptor_;
};

std::string systemError(const std::string& what) {
    return what + ": " + std::error_code(errno, std::generic_category()).message();
}

// The "=" in each prefix makes the whole name match, so a variable such as DISPLAY_MODE stays.
std::vector<std::string> environmentWithoutDisplay() {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view variable(*entry);
        if (variable.starts_with("DISPLAY=") || variable.starts_with("WAYLAND_DISPLAY=")) continue;
        environment.emplace_back(variable);
    }
    return environment;
}

// The result points into the strings' own buffers and ends with the null that execve needs, so the
// strings must outlive it unchanged.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& text : strings) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

ChildRun runChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& workingDirectory, const std::string& input) {
    std::vector<std::string> argumentStrings{program.string()};
    argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environmentStrings = environmentWithoutDisplay();
    std::vector<char*> argv = pointers(argumentStrings);
    std::vector<char*> envp = pointers(environmentStrings);
    std::string directory = workingDirectory.string();
    std::filesystem::path logPath = workingDirectory.parent_path() / (workingDirectory.filename().string() + ".log");

    int inputPipe[2];
    if (::pipe(inputPipe) != 0) throw Failure(systemError("cannot make a pipe"));
    FileDescriptor readEnd(inputPipe[0]), writeEnd(inputPipe[1]);
    // With a file instead of a second pipe, the child can't block on unread output while the
    // parent is still writing its input.
    FileDescriptor log(::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (log.get() < 0) throw Failure(systemError("cannot create '" + logPath.string() + "'"));

    const auto started = std::chrono::system_clock::now();
    auto start = std::chrono::steady_clock::now();
    pid_t child = ::fork();
    if (child < 0) throw Failure(systemError("cannot start '" + program.string() + "'"));
    // Status 126 means that the redirection or chdir failed, 127 that execve did; the parent gets
    // either as an ordinary exit status.
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (::dup2(readEnd.get(), 0) < 0 || ::dup2(log.get(), 1) < 0 || ::dup2(log.get(), 2) < 0 ||
            ::chdir(directory.c_str()) != 0)
            ::_exit(126);
        ::close(writeEnd.get());
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // The child has its own copy of the read end.
    readEnd.reset();
    std::size_t written = 0;
    while (written < input.size()) {
        ssize_t count = ::write(writeEnd.get(), input.data() + written, input.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) break; // the child closed its input early; its status tells why
        // A pipe may take only part of the input, so the next write goes on from here.
        written += static_cast<std::size_t>(count);
    }
    // Closing the last write end gives the child its end of file; a child that reads to the end
    // would otherwise never exit, and wait4 would hang.
    writeEnd.reset();

    int status = 0;
    struct rusage usage {};
    while (::wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) throw Failure(systemError("waiting for '" + program.string() + "' failed"));
    }
    ChildRun run;
    run.started = started;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakResidentMiB = static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    log.reset();
    run.output = readWholeFile(logPath);
    return run;
}

} // namespace paperloom::bench
