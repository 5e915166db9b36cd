#include "platform/system/TemporaryNames.h"

#include <cstdio>
#include <random>

namespace paperloom::system {

namespace {

// 64 bits from the system's random source, never 0 (which marks "not seeded").
std::uint64_t randomStart() {
    std::random_device device;
    const std::uint64_t high = device();
    const std::uint64_t low = device();
    const std::uint64_t start = (high << 32) ^ low;
    return start != 0 ? start : 1;
}

// SplitMix64's output function: a bijection on 64 bits that scatters
// consecutive inputs, so distinct inputs give distinct names.
std::uint64_t scattered(std::uint64_t value) {
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9u;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBu;
    return value ^ (value >> 31);
}

} // namespace

std::string TemporaryNames::next() const {
    std::uint64_t start = start_.load(std::memory_order_relaxed);
    if (start == 0) {
        const std::uint64_t seeded = randomStart();
        // When another thread seeded first, start now holds its seed.
        if (start_.compare_exchange_strong(start, seeded, std::memory_order_relaxed)) start = seeded;
    }
    // Name n comes from the point start + n * gamma (gamma is odd, so the
    // points are distinct for 2^64 names), scattered, masked with a key
    // drawn from the seed and scattered again: every step is a bijection, so
    // no name repeats, and one name seen does not give away the next, as
    // undoing the steps would need the seed.
    constexpr std::uint64_t gamma = 0x9E3779B97F4A7C15u;
    const std::uint64_t key = scattered(start ^ 0x5851F42D4C957F2Du);
    const std::uint64_t n = count_.fetch_add(1, std::memory_order_relaxed);
    const std::uint64_t digits = scattered(scattered(start + n * gamma) ^ key);
    char name[temporaryNameLength + 1];
    std::snprintf(name, sizeof name, ".~pl%016llx.tmp", static_cast<unsigned long long>(digits));
    return name;
}

} // namespace paperloom::system
