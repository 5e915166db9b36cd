/*
 * Trims and checks UTF-8 by stepping through it one decoded character at a time, with offsets
 * counted in bytes. The two scans treat malformed bytes differently: trimming keeps them as
 * content, while the XML check stops at the first one and returns its offset. describeCharacter
 * then words that result for a message.
 */
#include "platform/util/Utf8Text.h"

#include "platform/util/Utf8Decode.h"

#include <cstdint>
#include <cstdio>

namespace paperloom {

namespace {

bool isUnicodeSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

} // namespace

bool isXmlCharacter(char32_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

std::string trimUnicodeSpace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const Utf8Decoded decoded = decodeUtf8At(text, begin);
        if (decoded.length == 0 || !isUnicodeSpace(decoded.codePoint)) break;
        begin += decoded.length;
    }
    // Walk forward to find where the trailing run of spaces starts.
    std::size_t end = begin;
    // end moves past each character that is not a space and stays put over spaces: for "a b"
    // followed by two spaces it stops at 3. When the text is all spaces, begin is already at its
    // end and the result is empty.
    for (std::size_t offset = begin; offset < text.size();) {
        const Utf8Decoded decoded = decodeUtf8At(text, offset);
        // A malformed byte counts as one byte of content, so the loop still advances.
        const std::size_t length = decoded.length == 0 ? 1 : decoded.length;
        offset += length;
        if (decoded.length == 0 || !isUnicodeSpace(decoded.codePoint)) end = offset;
    }
    return std::string(text.substr(begin, end - begin));
}

std::optional<BadCharacter> findXmlInvalidCharacter(std::string_view text) {
    for (std::size_t offset = 0; offset < text.size();) {
        // Bytes below 0x20 are whole characters in UTF-8 and skip the decoder.
        if (static_cast<std::uint8_t>(text[offset]) >= 0x20) {
            const Utf8Decoded decoded = decodeUtf8At(text, offset);
            if (decoded.length == 0) return BadCharacter{offset, std::nullopt};
            if (!isXmlCharacter(decoded.codePoint)) return BadCharacter{offset, decoded.codePoint};
            offset += decoded.length;
        } else {
            const char32_t control = static_cast<std::uint8_t>(text[offset]);
            if (!isXmlCharacter(control)) return BadCharacter{offset, control};
            ++offset;
        }
    }
    return std::nullopt;
}

std::string codePointName(char32_t codePoint) {
    // Even eight hex digits after "U+" fit, with the terminator.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(codePoint));
    return buffer;
}

std::string describeCharacter(const BadCharacter& character) {
    if (!character.codePoint) return "an invalid UTF-8 byte";
    return codePointName(*character.codePoint);
}

} // namespace paperloom
