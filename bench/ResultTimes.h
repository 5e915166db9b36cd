#pragma once

// When a run made its result folder and wrote its first document, read from
// the file system's own timestamps after the run: the folder's birth time
// and the earliest modification time among the documents in it. The kernel
// stamps files from a clock that advances once a tick, so these are good to
// a few milliseconds.

#include <chrono>
#include <filesystem>
#include <optional>

namespace paperloom::bench {

struct ResultTimes {
    // Seconds after the run started; none where the file system keeps no
    // birth times, or the folder holds no document.
    std::optional<double> folderMade;
    std::optional<double> firstDocument;
};

ResultTimes resultTimes(const std::filesystem::path& folder, std::chrono::system_clock::time_point started);

} // namespace paperloom::bench
