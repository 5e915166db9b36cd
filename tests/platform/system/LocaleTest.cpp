// The user's number separators: the locale the environment names on POSIX
// systems, the regional settings on Windows.

#include "platform/system/Locale.h"
#include "tests/support/StandInPrograms.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace paperloom::system {
namespace {

TEST(LocaleTest, StandInsAndTheCLocaleGiveTheirSeparators) {
    EXPECT_EQ(cLocale().numberSeparators(), (NumberSeparators{".", ","}));
    EXPECT_EQ(FixedLocale({",", "."}).numberSeparators(), (NumberSeparators{",", "."}));
}

#ifndef _WIN32
// Chosen as setlocale chooses a category's locale: LC_ALL over LC_NUMERIC
// over LANG, an empty value as if unset, the C locale when none is set.
TEST(LocaleTest, TheEnvironmentNamesTheNumericLocale) {
    struct Case {
        std::map<std::string, std::string> environment;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "C"},
        {{{"LANG", "de_DE.UTF-8"}}, "de_DE.UTF-8"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_NUMERIC", "de_CH.UTF-8"}}, "de_CH.UTF-8"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_NUMERIC", "de_CH.UTF-8"}, {"LC_ALL", "fr_FR.UTF-8"}}, "fr_FR.UTF-8"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_NUMERIC", ""}, {"LC_ALL", ""}}, "de_DE.UTF-8"},
        {{{"LC_ALL", "POSIX"}}, "POSIX"},
    };
    for (const Case& c : cases) {
        const std::string name = numericLocaleName([&](const char* variable) -> const char* {
            const auto found = c.environment.find(variable);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        });
        EXPECT_EQ(name, c.expected);
    }
}

// Only the C and POSIX locales are surely installed; a locale the system
// does not have is the C locale too, as for any other program.
TEST(LocaleTest, TheCAndPosixLocalesAndMissingOnesGivePointAndComma) {
    for (const char* name : {"C", "POSIX", "xx_NOWHERE.UTF-8"}) {
        const test::ScopedEnvironmentVariable locale("LC_ALL", name);
        EXPECT_EQ(SystemLocale().numberSeparators(), (NumberSeparators{".", ","})) << name;
    }
}

#ifdef PAPERLOOM_SLOW_TESTS
// A real locale, compiled for the test with localedef into a folder of its
// own (LOCPATH), since a machine need not have any but C and POSIX installed.
TEST(LocaleTest, AnInstalledLocaleGivesItsSeparators) {
    const test::TempDirectory directory;
    const std::string compiled = (directory.path() / "de_DE.UTF-8").string();
    const std::string command = "localedef -i de_DE -f UTF-8 '" + compiled + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "localedef or the de_DE locale's source (package locales) is missing";
    const test::ScopedEnvironmentVariable locales("LOCPATH", directory.path().string());
    const test::ScopedEnvironmentVariable locale("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(SystemLocale().numberSeparators(), (NumberSeparators{",", "."}));
}
#endif
#else
// Whatever the regional settings are, they give a separator of each kind.
TEST(LocaleTest, TheRegionalSettingsGiveBothSeparators) {
    const NumberSeparators separators = SystemLocale().numberSeparators();
    EXPECT_FALSE(separators.decimal.empty());
    EXPECT_FALSE(separators.grouping.empty());
}
#endif

} // namespace
} // namespace paperloom::system
