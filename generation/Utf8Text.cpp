/*
 * Decodes UTF-8 one character at a time to trim Unicode white space and to find characters XML
 * cannot hold. Both public scans rely on decodeAt, which reports malformed bytes through a zero
 * length instead of throwing, and each scan decides what that means: trimming treats such a byte
 * as ordinary text, while the XML check reports it. describeCharacter then words the finding for a
 * message.
 */
#include "generation/Utf8Text.h"

#include <cstdint>
#include <cstdio>

namespace paperloom {

namespace {

// A default-made Decoded has length 0, so returning {} is how decodeAt refuses a sequence.
struct Decoded {
    char32_t codePoint = 0;
    std::size_t length = 0;  // 0 when the bytes at the offset are not valid UTF-8
};

// Decodes the character at offset, refusing overlong forms, surrogates and
// code points past U+10FFFF.
Decoded decodeAt(std::string_view text, std::size_t offset) {
    const auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byteAt(offset);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t codePoint = 0;
    // The smallest code point that needs this many bytes; anything lower is an overlong form. C0
    // 80 decodes to 0, below 0x80, and is refused.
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
    // Must come before the loop, which would otherwise read past the end of a sequence cut short.
    if (offset + length > text.size()) return {};
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t next = byteAt(offset + i);
        if ((next & 0xC0) != 0x80) return {};
        // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return {};
    return {codePoint, length};
}

bool isUnicodeSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool isXmlCharacter(char32_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

std::string trimUnicodeSpace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const Decoded decoded = decodeAt(text, begin);
        if (decoded.length == 0 || !isUnicodeSpace(decoded.codePoint)) break;
        begin += decoded.length;
    }
    // Walk forward to find where the trailing run of spaces starts.
    std::size_t end = begin;
    for (std::size_t offset = begin; offset < text.size();) {
        const Decoded decoded = decodeAt(text, offset);
        // A malformed byte is stepped over singly, so the walk still advances, and it counts as
        // text, so spaces before it are kept. For "a b " end moves to 1, then to 3, and the last
        // space is left out.
        const std::size_t length = decoded.length == 0 ? 1 : decoded.length;
        offset += length;
        if (decoded.length == 0 || !isUnicodeSpace(decoded.codePoint)) end = offset;
    }
    return std::string(text.substr(begin, end - begin));
}

std::optional<BadCharacter> findXmlInvalidCharacter(std::string_view text) {
    for (std::size_t offset = 0; offset < text.size();) {
        if (static_cast<std::uint8_t>(text[offset]) >= 0x20) {
            const Decoded decoded = decodeAt(text, offset);
            // The empty code point sets malformed bytes apart from a character that decodes well
            // but is not allowed.
            if (decoded.length == 0) return BadCharacter{offset, std::nullopt};
            if (!isXmlCharacter(decoded.codePoint)) return BadCharacter{offset, decoded.codePoint};
            offset += decoded.length;
        } else {
            // Bytes below 0x20 are whole characters in UTF-8, so the byte is its own code point
            // and needs no decoding.
            const char32_t control = static_cast<std::uint8_t>(text[offset]);
            if (!isXmlCharacter(control)) return BadCharacter{offset, control};
            ++offset;
        }
    }
    return std::nullopt;
}

std::string describeCharacter(const BadCharacter& character) {
    if (!character.codePoint) return "an invalid UTF-8 byte";
    char buffer[16];
    // Four digits are the minimum, not the limit: the largest code point prints as "U+10FFFF",
    // which still fits the buffer.
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(*character.codePoint));
    return buffer;
}

} // namespace paperloom
