#pragma once

// The one UTF-8 decoder: the character at an offset, refusing malformed,
// truncated and overlong sequences, surrogates and code points past U+10FFFF.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace paperloom {

struct Utf8Decoded {
    char32_t codePoint = 0;
    std::size_t length = 0; // 0 when the bytes at the offset are not valid UTF-8
};

inline Utf8Decoded decodeUtf8At(std::string_view text, std::size_t offset) {
    const auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byteAt(offset);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2; codePoint = lead & 0x1Fu; minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3; codePoint = lead & 0x0Fu; minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4; codePoint = lead & 0x07u; minimum = 0x10000;
    } else {
        return {};
    }
    if (offset + length > text.size()) return {};
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t next = byteAt(offset + i);
        if ((next & 0xC0) != 0x80) return {};
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return {};
    return {codePoint, length};
}

// The offset of the first byte of text that is not part of a UTF-8
// character, or nothing when all of text is UTF-8.
inline std::optional<std::size_t> firstNonUtf8Byte(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = decodeUtf8At(text, at).length;
        if (length == 0) return at;
        at += length;
    }
    return std::nullopt;
}

} // namespace paperloom
