// The POSIX operations a save is made of that never replace an existing file:
// creating a file under a free name (O_EXCL), renaming onto a free name
// (renameat2 with RENAME_NOREPLACE) and hard-linking onto a free name.

#include "platform/system/FileSystem.h"
#include "platform/system/FileSystemMessages.h"

#include "platform/util/Failure.h"
#include "platform/util/Utf8Path.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace paperloom::system {

namespace {


// A refusal naming path and the system's reason; a name too long for the file
// system, and one refused as invalid or missing its folder, are their own
// kinds, so that the caller can say where the name came from.
[[noreturn]] void throwRefused(int error, const std::string& what, const std::filesystem::path& path,
                               const std::string& advice) {
    std::string message = "cannot " + what + " (" + systemErrorText(error) + ")";
    if (!advice.empty()) message += "; " + advice;
    if (error == ENAMETOOLONG) throw NameTooLong(message, path);
    if (refusesName(error)) throw NameRefused(message, path);
    throw Failure(message);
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

// Errors meaning the file system lacks the operation rather than refusing
// this one: EINVAL/ENOSYS/EOPNOTSUPP for the RENAME_NOREPLACE flag, and for
// link also EPERM, which FUSE file systems without hard links (exFAT) answer.
bool renameFlagUnsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }
bool linkUnsupported(int error) { return error == EPERM || error == ENOSYS || error == EOPNOTSUPP; }

} // namespace

bool SystemFileSystem::writeNewFile(const std::filesystem::path& path, std::string_view bytes) const {
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.get() < 0) {
        const int error = errno;
        if (error == EEXIST) return false;
        throwRefused(error, "create " + inQuotes(utf8Path(path)), path, "check that the folder exists and is writable");
    }
    const auto fail = [&](int error) {
        ::close(file.release());
        ::unlink(path.c_str());
        throwRefused(error, "write " + inQuotes(utf8Path(path)), path,
                     "check the free space and the permissions of the folder");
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
        throwRefused(error, "write " + inQuotes(utf8Path(path)), path,
                     "check the free space and the permissions of the folder");
    }
    return true;
}

NoReplaceOutcome SystemFileSystem::renameNoReplace(const std::filesystem::path& from,
                                                   const std::filesystem::path& to) const {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return NoReplaceOutcome::done;
    const int error = errno;
    if (error == EEXIST) return NoReplaceOutcome::taken;
    if (renameFlagUnsupported(error)) return NoReplaceOutcome::unsupported;
    throwRefused(error, "rename " + inQuotes(utf8Path(from)) + " to " + inQuotes(utf8Path(to)), to, "");
#else
    (void)from;
    (void)to;
    return NoReplaceOutcome::unsupported;
#endif
}

NoReplaceOutcome SystemFileSystem::linkNoReplace(const std::filesystem::path& from,
                                                 const std::filesystem::path& to) const {
    if (::link(from.c_str(), to.c_str()) == 0) return NoReplaceOutcome::done;
    const int error = errno;
    if (error == EEXIST) return NoReplaceOutcome::taken;
    if (linkUnsupported(error)) return NoReplaceOutcome::unsupported;
    throwRefused(error, "link " + inQuotes(utf8Path(from)) + " to " + inQuotes(utf8Path(to)), to, "");
}

} // namespace paperloom::system
