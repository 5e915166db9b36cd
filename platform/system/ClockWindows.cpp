// SystemClock on Windows: the local time from GetLocalTime.

#include "platform/system/Clock.h"

#include <windows.h>

namespace paperloom::system {

LocalTime SystemClock::now() const {
    SYSTEMTIME parts{};
    GetLocalTime(&parts);
    return {parts.wYear, parts.wMonth, parts.wDay, parts.wHour, parts.wMinute, parts.wSecond};
}

} // namespace paperloom::system
