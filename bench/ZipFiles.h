#pragma once

// Small libzip helpers the benchmark tools share: write a package from parts,
// read an entry back, and look at an entry's stored size. Failures throw
// paperloom::Failure naming the file.

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace paperloom::bench {

struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ZipDiscard>;

ArchivePtr openArchive(const std::filesystem::path& path, int flags);
// zip_close, turning a failure into a Failure; the handle is released either way.
void closeArchive(ArchivePtr archive, const std::filesystem::path& path);

struct NamedPart {
    std::string name;
    std::string content;
};

// Writes parts, deflated at libzip's default level, in the order given.
void writeZip(const std::filesystem::path& path, const std::vector<NamedPart>& parts);

// The inflated bytes of entry index.
std::string readEntry(zip_t* archive, std::uint64_t index, const std::filesystem::path& path);

// The bytes of a file.
std::string readWholeFile(const std::filesystem::path& path);
void writeWholeFile(const std::filesystem::path& path, const std::string& bytes);

// data deflated as a raw deflate stream by zlib at level.
std::string zlibDeflate(const std::string& data, int level);

} // namespace paperloom::bench
