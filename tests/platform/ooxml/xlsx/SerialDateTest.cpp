// Date serials and ISO dates to calendar values.

#include "platform/ooxml/xlsx/SerialDate.h"
#include "tests/support/CellValuePrinting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace paperloom::ooxml {
namespace {

// In the 1900 system serial 1 is 1 January 1900, and because serial 60 is a day that never
// existed, real dates from 61 on sit one higher than a true day count. The 1904 system starts at 0
// and has no such gap: 43538 there and 45000 here are the same day, 1462 apart.
TEST(SerialDateTest, TurnsSerialsIntoTheDatesExcelShows) {
    struct Case {
        double serial;
        DateSystem system;
        DateTime expected;
    };
    // Times round to the millisecond. 45000.9999999999 is about 0.009 ms short of midnight and
    // moves to the next day; 45000.99999999 is 0.864 ms short and stays at 23:59:59.999;
    // 45000.0000001 is 8.64 ms and becomes 9.
    const Case cases[] = {
        {1, DateSystem::from1900, {1900, 1, 1}},
        {59, DateSystem::from1900, {1900, 2, 28}},
        {60, DateSystem::from1900, {1900, 2, 29}},  // the leap day Excel invents
        {61, DateSystem::from1900, {1900, 3, 1}},
        {0, DateSystem::from1900, {1900, 1, 0}},
        {45000.5, DateSystem::from1900, {2023, 3, 15, 12}},
        {45000.9999999999, DateSystem::from1900, {2023, 3, 16}},  // rounds to the next midnight
        {45000.99999999, DateSystem::from1900, {2023, 3, 15, 23, 59, 59, 999}},
        {45000.0000001, DateSystem::from1900, {2023, 3, 15, 0, 0, 0, 9}},
        {2958465.5, DateSystem::from1900, {9999, 12, 31, 12}},
        {0, DateSystem::from1904, {1904, 1, 1}},
        {59, DateSystem::from1904, {1904, 2, 29}},
        {43538, DateSystem::from1904, {2023, 3, 15}},
    };
    for (const Case& c : cases) {
        std::optional<DateTime> date = dateTimeFromSerial(c.serial, c.system);
        ASSERT_TRUE(date) << c.serial;
        EXPECT_EQ(*date, c.expected) << c.serial;
    }
    // The last day is 2958465, 31 December 9999, so the next whole serial is refused along with
    // negatives, NaN and infinity.
    for (double outside : {-1.0, 2958466.0, 1e300, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(dateTimeFromSerial(outside, DateSystem::from1900)) << outside;
    // The same last day lies 1462 lower in the 1904 system; adding 1 steps just past it.
    EXPECT_FALSE(dateTimeFromSerial(2958465 - 1462 + 1, DateSystem::from1904));
}

TEST(SerialDateTest, TurnsFractionsIntoTimes) {
    // A time of day is that of the serial's fraction, whatever its day.
    struct Case {
        double serial;
        TimeOfDay expected;
    };
    // Rounding is to whole seconds and wraps at midnight: 0.999999 of a day is 86399.91 seconds,
    // which rounds to 86400 and reads as 0:00:00, not 24:00:00.
    const Case cases[] = {
        {0.5, {12, 0, 0}},
        {1.6 / 86400, {0, 0, 2}},   // to the nearest second
        {0.999999, {0, 0, 0}},      // rounds past 23:59:59
        {1.0, {0, 0, 0}},
        {1.25, {6, 0, 0}},
        {1.75, {18, 0, 0}},
        {45000.5 + 90.0 / 86400, {12, 1, 30}},
        {45000.999999, {0, 0, 0}},
        {2958465.5, {12, 0, 0}},    // 31 December 9999
    };
    for (const Case& c : cases) EXPECT_EQ(timeOfDayFromSerial(c.serial, DateSystem::from1900), c.expected) << c.serial;
    for (double outside : {-0.1, 2958466.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(timeOfDayFromSerial(outside, DateSystem::from1900)) << outside;
    // The day is checked against the calendar's end even though it plays no part in the result.
    EXPECT_FALSE(timeOfDayFromSerial(2958465 - 1462 + 1, DateSystem::from1904));

    // Elapsed time keeps the whole days: 1.25 * 24 is 30 hours, with no wrap at 24.
    EXPECT_EQ(elapsedFromSerial(1.25), (TimeOfDay{30, 0, 0}));
    EXPECT_EQ(elapsedFromSerial(100.0 / 24 + 0.6 / 86400), (TimeOfDay{100, 0, 1}));
    EXPECT_FALSE(elapsedFromSerial(-0.5));
}

// A zone is checked and then dropped: 13:45:10 with +02:00 stays 13:45:10. Date-times round to the
// millisecond and may carry into the next year, while bare times round to the second and wrap to
// 0:00:00.
TEST(SerialDateTest, ParsesIsoDates) {
    struct Case {
        const char* text;
        CellValue expected;
    };
    const Case cases[] = {
        {"2024-03-01", DateTime{2024, 3, 1}},
        {"2024-03-01T13:45", DateTime{2024, 3, 1, 13, 45}},
        {"2024-03-01T13:45:10Z", DateTime{2024, 3, 1, 13, 45, 10}},
        {"2024-03-01T13:45:10.1234+02:00", DateTime{2024, 3, 1, 13, 45, 10, 123}},
        {"2024-12-31T23:59:59.9999", DateTime{2025, 1, 1}},
        {"1899-12-30", DateTime{1899, 12, 30}},
        {"13:45:10", TimeOfDay{13, 45, 10}},
        {"13:45-05:30", TimeOfDay{13, 45, 0}},
        {"2024-03-01T13:45+0530", DateTime{2024, 3, 1, 13, 45}},
        {"23:59:59.6", TimeOfDay{0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::optional<CellValue> value = parseIsoDateTime(c.text);
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(*value, c.expected) << c.text;
    }
    // Calendar rules apply too: month 13 and 29 February 2023 are refused.
    const char* notIso[] = {
        "", "2024", "2024-13-01", "2023-02-29", "2024-03-01T25:00", "2024-03-01 junk", "12:60",
        // Signed fields are no digits.
        "-1:-5", "12:-5", "-1:30", "12:30:-1", "-024-03-01", "2024--3-01", "2024-03-01T-1:-5",
        // Zone offsets out of range or cut short.
        "13:45:10+24:00", "2024-03-01T13:45+05:60", "2024-03-01T13:45+05:", "2024-03-01T13:45+5",
    };
    for (const char* bad : notIso) EXPECT_FALSE(parseIsoDateTime(bad)) << bad;
}

} // namespace
} // namespace paperloom::ooxml
