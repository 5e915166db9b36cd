/*
 * Cuts a file name down to the part that counts, then compares it with the four fixed names and
 * after that with a three-letter stem plus one digit.
 */
#include "generation/WindowsDeviceName.h"

#include "platform/util/AsciiCase.h"

#include <array>

namespace paperloom {

std::optional<std::string> windowsDeviceName(std::string_view fileName) {
    // Without a dot, find returns npos and substr keeps the whole name.
    std::string_view part = fileName.substr(0, fileName.find('.'));
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    static constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    for (const std::string_view device : plain) {
        if (ooxml::equalsIgnoringAsciiCase(part, device)) return std::string(device);
    }
    // A part under three bytes would make substr(3) below throw std::out_of_range.
    if (part.size() < 4) return std::nullopt;
    const std::string_view stem = part.substr(0, 3);
    if (!ooxml::equalsIgnoringAsciiCase(stem, "COM") && !ooxml::equalsIgnoringAsciiCase(stem, "LPT"))
        return std::nullopt;
    // Bytes, not characters: a superscript takes two, and "COM10" leaves "10", which matches
    // neither form.
    const std::string_view number = part.substr(3);
    // The superscript digits in UTF-8: ¹ U+00B9, ² U+00B2, ³ U+00B3.
    static constexpr std::array<std::string_view, 3> superscripts = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
    const bool digit = number.size() == 1 && number[0] >= '1' && number[0] <= '9';
    bool superscript = false;
    for (const std::string_view form : superscripts) superscript = superscript || number == form;
    if (!digit && !superscript) return std::nullopt;
    // Only the stem's case needs restoring: "lpt3" gives "LPT3".
    return ooxml::asciiLower(stem) == "com" ? "COM" + std::string(number) : "LPT" + std::string(number);
}

} // namespace paperloom
