#pragma once

// Numbers written in ASCII digits, as markup and escapes write them: the
// value of one hex digit, and a whole unsigned number that is all of a text.

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace paperloom {

// 0 to 15 for 0-9, a-f and A-F; -1 for any other character.
inline int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// text read as a decimal number of type Unsigned; nothing when text is
// empty, holds anything but the digits (no sign, no white space) or does not
// fit.
template <typename Unsigned>
std::optional<Unsigned> wholeNumber(std::string_view text) {
    // Up to nine digits fit any 32-bit or wider type: summed directly, which
    // is most of the indexes a workbook holds, without from_chars' handling
    // of any base.
    if constexpr (sizeof(Unsigned) >= 4) {
        if (!text.empty() && text.size() <= 9) {
            Unsigned sum = 0;
            for (char c : text) {
                const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
                if (digit > 9) return std::nullopt;
                sum = static_cast<Unsigned>(sum * 10 + digit);
            }
            return sum;
        }
    }
    Unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace paperloom
