// SystemLocale on POSIX systems: the numeric category of the locale the
// environment names, opened as a locale object of its own (newlocale), so
// the process's locale stays the C locale the program runs in.

#include "platform/system/Locale.h"

#include "platform/util/Utf8Append.h"
#include "platform/util/Utf8Decode.h"

#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <string_view>
#include <type_traits>

namespace paperloom::system {

namespace {

struct LocaleRelease {
    void operator()(locale_t locale) const { freelocale(locale); }
};
using LocaleObject = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleRelease>;

// The locale's text as UTF-8: a locale of another codeset (ISO-8859-1 and
// its kin, whose no-break space is the byte A0) is read as Latin-1.
std::string asUtf8(std::string_view text) {
    if (!firstNonUtf8Byte(text)) return std::string(text);
    std::string converted;
    for (const char c : text) ooxml::appendUtf8(converted, static_cast<unsigned char>(c));
    return converted;
}

} // namespace

std::string numericLocaleName(const std::function<const char*(const char*)>& environment) {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = environment(variable);
        if (value && *value) return value;
    }
    return "C";
}

NumberSeparators SystemLocale::numberSeparators() const {
    const std::string name = numericLocaleName([](const char* variable) { return std::getenv(variable); });
    NumberSeparators separators;
    // A locale the system does not have is the C locale, as it is for every
    // other program the user starts.
    const LocaleObject locale(newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(nullptr)));
    if (!locale) return separators;
    const std::string decimal = asUtf8(nl_langinfo_l(RADIXCHAR, locale.get()));
    const std::string grouping = asUtf8(nl_langinfo_l(THOUSEP, locale.get()));
    if (!decimal.empty()) separators.decimal = decimal;
    if (!grouping.empty()) separators.grouping = grouping;
    return separators;
}

} // namespace paperloom::system
