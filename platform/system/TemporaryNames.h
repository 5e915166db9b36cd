#pragma once

// Names for the temporary a save writes before the file takes its own name
// (AtomicSave.h): ".~pl", 16 hexadecimal digits and ".tmp", hidden on POSIX
// systems and short whatever the document's name. The digits come from a
// sequence seeded once, from the system's random source, when the first name
// is asked for: every save of a run draws the next name instead of seeding a
// generator of its own. Within one sequence no name repeats; another run
// starts from another random point, so runs saving into one folder at the
// same time do not meet, and a save that does meet a taken name tries the next.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace paperloom::system {

// The length of every temporary's name, in bytes.
inline constexpr std::size_t temporaryNameLength = 24;

class TemporaryNames {
public:
    TemporaryNames() = default;
    // A copy has a sequence of its own, seeded afresh, rather than repeating
    // the names of the original.
    TemporaryNames(const TemporaryNames&) noexcept {}
    TemporaryNames& operator=(const TemporaryNames&) noexcept { return *this; }

    // The next name; safe to call from several threads at once.
    std::string next() const;

private:
    mutable std::atomic<std::uint64_t> start_{0}; // 0 until seeded
    mutable std::atomic<std::uint64_t> count_{0}; // names handed out
};

} // namespace paperloom::system
