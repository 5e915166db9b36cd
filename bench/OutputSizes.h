#pragma once

// The size of a run's output packages, and how each compares with zlib at
// level 6: its main part's compressed bytes against zlib-6's for the same
// inflated bytes, and the whole package against the same package with its
// main part at zlib-6.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace paperloom::bench {

struct OutputSizes {
    std::size_t packages = 0;
    std::uint64_t totalBytes = 0;
    // Largest size / size-with-the-main-part-at-zlib-6 among the packages checked.
    double worstRatioToZlib6 = 0;
    // Largest compressed main part / the same part deflated by zlib at level 6.
    double worstMainRatioToZlib6 = 0;
    std::size_t checked = 0;
};

// Sizes every package in folder; compares at most sampleLimit of them, spread
// evenly over the folder's sorted listing, by their main part mainPart.
OutputSizes measureOutputs(const std::filesystem::path& folder, std::size_t sampleLimit,
                           const std::string& mainPart = "word/document.xml");

// The inflated size of entry name of the package at path.
std::uint64_t inflatedEntrySize(const std::filesystem::path& path, const char* name);

} // namespace paperloom::bench
