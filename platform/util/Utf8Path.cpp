// The Windows conversions between paths (UTF-16) and UTF-8 text, done here
// rather than by std::filesystem, whose failure ("filesystem error: Cannot
// convert character sequence") names neither the text nor what to do.

#include "platform/util/Utf8Path.h"

#ifdef _WIN32

#include "platform/util/Failure.h"
#include "platform/util/Utf16Text.h"
#include "platform/util/Utf8Append.h"
#include "platform/util/Utf8Decode.h"

#include <optional>

namespace paperloom {

namespace {

// text with each byte that is not part of a UTF-8 character shown as U+FFFD.
std::string shownUtf8(std::string_view text) {
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Decoded decoded = decodeUtf8At(text, at);
        if (decoded.length == 0) {
            ooxml::appendUtf8(shown, 0xFFFD);
            ++at;
        } else {
            shown.append(text.substr(at, decoded.length));
            at += decoded.length;
        }
    }
    return shown;
}

} // namespace

std::string utf8Path(const std::filesystem::path& path) {
    const std::wstring& native = path.native();
    std::optional<std::string> text = utf8FromUtf16(std::wstring_view(native));
    if (!text) {
        throw Failure("the name " + inQuotes(utf8ShownFromUtf16(std::wstring_view(native))) +
                      " holds a character that is not valid Unicode (an unpaired UTF-16 surrogate, shown as "
                      "\xEF\xBF\xBD); rename that file or folder and run again");
    }
    return std::move(*text);
}

std::filesystem::path pathFromUtf8(std::string_view text) {
    std::optional<std::wstring> wide = utf16FromUtf8<wchar_t>(text);
    if (!wide) {
        throw Failure("the name " + inQuotes(shownUtf8(text)) +
                      " is not valid UTF-8 text (each byte that is not is shown as \xEF\xBF\xBD), so Windows "
                      "cannot take it as a file name");
    }
    return std::filesystem::path(std::move(*wide));
}

std::string shownPath(const std::filesystem::path& path) {
    return utf8ShownFromUtf16(std::wstring_view(path.native()));
}

} // namespace paperloom

#endif
