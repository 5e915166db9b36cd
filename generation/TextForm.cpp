/*
 * Turns one cell value into the text that takes a tag's place. textForm looks at which type the
 * value holds, answers the simple ones itself and passes floats, date-times and times of day to
 * the three helpers above it. Nothing is kept between calls. Float digits come from std::to_chars,
 * so the decimal point does not follow the locale.
 */
#include "generation/TextForm.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace paperloom {

namespace {

// The shortest decimal that reads back as value: std::to_chars gives the
// digits and the exponent; the layout (always a fractional part, exponent
// form outside [1e-4, 1e16)) is done here.
std::string floatForm(double value) {
    char buffer[64];
    if (!std::isfinite(value)) {
        // The workbook reader never delivers these; written plainly rather than crash.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    }
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = scientific.find('e');
    int exponent = 0;
    // std::from_chars refuses a leading '+', so it is stepped over; a '-' is left for it to read.
    std::from_chars(scientific.data() + e + (scientific[e + 1] == '+' ? 2 : 1),
                    scientific.data() + scientific.size(), exponent);
    // The text is used as std::to_chars wrote it, so 1e16 gives "1e+16" and 0.00001 gives "1e-05".
    if (exponent >= 16 || exponent < -4) return std::string(scientific);

    std::string_view mantissa = scientific.substr(0, e);
    std::string text;
    if (mantissa.front() == '-') {
        text = "-";
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (const char c : mantissa)
        if (c != '.') digits += c;

    // 0.00123 is 1.23e-03: the digits are "123", and -(-3) - 1 = 2 zeros go before them.
    if (exponent < 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
        return text;
    }
    const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
    // 1500 is 1.5e+03: the digits "15" must fill 4 integer places, so two zeros and ".0" follow,
    // giving "1500.0".
    if (digits.size() <= integerDigits) {
        text += digits;
        text.append(integerDigits - digits.size(), '0');
        text += ".0";
    } else {
        // 12.5 is 1.25e+01: two of the digits "125" go before the point and the rest after it.
        text += digits.substr(0, integerDigits);
        text += '.';
        text += digits.substr(integerDigits);
    }
    return text;
}

std::string dateForm(const ooxml::DateTime& date) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", date.day, date.month, date.year);
    return buffer;
}

std::string timeForm(const ooxml::TimeOfDay& time) {
    char buffer[48];
    // The width is a minimum, so 100 hours print in full as "100"; hours are not wrapped at 24.
    std::snprintf(buffer, sizeof buffer, "%02lld:%02d:%02d", static_cast<long long>(time.hours),
                  time.minutes, time.seconds);
    return buffer;
}

} // namespace

std::string textForm(const ooxml::CellValue& value) {
    // The last branch takes whatever type the others leave, so a new alternative in CellValue
    // needs its own branch before it.
    return std::visit(
        [](const auto& held) -> std::string {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, ooxml::Missing>) return {};
            else if constexpr (std::is_same_v<Held, std::string>) return held;
            else if constexpr (std::is_same_v<Held, bool>) return held ? "True" : "False";
            else if constexpr (std::is_same_v<Held, std::int64_t>) return std::to_string(held);
            else if constexpr (std::is_same_v<Held, double>) return floatForm(held);
            else if constexpr (std::is_same_v<Held, ooxml::DateTime>) return dateForm(held);
            else return timeForm(held);
        },
        value);
}

} // namespace paperloom
