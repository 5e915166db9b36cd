/*
 * Turns file system timestamps into seconds since a run's start. resultTimes asks stampOf for the
 * folder's birth time and for each .docx file's modification time, and keeps the earliest of the
 * latter. Outside Linux stampOf gives none, so both results stay empty.
 */
#include "bench/ResultTimes.h"

#include <sys/stat.h>

#include <fcntl.h>

namespace paperloom::bench {

namespace {

enum class Stamp { birth, modification };

// Nanoseconds since the epoch of one of path's timestamps, or none.
std::optional<long long> stampOf(const std::filesystem::path& path, Stamp stamp) {
#if defined(__linux__)
    const unsigned wanted = stamp == Stamp::birth ? STATX_BTIME : STATX_MTIME;
    struct statx status {};
    // A successful call may still leave out a field the file system does not keep, so the returned
    // mask is checked too.
    if (::statx(AT_FDCWD, path.c_str(), 0, wanted, &status) != 0 || !(status.stx_mask & wanted)) return std::nullopt;
    const struct statx_timestamp& time = stamp == Stamp::birth ? status.stx_btime : status.stx_mtime;
    return static_cast<long long>(time.tv_sec) * 1'000'000'000LL + time.tv_nsec;
#else
    (void)path;
    (void)stamp;
    return std::nullopt;
#endif
}

} // namespace

ResultTimes resultTimes(const std::filesystem::path& folder, std::chrono::system_clock::time_point started) {
    const long long start =
        std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count();
    // Subtracting as integers before dividing keeps the nanoseconds that a double cannot hold for
    // a time since the epoch.
    const auto after = [start](long long stamp) { return static_cast<double>(stamp - start) / 1e9; };
    ResultTimes times;
    if (const auto born = stampOf(folder, Stamp::birth)) times.folderMade = after(*born);
    std::optional<long long> first;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".docx") continue;
        const auto written = stampOf(entry.path(), Stamp::modification);
        if (written && (!first || *written < *first)) first = written;
    }
    if (first) times.firstDocument = after(*first);
    return times;
}

} // namespace paperloom::bench
