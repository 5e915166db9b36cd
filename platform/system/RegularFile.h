#pragma once

// Reading an input file whole (the template, the picture, the workbook), for
// SystemFileSystem::readFile. The name must lead, after following links, to a
// regular file; a folder, a named pipe or a device is refused before anything
// is read (a pipe would block the program, a folder has no bytes). The file's
// size is known before reading, and exactly that many bytes are read.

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

private:
    std::string description_;
    std::uint64_t size_ = 0;
#ifdef _WIN32
    void* handle_;
#else
    int descriptor_;
#endif
};

} // namespace paperloom::system
