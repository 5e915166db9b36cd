#include "platform/system/NoReplaceRename.h"

#include "platform/Failure.h"
#include "platform/system/Utf8Path.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace paperloom::system {

namespace {

std::string systemMessage(int error) { return std::error_code(error, std::generic_category()).message(); }

std::string inQuotes(const std::filesystem::path& path) {
    std::string quoted = "'";
    quoted += utf8Path(path);
    quoted += '\'';
    return quoted;
}

[[noreturn]] void throwTaken(const std::filesystem::path& to) {
    throw Failure("cannot save " + inQuotes(to) +
                  ": a file of that name already exists; it was left as it is, move it away and try again");
}

// Closes the descriptor unless release() was called; closing errors matter
// only on the success path, which calls close itself.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

} // namespace

bool writeNewFile(const std::filesystem::path& path, std::string_view bytes) {
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.get() < 0) {
        const int error = errno;
        if (error == EEXIST) return false;
        throw Failure("cannot create " + inQuotes(path) + " (" + systemMessage(error) +
                      "); check that the folder exists and is writable");
    }
    const auto fail = [&](int error) {
        ::close(file.release());
        ::unlink(path.c_str());
        throw Failure("cannot write " + inQuotes(path) + " (" + systemMessage(error) +
                      "); check the free space and the permissions of the folder");
    };
    while (!bytes.empty()) {
        const ssize_t written = ::write(file.get(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::close(file.release()) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        throw Failure("cannot write " + inQuotes(path) + " (" + systemMessage(error) +
                      "); check the free space and the permissions of the folder");
    }
    return true;
}

void renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    const int error = errno;
    if (error == EEXIST) throwTaken(to);
    // File systems without the flag answer EINVAL (older kernels ENOSYS);
    // a hard link followed by unlinking the old name is atomic there too.
    if (error != EINVAL && error != ENOSYS)
        throw Failure("cannot rename " + inQuotes(from) + " to " + inQuotes(to) + " (" + systemMessage(error) + ")");
#endif
    if (::link(from.c_str(), to.c_str()) != 0) {
        const int linkError = errno;
        if (linkError == EEXIST) throwTaken(to);
        throw Failure("cannot rename " + inQuotes(from) + " to " + inQuotes(to) + " (" +
                      systemMessage(linkError) + ")");
    }
    ::unlink(from.c_str());
}

} // namespace paperloom::system
