// SystemClock on POSIX systems: the local time from localtime_r.

#include "platform/system/Clock.h"

#include "platform/util/Failure.h"

#include <ctime>

namespace paperloom::system {

LocalTime SystemClock::now() const {
    const std::time_t seconds = std::time(nullptr);
    std::tm parts{};
    if (seconds == static_cast<std::time_t>(-1) || localtime_r(&seconds, &parts) == nullptr) {
        throw Failure("cannot read the local time from the system clock");
    }
    // tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 becomes year 2024,
    // month 1; tm_mday already starts at 1.
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
            parts.tm_hour, parts.tm_min, parts.tm_sec};
}

} // namespace paperloom::system
