#pragma once

// Builds zip packages for tests from readable parts, straight with libzip,
// so a fixture shows what it holds and does not depend on the code under test.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace paperloom::test {

struct Part {
    std::string name;
    std::string content;
};

// The zip bytes holding parts in the order given (deflated).
std::string zipParts(const std::vector<Part>& parts);

// Writes zipParts(parts) to path.
void writePackage(const std::filesystem::path& path, const std::vector<Part>& parts);

// The inflated content of entry name in the zip file at path, read with
// libzip directly; fails the calling test when it is absent.
std::string readEntry(const std::filesystem::path& path, const std::string& name);

// The names of the entries of the zip file at path, in central-directory order.
std::vector<std::string> entryNames(const std::filesystem::path& path);

void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);

} // namespace paperloom::test
