#pragma once

// The one builder of zip packages for tests, fuzz harnesses and the
// benchmark: a package is a list of named parts holding readable text,
// zipped straight with libzip, so a fixture shows what it holds and does not
// depend on the code under test. WordPackage.h and WorkbookPackage.h give the
// parts of minimal .docx and .xlsx packages, Pictures.h small pictures, and
// RawZip.h zips written byte by byte for damage libzip will not write.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace paperloom::test {

// How a part's entry is stored. libzipDefault deflates, at libzip's default
// level, unless deflating makes the entry larger.
enum class Storage { libzipDefault, deflated, stored };

struct Part {
    std::string name;
    std::string content;
    Storage storage = Storage::libzipDefault;
    std::uint32_t level = 0; // for deflated: 1 to 9, 0 for libzip's default
};

// The zip bytes holding parts in the order given.
std::string zipParts(const std::vector<Part>& parts);

// Writes zipParts(parts) to path.
void writePackage(const std::filesystem::path& path, const std::vector<Part>& parts);

// parts with the content of part name replaced; fails when there is no such part.
std::vector<Part> withPart(std::vector<Part> parts, const std::string& name, std::string content);

// parts without part name; fails when there is no such part.
std::vector<Part> withoutPart(std::vector<Part> parts, const std::string& name);

// The inflated content of entry name in the zip file at path, read with
// libzip directly; fails the calling test when it is absent.
std::string readEntry(const std::filesystem::path& path, const std::string& name);

// The names of the entries of the zip file at path, in central-directory order.
std::vector<std::string> entryNames(const std::filesystem::path& path);

void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);

} // namespace paperloom::test
