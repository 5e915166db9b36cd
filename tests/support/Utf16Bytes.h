#pragma once

// Text as UTF-16 bytes with the byte-order mark, as PowerShell 5's ">" and
// Notepad's "UTF-16" write answer files.

#include <string>
#include <string_view>

namespace paperloom::test {

inline std::string utf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

} // namespace paperloom::test
