#pragma once

// Conversions between std::filesystem::path and the UTF-8 text the program
// uses everywhere else. On Windows the path holds UTF-16 and these convert;
// on POSIX systems they copy the bytes.

#include <filesystem>
#include <string>
#include <string_view>

namespace paperloom {

// The path as UTF-8 text, for messages and for comparing names.
inline std::string utf8Path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A path from UTF-8 text.
inline std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace paperloom
