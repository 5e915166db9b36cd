#pragma once

// Small UTF-8 text rules the filler and the workbook step share: trimming
// Unicode white space and finding characters XML 1.0 cannot hold.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace paperloom {

// text without leading and trailing Unicode white space (the ASCII spaces and
// controls, no-break space, the Unicode space separators, line and paragraph
// separators, U+0085).
std::string trimUnicodeSpace(std::string_view text);

struct BadCharacter {
    std::size_t offset = 0;      // byte offset in the text
    std::optional<char32_t> codePoint;  // empty when the bytes are not valid UTF-8
};

// The first character XML 1.0 cannot hold (controls other than tab, line feed
// and carriage return, surrogates, U+FFFE and U+FFFF), or malformed UTF-8.
std::optional<BadCharacter> findXmlInvalidCharacter(std::string_view text);

// "U+0007" style name of a code point, or "an invalid UTF-8 byte".
std::string describeCharacter(const BadCharacter& character);

} // namespace paperloom
