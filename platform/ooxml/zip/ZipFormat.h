#pragma once

// The zip format as the directory reader and the package assembler both
// meet it: the records' signatures and fixed sizes, little-endian reads that
// say when they do not fit, the walk over an extra block's fields, and
// little-endian writes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace paperloom::ooxml {

inline constexpr std::uint32_t localHeaderSignature = 0x04034b50;
inline constexpr std::uint32_t centralRecordSignature = 0x02014b50;
inline constexpr std::uint32_t endRecordSignature = 0x06054b50;
inline constexpr std::uint16_t zip64ExtraField = 0x0001;
inline constexpr std::size_t localHeaderSize = 30;
inline constexpr std::size_t centralRecordSize = 46;
inline constexpr std::size_t endRecordSize = 22;

class ZipBytes {
public:
    explicit ZipBytes(std::string_view bytes) : bytes_(bytes) {}

    bool has(std::uint64_t offset, std::uint64_t count) const {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }
    std::uint64_t read(std::uint64_t offset, int width) const {
        std::uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(bytes_[static_cast<std::size_t>(offset) + static_cast<std::size_t>(i)]);
        return value;
    }
    std::uint16_t u16(std::uint64_t offset) const { return static_cast<std::uint16_t>(read(offset, 2)); }
    std::uint32_t u32(std::uint64_t offset) const { return static_cast<std::uint32_t>(read(offset, 4)); }
    std::uint64_t u64(std::uint64_t offset) const { return read(offset, 8); }
    std::string_view slice(std::uint64_t offset, std::uint64_t count) const {
        return bytes_.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
    }
    std::size_t size() const { return bytes_.size(); }

private:
    std::string_view bytes_;
};

// Calls visit(id, offset, length) for each field of the extra block at
// [begin, begin + length); a field running past the block ends the walk.
// True when the fields fill the block exactly.
template <typename Visit>
bool forEachExtraField(const ZipBytes& bytes, std::uint64_t begin, std::uint64_t length, Visit&& visit) {
    std::uint64_t at = begin;
    const std::uint64_t end = begin + length;
    while (at + 4 <= end) {
        const std::uint16_t id = bytes.u16(at);
        const std::uint16_t size = bytes.u16(at + 2);
        if (at + 4 + size > end) return false;
        visit(id, at + 4, size);
        at += 4 + size;
    }
    return at == end;
}

inline void put16(std::string& out, std::uint64_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

inline void put32(std::string& out, std::uint64_t value) {
    put16(out, value & 0xFFFF);
    put16(out, (value >> 16) & 0xFFFF);
}

// Overwrites the four bytes at `at` of out with value.
inline void set32(std::string& out, std::size_t at, std::uint64_t value) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace paperloom::ooxml
