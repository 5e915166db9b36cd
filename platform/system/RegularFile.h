#pragma once

// Reading an input file (the template, the picture, the workbook), whole or
// its first bytes, for SystemFileSystem::readFile and readFileStart. The name must lead, after following links, to a
// regular file; a folder, a named pipe or a device is refused before anything
// is read (a pipe would block the program, a folder has no bytes). The file's
// size is known before reading, and exactly that many bytes are read.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace paperloom::system {

class RegularFile {
public:
    // Opens path. description names the file in messages ("the picture
    // '/home/jane/logo.png'"); expected says what it should be ("a picture
    // file"). Throws Failure when it cannot be opened or is not a regular file.
    RegularFile(const std::filesystem::path& path, std::string description, std::string expected);
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    // The file's size in bytes when it was opened.
    std::uint64_t size() const { return size_; }
    // The whole file; throws Failure when it cannot be read or is not
    // size() bytes long any more.
    std::string readAll();
    // The first count bytes, or the whole file when it is shorter; throws
    // Failure when it cannot be read.
    std::string readStart(std::size_t count);

private:
    // Reads up to count bytes into bytes, stopping early only at the end of
    // the file; returns how many it read.
    std::size_t readUpTo(char* bytes, std::size_t count);

    std::string description_;
    std::uint64_t size_ = 0;
#ifdef _WIN32
    void* handle_;
#else
    int descriptor_;
#endif
};

} // namespace paperloom::system
