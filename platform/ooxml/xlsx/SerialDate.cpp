/*
 * Converts spreadsheet serial numbers and ISO 8601 style text into dates, times of day and
 * durations. Serials are scaled to whole milliseconds or seconds before being split, so that
 * rounding carries into the larger units. Text goes through small readers that share a position in
 * the string and advance it as they match; parseIsoDateTime chains them and deals with a fraction
 * that rounds up to a full second. Out-of-range or malformed input yields an empty optional rather
 * than an exception.
 */
#include "platform/ooxml/xlsx/SerialDate.h"

#include <chrono>
#include <cmath>
#include <cstdint>

namespace paperloom::ooxml {

namespace {

constexpr std::int64_t millisecondsPerDay = 86'400'000;
constexpr double lastSerial1900 = 2958466.0;  // 1 January 10000
// 1 January 1904 is serial 0 here and 1462 in the 1900 system, so the same end date falls 1462
// lower.
constexpr double lastSerial1904 = lastSerial1900 - 1462.0;

// Leaves the clock fields at zero for the callers to fill.
DateTime civilDate(std::chrono::sys_days day) {
    std::chrono::year_month_day date(day);
    DateTime result;
    result.year = static_cast<int>(date.year());
    result.month = static_cast<int>(static_cast<unsigned>(date.month()));
    result.day = static_cast<int>(static_cast<unsigned>(date.day()));
    return result;
}

} // namespace

std::optional<DateTime> dateTimeFromSerial(double serial, DateSystem system) {
    double limit = system == DateSystem::from1900 ? lastSerial1900 : lastSerial1904;
    // The finite test also keeps NaN, which would pass both comparisons, away from llround.
    if (!std::isfinite(serial) || serial < 0 || serial >= limit) return std::nullopt;
    // Rounds before splitting: 45123.5 becomes 45123 days and 43,200,000 ms, which is 16 July 2023
    // 12:00.
    auto milliseconds = static_cast<std::int64_t>(std::llround(serial * static_cast<double>(millisecondsPerDay)));
    std::int64_t days = milliseconds / millisecondsPerDay;
    std::int64_t within = milliseconds % millisecondsPerDay;
    // Rounding can lift a serial just below the limit onto it.
    if (static_cast<double>(days) >= limit) return std::nullopt;

    using namespace std::chrono;
    DateTime result;
    if (system == DateSystem::from1904) {
        result = civilDate(sys_days(year(1904) / January / 1) + std::chrono::days(days));
    } else if (days == 0) {
        // Serial 0 shows as 0 January 1900 in Excel, a day before the first.
        result = DateTime{1900, 1, 0};
    } else if (days < 60) {
        // Serial 1 is 1 January, so 59 is 28 February 1900.
        result = civilDate(sys_days(year(1900) / January / 1) + std::chrono::days(days - 1));
    } else if (days == 60) {
        // Excel counts 1900 as a leap year and shows serial 60 as 29 February
        // 1900, a day that never was; the reader gives what the document shows.
        result = DateTime{1900, 2, 29};
    } else {
        // The base lies one day earlier than for serials below 60, to make up for the 29 February
        // that never was: 61 gives 1 March 1900.
        result = civilDate(sys_days(year(1899) / December / 30) + std::chrono::days(days));
    }
    result.hour = static_cast<int>(within / 3'600'000);
    result.minute = static_cast<int>(within / 60'000 % 60);
    result.second = static_cast<int>(within / 1000 % 60);
    result.millisecond = static_cast<int>(within % 1000);
    return result;
}

std::optional<TimeOfDay> timeOfDayFromSerial(double serial, DateSystem system) {
    double limit = system == DateSystem::from1900 ? lastSerial1900 : lastSerial1904;
    // Written as a negated range so that NaN is refused too.
    if (!(serial >= 0 && serial < limit)) return std::nullopt;
    // The remainder wraps a fraction that rounds up to a full day: 0.999999 gives 86400 seconds,
    // then 00:00:00.
    std::int64_t seconds = std::llround((serial - std::floor(serial)) * 86400.0) % 86400;
    return TimeOfDay{seconds / 3600, static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60)};
}

std::optional<TimeOfDay> elapsedFromSerial(double serial) {
    // The upper bound keeps serial * 86400 within 64 bits.
    if (!std::isfinite(serial) || serial < 0 || serial > 1e12) return std::nullopt;
    // Whole days stay in the hours: 1.5 gives 129600 seconds, or 36:00:00.
    std::int64_t seconds = std::llround(serial * 86400.0);
    return TimeOfDay{seconds / 3600, static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60)};
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly count digits at text[at] into value; a sign is no digit.
bool digits(std::string_view text, std::size_t& at, std::size_t count, int& value) {
    // The subtraction is unsigned, so at must not be past the end. at moves only on success,
    // though value may hold a partial number after a failure.
    if (text.size() - at < count) return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!isDigit(text[at + i])) return false;
        value = value * 10 + (text[at + i] - '0');
    }
    at += count;
    return true;
}

