/*
 * Weighs the files a run left in a folder and recompresses the main part of some of them to get a
 * yardstick. measureOutputs lists and sorts the folder, adds up all the sizes, then passes a
 * spread of files to ratiosToZlib6 and keeps the worst of each ratio. inflatedEntrySize stands
 * apart and reads one entry's recorded size without inflating it.
 */
#include "bench/OutputSizes.h"

#include "bench/ZipFiles.h"
#include "platform/util/Failure.h"

#include <algorithm>
#include <string>
#include <vector>

namespace paperloom::bench {

namespace {

struct Zlib6Ratios {
    double packageRatio = 0;
    double mainPartRatio = 0;
};

// The main part's compressed size over zlib-6's for its inflated bytes, and
// the package's size over its size were the main part deflated by zlib at
// level 6: only the main part's compressed bytes differ between the two.
Zlib6Ratios ratiosToZlib6(const std::filesystem::path& path, const std::string& mainPart) {
    ArchivePtr archive = openArchive(path, ZIP_RDONLY);
    zip_int64_t index = zip_name_locate(archive.get(), mainPart.c_str(), 0);
    if (index < 0) throw Failure("'" + path.string() + "' has no " + mainPart);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &stat) < 0)
        throw Failure("cannot stat " + mainPart + " in '" + path.string() + "'");
    std::string document = readEntry(archive.get(), static_cast<zip_uint64_t>(index), path);
    auto size = static_cast<double>(std::filesystem::file_size(path));
    auto compressed = static_cast<double>(stat.comp_size);
    auto zlib6 = static_cast<double>(zlibDeflate(document, 6).size());
    // A package of 1000 bytes whose main part takes 600, against 500 from zlib, gives 1000 / 900 =
    // 1.11 and 600 / 500 = 1.2.
    return {size / (size - compressed + zlib6), compressed / zlib6};
}

} // namespace

OutputSizes measureOutputs(const std::filesystem::path& folder, std::size_t sampleLimit, const std::string& mainPart) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // A directory listing comes in no fixed order, so sorting makes the sample the same on each
    // call.
    std::sort(files.begin(), files.end());

    OutputSizes sizes;
    sizes.packages = files.size();
    for (const auto& file : files) sizes.totalBytes += std::filesystem::file_size(file);
    if (files.empty() || sampleLimit == 0) return sizes;
    // The division rounds down, so the step alone could visit too many files. With 1000 files and
    // a limit of 16 the step is 62, and the count in checked ends the loop after index 930.
    std::size_t step = std::max<std::size_t>(1, files.size() / sampleLimit);
    for (std::size_t index = 0; index < files.size() && sizes.checked < sampleLimit; index += step) {
        Zlib6Ratios ratios = ratiosToZlib6(files[index], mainPart);
        sizes.worstRatioToZlib6 = std::max(sizes.worstRatioToZlib6, ratios.packageRatio);
        sizes.worstMainRatioToZlib6 = std::max(sizes.worstMainRatioToZlib6, ratios.mainPartRatio);
        ++sizes.checked;
    }
    return sizes;
}

std::uint64_t inflatedEntrySize(const std::filesystem::path& path, const char* name) {
    ArchivePtr archive = openArchive(path, ZIP_RDONLY);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive.get(), name, 0, &stat) < 0)
        throw Failure("'" + path.string() + "' has no " + name);
    return stat.size;
}

} // namespace paperloom::bench
