/*
 * Opens a file, checks through the open descriptor that it is a regular one, and records its size
 * before any byte is read. The portable readAll and readStart size their buffers from that and
 * fill them through readUpTo. Reading goes on from the descriptor's current offset, so a second
 * read on one object does not start over.
 */
#include "platform/system/RegularFile.h"

#include "platform/util/Failure.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace paperloom::system {

namespace {


std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

} // namespace

RegularFile::RegularFile(const std::filesystem::path& path, std::string description, std::string expected)
    : description_(std::move(description)) {
    // O_NONBLOCK: opening a named pipe would otherwise wait for a writer. It
    // changes nothing for a regular file.
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor_ < 0) {
        throw Failure("cannot open " + description_ + " (" + systemErrorText(errno) +
                      "); check that the file exists and is readable");
    }
    struct stat status {};
    // Asks about the open descriptor, not the name, so the file checked is the file read.
    if (::fstat(descriptor_, &status) != 0) {
        // Saved because close may change errno. The close is needed here: a constructor that
        // throws never runs the destructor.
        const int error = errno;
        ::close(descriptor_);
        throw Failure("cannot read " + description_ + " (" + systemErrorText(error) + ")");
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor_);
        throw Failure(description_ + " is " + kindOf(status.st_mode) + "; expected " + expected);
    }
    size_ = static_cast<std::uint64_t>(status.st_size);
}

RegularFile::~RegularFile() { ::close(descriptor_); }

std::size_t RegularFile::readUpTo(char* bytes, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
        const ssize_t read = ::read(descriptor_, bytes + got, count - got);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0)
            throw Failure("cannot read " + description_ + " (" + systemErrorText(errno) +
                          "); check that the file is readable");
        // End of file: the short count returned is how readAll notices a file that shrank.
        if (read == 0) break;
        got += static_cast<std::size_t>(read);
    }
    return got;
}

} // namespace paperloom::system
