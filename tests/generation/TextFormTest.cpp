// The text each kind of value is written as in place of a tag.

#include "generation/TextForm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace paperloom {
namespace {

using ooxml::CellValue;
using ooxml::DateTime;
using ooxml::Missing;
using ooxml::TimeOfDay;

struct TextFormCase {
    CellValue value;
    std::string expected;
};

TEST(TextForm, WritesEachKindOfValue) {
    const TextFormCase cases[] = {
        // Floats: shortest round trip, always a fractional part, exponent
        // outside [1e-4, 1e16) with a sign and two or more digits.
        {42.0, "42.0"},
        {100000.0, "100000.0"},
        {0.0001, "0.0001"},
        {123456789.0, "123456789.0"},
        {3.5, "3.5"},
        {0.1, "0.1"},
        {1e16, "1e+16"},
        {9999999999999998.0, "9999999999999998.0"},
        {1.5e-05, "1.5e-05"},
        {-2.5e-07, "-2.5e-07"},
        {-42.25, "-42.25"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.2345e100, "1.2345e+100"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        // Integers, truth values, missing and text.
        {std::int64_t{0}, "0"},
        {std::int64_t{-9223372036854775807 - 1}, "-9223372036854775808"},
        {true, "True"},
        {false, "False"},
        {Missing{}, ""},
        {std::string("  two\nlines\t"), "  two\nlines\t"},
        // Dates drop their time of day; times keep hours past 23.
        {DateTime{2021, 3, 5, 14, 7, 9, 500}, "05/03/2021"},
        {DateTime{987, 12, 31}, "31/12/0987"},
        {DateTime{1900, 1, 0}, "00/01/1900"},  // serials 0 and 60, as Excel shows them
        {DateTime{1900, 2, 29}, "29/02/1900"},
        {TimeOfDay{9, 5, 3}, "09:05:03"},
        {TimeOfDay{125, 0, 0}, "125:00:00"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(textForm(value), expected) << "expected " << expected;
}

TEST(TextForm, NonFiniteFloatsDoNotCrash) {
    EXPECT_EQ(textForm(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(textForm(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_FALSE(textForm(std::nan("")).empty());
}

} // namespace
} // namespace paperloom
