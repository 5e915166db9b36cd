#pragma once

// The UTF-8 text rules the layers share, on top of the one decoder
// (Utf8Decode.h): trimming Unicode white space, and the characters XML 1.0
// can hold.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace paperloom {

// text without leading and trailing Unicode white space (the ASCII spaces and
// controls, no-break space, the Unicode space separators, line and paragraph
// separators, U+0085). This is the rule for what a person typed, such as a
// header label; values read from XML markup, where only XML's own four space
// characters count, are trimmed with trimXmlSpace (XmlSpace.h).
std::string trimUnicodeSpace(std::string_view text);

// Whether XML 1.0 can hold the code point: tab, line feed, carriage return
// and U+0020 up to U+10FFFF except the surrogates, U+FFFE and U+FFFF.
bool isXmlCharacter(char32_t codePoint);

struct BadCharacter {
    std::size_t offset = 0;      // byte offset in the text
    std::optional<char32_t> codePoint;  // empty when the bytes are not valid UTF-8
};

// The first character XML 1.0 cannot hold, or malformed UTF-8.
std::optional<BadCharacter> findXmlInvalidCharacter(std::string_view text);

// "U+0007": a code point as Unicode writes it, at least four hex digits.
std::string codePointName(char32_t codePoint);

// codePointName of the character, or "an invalid UTF-8 byte".
std::string describeCharacter(const BadCharacter& character);

} // namespace paperloom
