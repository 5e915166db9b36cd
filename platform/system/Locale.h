#pragma once

// The user's locale, as far as the program needs it: the separators numbers
// are shown with. Behind an interface so tests can stand in for the user's
// settings; reading it never changes the process's own locale.

#include "platform/util/NumberSeparators.h"

#include <functional>
#include <string>
#include <utility>

namespace paperloom::system {

class Locale {
public:
    virtual ~Locale() = default;
    // Throws Failure where the system cannot tell them.
    virtual NumberSeparators numberSeparators() const = 0;
};

// On Windows the user's regional settings; elsewhere the locale the
// environment names for numbers (LC_ALL, else LC_NUMERIC, else LANG). The C
// and POSIX locales, and a locale the system does not have, give "." and ",".
class SystemLocale final : public Locale {
public:
    NumberSeparators numberSeparators() const override;
};

// Separators fixed when made: the C locale's by default.
class FixedLocale final : public Locale {
public:
    FixedLocale() = default;
    explicit FixedLocale(NumberSeparators separators) : separators_(std::move(separators)) {}
    NumberSeparators numberSeparators() const override { return separators_; }

private:
    NumberSeparators separators_;
};

// The C locale, for runs that are given no other.
const Locale& cLocale();

#ifndef _WIN32
// The name of the locale the environment chooses for numbers, as setlocale
// would choose it: the first of LC_ALL, LC_NUMERIC and LANG that is set and
// not empty; "C" when none is. environment(name) gives a variable's value,
// or null when it is not set.
std::string numericLocaleName(const std::function<const char*(const char*)>& environment);
#endif

} // namespace paperloom::system
