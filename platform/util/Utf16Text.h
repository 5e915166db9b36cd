#pragma once

// UTF-16 code units to the program's UTF-8: the strict form refuses a
// surrogate without its pair, the shown form puts U+FFFD in its place, for a
// message that has to name text that cannot be converted. And UTF-8 to
// UTF-16, refusing text that is not UTF-8.

#include "platform/util/Utf8Append.h"
#include "platform/util/Utf8Decode.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace paperloom {

namespace detail {

// Appends units as UTF-8; an unpaired surrogate becomes U+FFFD, or, when
// strict, ends the conversion with false.
template <typename Unit>
bool appendUtf16(std::string& out, std::basic_string_view<Unit> units, bool strict) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = static_cast<char16_t>(units[i]);
        char32_t codePoint = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size()) {
            const char32_t next = static_cast<char16_t>(units[i + 1]);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                codePoint = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            }
        }
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
            if (strict) return false;
            codePoint = 0xFFFD;
        }
        ooxml::appendUtf8(out, codePoint);
    }
    return true;
}

} // namespace detail

// The units as UTF-8, or nothing when they are not valid UTF-16.
template <typename Unit>
std::optional<std::string> utf8FromUtf16(std::basic_string_view<Unit> units) {
    std::string out;
    out.reserve(units.size());
    if (!detail::appendUtf16(out, units, true)) return std::nullopt;
    return out;
}

// The units as UTF-8, each unpaired surrogate shown as U+FFFD.
template <typename Unit>
std::string utf8ShownFromUtf16(std::basic_string_view<Unit> units) {
    std::string out;
    out.reserve(units.size());
    detail::appendUtf16(out, units, false);
    return out;
}

// text as UTF-16 code units, or nothing when text is not valid UTF-8.
template <typename Unit>
std::optional<std::basic_string<Unit>> utf16FromUtf8(std::string_view text) {
    std::basic_string<Unit> units;
    units.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Decoded decoded = decodeUtf8At(text, at);
        if (decoded.length == 0) return std::nullopt;
        if (decoded.codePoint >= 0x10000) {
            const char32_t above = decoded.codePoint - 0x10000;
            units.push_back(static_cast<Unit>(0xD800 + (above >> 10)));
            units.push_back(static_cast<Unit>(0xDC00 + (above & 0x3FF)));
        } else {
            units.push_back(static_cast<Unit>(decoded.codePoint));
        }
        at += decoded.length;
    }
    return units;
}

} // namespace paperloom
