#pragma once

// Conversions between std::filesystem::path and the UTF-8 text the program
// uses everywhere else. On Windows the path holds UTF-16 and these convert;
// text that does not convert (UTF-8 that is not valid, a name with a lone
// UTF-16 surrogate) throws Failure naming the text, with U+FFFD shown where
// it cannot be shown. On POSIX systems they copy the bytes, which cannot fail.

#include <filesystem>
#include <string>
#include <string_view>

namespace paperloom {

#ifdef _WIN32

// The path as UTF-8 text, for messages and for comparing names.
std::string utf8Path(const std::filesystem::path& path);

// A path from UTF-8 text.
std::filesystem::path pathFromUtf8(std::string_view text);

// The path as UTF-8 text where it converts, else shown with U+FFFD for each
// lone surrogate: for listings and messages, which must not fail on a name.
std::string shownPath(const std::filesystem::path& path);

#else

inline std::string utf8Path(const std::filesystem::path& path) { return path.native(); }

inline std::filesystem::path pathFromUtf8(std::string_view text) { return std::filesystem::path(std::string(text)); }

inline std::string shownPath(const std::filesystem::path& path) { return path.native(); }

#endif

} // namespace paperloom
