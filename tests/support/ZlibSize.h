#pragma once

// What zlib makes of a text at its default level 6, for tests that hold the
// program's compression to no more than that.

#include <zlib.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace paperloom::test {

// The size of text deflated by zlib at level 6, as a raw deflate stream.
inline std::size_t zlibLevelSixSize(std::string_view text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string bytes(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(bytes.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), 6) != Z_OK)
        throw std::runtime_error("zlib could not compress the text");
    return size - 6; // zlib's own stream adds a 2-byte header and a 4-byte checksum
}

} // namespace paperloom::test
