// SystemLocale on Windows: the separators of the user's regional settings
// (Settings, Time & language, Region), as Excel and LibreOffice take them.

#include "platform/system/Locale.h"

#include "platform/system/WindowsText.h"
#include "platform/util/Failure.h"

#include <windows.h>

namespace paperloom::system {

namespace {

std::string userLocaleText(LCTYPE item, const char* what) {
    wchar_t buffer[16];
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, buffer, 16);
    if (length <= 0)
        throw Failure(std::string("cannot read the ") + what + " of your regional settings: " +
                      windowsErrorMessage(GetLastError()) + ". Check the region settings of Windows and run again.");
    return utf8FromWide(std::wstring_view(buffer, static_cast<std::size_t>(length - 1)));
}

} // namespace

NumberSeparators SystemLocale::numberSeparators() const {
    NumberSeparators separators;
    const std::string decimal = userLocaleText(LOCALE_SDECIMAL, "decimal symbol");
    const std::string grouping = userLocaleText(LOCALE_STHOUSAND, "digit grouping symbol");
    if (!decimal.empty()) separators.decimal = decimal;
    if (!grouping.empty()) separators.grouping = grouping;
    return separators;
}

} // namespace paperloom::system
