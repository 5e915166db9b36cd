// The portable half of RegularFile: whole-file and first-bytes reads over
// each system's readUpTo (RegularFile*.cpp).

#include "platform/system/RegularFile.h"

#include "platform/util/Failure.h"

#include <algorithm>

namespace paperloom::system {

std::string RegularFile::readAll() {
    std::string bytes(static_cast<std::size_t>(size_), '\0');
    if (readUpTo(bytes.data(), bytes.size()) != bytes.size())
        throw Failure("cannot read " + description_ + ": it became shorter while it was read; try again");
    return bytes;
}

std::string RegularFile::readStart(std::size_t count) {
    std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(count, size_)), '\0');
    bytes.resize(readUpTo(bytes.data(), bytes.size()));
    return bytes;
}

} // namespace paperloom::system
