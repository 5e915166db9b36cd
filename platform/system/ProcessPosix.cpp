// Running other programs on POSIX systems with posix_spawn and fork/exec,
// without a shell.

#include "platform/system/Process.h"

#include "platform/util/Failure.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace paperloom::system {

namespace {

// Owns one file descriptor.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }
    int get() const { return descriptor_; }
    void reset(int descriptor = -1) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = descriptor;
    }

private:
    int descriptor_ = -1;
};

struct Pipe {
    FileDescriptor readEnd;
    FileDescriptor writeEnd;
};

bool openPipe(Pipe& pipe) {
    int ends[2];
    // O_CLOEXEC keeps the pipe ends themselves out of programs this process starts. A write end
    // inherited by some other program would hold the pipe open, and drain would wait for that
    // program too.
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    pipe.readEnd.reset(ends[0]);
    pipe.writeEnd.reset(ends[1]);
    return true;
}

// Owns posix_spawn's file actions.
class SpawnFileActions {
public:
    SpawnFileActions() { valid_ = posix_spawn_file_actions_init(&actions_) == 0; }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
    ~SpawnFileActions() {
        if (valid_) posix_spawn_file_actions_destroy(&actions_);
    }
    bool valid() const { return valid_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    bool valid_ = false;
};

// Builds the null-terminated array that posix_spawn and execv expect: two strings give three
// entries. The pointers borrow from command, which must stay alive and unchanged while the array
// is in use.
std::vector<char*> argumentVector(const std::vector<std::string>& command) {
    std::vector<char*> arguments;
    arguments.reserve(command.size() + 1);
    for (const std::string& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    return arguments;
}

// Reads both pipes until each reaches end of file.
void drain(Pipe& output, std::string& outputText, Pipe& error, std::string& errorText) {
    pollfd streams[2] = {{output.readEnd.get(), POLLIN, 0}, {error.readEnd.get(), POLLIN, 0}};
    std::string* texts[2] = {&outputText, &errorText};
    char buffer[4096];
    // Both streams are polled together because a program blocked on a full error pipe would never
    // finish its output if the two were read one after the other.
    while (streams[0].fd >= 0 || streams[1].fd >= 0) {
        if (::poll(streams, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int index = 0; index < 2; ++index) {
            // Any event counts, not just POLLIN: a closed write end may report POLLHUP alone, and
            // the read that follows then returns 0 and ends the stream.
            if (streams[index].fd < 0 || streams[index].revents == 0) continue;
            const ssize_t count = ::read(streams[index].fd, buffer, sizeof buffer);
            if (count > 0) {
                texts[index]->append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                streams[index].fd = -1;  // poll skips negative descriptors
            }
        }
    }
}

// Returns the raw wait status, or -1 when waitpid fails for a reason other than an interrupting
// signal; rule out a negative value before applying the W macros.
int waitFor(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

} // namespace

std::optional<std::filesystem::path> findOnPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr || name.empty()) return std::nullopt;
    std::string_view folders(path);
    while (true) {
        const std::size_t colon = folders.find(':');
        // Without a colon the count is npos, so the last entry is the whole rest. For
        // "/usr/bin::/bin" the loop tries /usr/bin, then the working directory, then /bin.
        const std::string_view folder = folders.substr(0, colon);
        // An empty entry means the working directory.
        const std::filesystem::path candidate =
            std::filesystem::path(folder.empty() ? std::string_view(".") : folder) / name;
        std::error_code error;
        // The error overload turns a folder that cannot be searched into a plain no instead of an
        // exception. The regular-file test is needed because folders usually pass X_OK as well.
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (colon == std::string_view::npos) return std::nullopt;
        folders.remove_prefix(colon + 1);
    }
}

ProcessResult runAndCapture(const std::vector<std::string>& command) {
    ProcessResult result;
    Pipe output;
    Pipe error;
    SpawnFileActions actions;
    if (command.empty() || !openPipe(output) || !openPipe(error) || !actions.valid()) {
        result.statusDescription = "it could not be started";
        return result;
    }
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(actions.get(), output.writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(actions.get(), error.writeEnd.get(), STDERR_FILENO);

    std::vector<char*> arguments = argumentVector(command);
    pid_t child = 0;
    const int spawnError = posix_spawn(&child, arguments[0], actions.get(), nullptr, arguments.data(), environ);
    // The child has its own copies by now. The parent's write ends must go before drain, or the
    // pipes would never reach end of file and poll would wait for ever.
    output.writeEnd.reset();
    error.writeEnd.reset();
    if (spawnError != 0) {
        result.statusDescription = "it could not be started: " + systemErrorText(spawnError);
        return result;
    }

    // Reading comes before waiting: a program whose output fills a pipe stops until someone reads,
    // so waiting first could block both sides.
    drain(output, result.output, error, result.errorOutput);
    const int status = waitFor(child);
    result.started = true;
    if (status >= 0 && WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
        result.statusDescription = "exit status " + std::to_string(result.exitStatus);
    } else if (status >= 0 && WIFSIGNALED(status)) {
        result.statusDescription = "ended by signal " + std::to_string(WTERMSIG(status));
    } else {
        result.statusDescription = "its end could not be observed";
    }
    return result;
}

void startDetached(const std::vector<std::string>& command) {
    if (command.empty()) return;
    // Built before the fork, since allocating memory is not async-signal-safe.
    std::vector<char*> arguments = argumentVector(command);
    // Between fork and exec only async-signal-safe calls are made.
    const pid_t middle = ::fork();
    if (middle < 0) return;
    if (middle == 0) {
        ::setsid();
        // The second fork makes a process that is not the session leader, so opening a terminal
        // cannot make it its controlling one.
        const pid_t launcher = ::fork();
        // _exit skips exit handlers and does not flush stdio buffers copied from the parent, so
        // pending output is not written twice.
        if (launcher != 0) ::_exit(launcher < 0 ? EXIT_FAILURE : EXIT_SUCCESS);
        const int nothing = ::open("/dev/null", O_RDWR);
        if (nothing >= 0) {
            ::dup2(nothing, STDIN_FILENO);
            ::dup2(nothing, STDOUT_FILENO);
            ::dup2(nothing, STDERR_FILENO);
            // If a standard stream was closed, open may return 0, 1 or 2; closing that number
            // would undo the redirection.
            if (nothing > STDERR_FILENO) ::close(nothing);
        }
        ::execv(arguments[0], arguments.data());
        ::_exit(127);
    }
    // The middle process ends at once; reaping it leaves the launcher to init.
    waitFor(middle);
}

} // namespace paperloom::system
