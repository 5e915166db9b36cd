#pragma once

// Small libzip helpers the benchmark tools share: open and close an archive,
// read an entry back, and deflate as zlib does. Failures throw
// paperloom::Failure naming the file. The workloads' packages are written by
// the tests' package builder (tests/support/PackageBuilder.h).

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

// The inflated bytes of entry index.
std::string readEntry(zip_t* archive, std::uint64_t index, const std::filesystem::path& path);

// The bytes of a file.
std::string readWholeFile(const std::filesystem::path& path);
void writeWholeFile(const std::filesystem::path& path, const std::string& bytes);

// data deflated as a raw deflate stream by zlib at level.
std::string zlibDeflate(const std::string& data, int level);

} // namespace paperloom::bench
