#pragma once

// A byte count as messages give it: "256 MiB" when it is a whole number of
// MiB, else "1234 bytes".

#include <cstdint>
#include <string>

namespace paperloom {

inline std::string describeByteSize(std::uint64_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

} // namespace paperloom