bool expect(std::string_view text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

// hh:mm[:ss[.fff...]] at text[at]; fills hour, minute, second, millisecond.
bool parseClock(std::string_view text, std::size_t& at, int& hour, int& minute, int& second, int& millisecond) {
    if (!digits(text, at, 2, hour) || !expect(text, at, ':') || !digits(text, at, 2, minute)) return false;
    second = 0;
    millisecond = 0;
    if (at < text.size() && text[at] == ':') {
        ++at;
        if (!digits(text, at, 2, second)) return false;
        if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
            ++at;
            // Fractions are rounded to the millisecond.
            double fraction = 0;
            double scale = 0.1;
            std::size_t start = at;
            while (at < text.size() && isDigit(text[at])) {
                fraction += (text[at] - '0') * scale;
                scale /= 10;
                ++at;
            }
            if (at == start) return false;
            // May give 1000, as .9996 does; parseIsoDateTime carries it.
            millisecond = static_cast<int>(std::lround(fraction * 1000));
        }
    }
    return hour <= 23 && minute <= 59 && second <= 59;
}

// A zone suffix: Z or +hh:mm / -hh:mm (or +hhmm, +hh), accepted and ignored.
bool zoneSuffix(std::string_view rest) {
    // An empty rest passes, so this check also tells the caller that no stray text follows.
    if (rest.empty() || rest == "Z") return true;
    if (rest[0] != '+' && rest[0] != '-') return false;
    std::size_t at = 1;
    int hours = 0, minutes = 0;
    if (!digits(rest, at, 2, hours)) return false;
    if (at < rest.size()) {
        if (rest[at] == ':') ++at;
        if (!digits(rest, at, 2, minutes) || at != rest.size()) return false;
    }
    return hours <= 23 && minutes <= 59;
}

} // namespace

std::optional<CellValue> parseIsoDateTime(std::string_view text) {
    std::size_t at = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    // A date has its third digit here, so a colon marks a bare time.
    if (text.size() >= 3 && text[2] == ':') {
        if (!parseClock(text, at, hour, minute, second, millisecond) || !zoneSuffix(text.substr(at)))
            return std::nullopt;
        // A fraction can round a time up to the next whole second.
        std::int64_t total = (hour * 3600 + minute * 60 + second) * 1000 + millisecond;
        // Rounds to the second and wraps at midnight: 23:59:59.7 gives 86400, then 00:00:00.
        total = (total + 500) / 1000 % 86400;
        return CellValue(TimeOfDay{total / 3600, static_cast<int>(total / 60 % 60), static_cast<int>(total % 60)});
    }
    int yearValue = 0, monthValue = 0, dayValue = 0;
    if (!digits(text, at, 4, yearValue) || !expect(text, at, '-') || !digits(text, at, 2, monthValue) ||
        !expect(text, at, '-') || !digits(text, at, 2, dayValue))
        return std::nullopt;
    using namespace std::chrono;
    year_month_day date{year(yearValue), month(static_cast<unsigned>(monthValue)), day(static_cast<unsigned>(dayValue))};
    // Refuses days the calendar lacks, such as 30 February, and so also 1900-02-29, which the
    // serial path does produce.
    if (!date.ok()) return std::nullopt;
    if (at < text.size() && (text[at] == 'T' || text[at] == ' ')) {
        ++at;
        if (!parseClock(text, at, hour, minute, second, millisecond)) return std::nullopt;
    }
    if (!zoneSuffix(text.substr(at))) return std::nullopt;
    DateTime result{yearValue, monthValue, dayValue, hour, minute, second, millisecond};
    if (millisecond == 1000) {
        // A fraction that rounds up to the next second: carry it through the calendar.
        auto carried = sys_days(date) + hours(hour) + minutes(minute) + seconds(second + 1);
        auto dayPart = floor<days>(carried);
        hh_mm_ss clock(carried - dayPart);
        // civilDate starts from zero milliseconds, so 2023-12-31T23:59:59.9996 ends as 2024-01-01
        // 00:00:00.000.
        result = civilDate(dayPart);
        result.hour = static_cast<int>(clock.hours().count());
        result.minute = static_cast<int>(clock.minutes().count());
        result.second = static_cast<int>(clock.seconds().count());
    }
    return CellValue(result);
}

} // namespace paperloom::ooxml
