// Numbers shown in their number format, as the spreadsheet shows them: each
// form with literal text, in the C locale and with German and Swiss separators.

#include "platform/ooxml/xlsx/DisplayFormat.h"

#include <gtest/gtest.h>

#include <vector>

namespace paperloom::ooxml {
namespace {

const NumberSeparators cSeparators{".", ","};
const NumberSeparators german{",", "."};
const NumberSeparators swiss{".", "'"};

std::string shown(const char* code, double value, const NumberSeparators& separators = cSeparators) {
    const std::optional<DisplayFormat> format = DisplayFormat::compile(code);
    if (!format) return "(not rendered)";
    return format->show(value, separators);
}

TEST(DisplayFormatTest, ShowsEachFormAsTheSheetDoes) {
    struct Case {
        const char* code;
        double value;
        const char* expected;
    };
    const std::vector<Case> cases = {
        // literal text and currency symbols
        {"\"$\"#,##0.00", 1945.6, "$1,945.60"},
        {"\"$\"#,##0.00", -1945.6, "-$1,945.60"},  // one section: the minus comes first
        {"#,##0.00\\ \"€\"", 1234567.891, "1,234,567.89 €"},
        {"#,##0.00 [$€-407]", 12.5, "12.50 €"},
        {"[$€-407] #,##0.00", 12.5, "€ 12.50"},
        {"[$USD] 0", 42, "USD 42"},
        {"[$-409]0.0", 42, "42.0"},                 // a locale alone shows nothing
        {"0.0\\h", 12.5, "12.5h"},
        {"\\€0", 3, "€3"},                          // an escaped character of several bytes
        {"#,##0 \"days\"", 3, "3 days"},
        {"\"Total: \"0", 7, "Total: 7"},
        {"(000) 000-0000", 5551234567, "(555) 123-4567"},
        {"000-00-0000", 123456789, "123-45-6789"},
        {"\"N/A\"", 5, "N/A"},                      // no placeholder: the number is not shown
        // digit placeholders, grouping, scaling, decimals
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},                          // half away from zero
        {"0", 0.4, "0"},
        {"0", -0.4, "-0"},
        {"0.00", 2.675, "2.68"},                    // on the decimal value, not the binary one
        {"0.00", 1.005, "1.01"},
        {"0.00", 0, "0.00"},
        {"00000", 42, "00042"},
        {"#,##0", 1234567, "1,234,567"},
        {"#,##0", 999.5, "1,000"},
        {"#,##0", 0, "0"},
        {"#,###", 0, ""},
        {"0,000", 5, "0,005"},
        {"#,##0,", 1234567, "1,235"},
        {"0.0,,\"M\"", 12345678, "12.3M"},
        {"#.##", 5, "5."},
        {"#.##", 0.5, ".5"},
        {"0.0#", 1.5, "1.5"},
        {"0.0#", 1.234, "1.23"},
        {"0.0#", 2, "2.0"},
        {"???.??", 1.5, "  1.5 "},
        {".00", 12.5, "12.50"},
        {"0", 1e20, "100000000000000000000"},
        {"0.0000000000000000", 0.30000000000000004, "0.3000000000000000"},  // 15 significant digits
        {"0.00", 123456789012345678.0, "123456789012346000.00"},
        // percentages and scientific forms
        {"0%", 0.05, "5%"},
        {"0.00%", 0.05, "5.00%"},
        {"0.0%", 0.075, "7.5%"},
        {"0.0\"%\"", 7.5, "7.5%"},                  // a quoted % does not scale
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.00E+00", 0.000123, "1.23E-04"},
        {"0.00E+00", -12345, "-1.23E+04"},
        {"0.00E+00", 0, "0.00E+00"},
        {"0.00E+00", 9.999, "1.00E+01"},
        {"0.00E-00", 12345, "1.23E04"},
        {"0.00e+0", 1e100, "1.00e+100"},
        {"00.0E+0", 12345, "12.3E+3"},
        {"##0.0E+0", 12345, "12.3E+3"},
        {"##0.0E+0", 0.001234, "1.2E-3"},
        {"##0.0E+0", 999999, "1.0E+6"},
        // sections, colours, fills and spaces
        {"0.00;(0.00)", -5, "(5.00)"},
        {"0.00;(0.00);\"zero\"", 0, "zero"},
        {"0.00;(0.00);\"zero\"", 5, "5.00"},
        {"0;[Red]-0", -5, "-5"},
        {"[Red]0.00", -2.25, "-2.25"},
        {"[Blue]0;[Color10]0", -2, "2"},
        {"0;-0;;@", 0, ""},
        {"0.00;@", -1, "-1.00"},                    // the text section is not for numbers
        {"0;0;0;\"text\"", 1, "1"},
        {"_-* #,##0.00_-;-* #,##0.00_-;_-* \"-\"??_-;_-@_-", 1234.5, " 1,234.50 "},
        {"_-* #,##0.00_-;-* #,##0.00_-;_-* \"-\"??_-;_-@_-", -1234.5, "-1,234.50 "},
        {"_-* #,##0.00_-;-* #,##0.00_-;_-* \"-\"??_-;_-@_-", 0, " -   "},
        {"#,##0 ;(#,##0)", -1234, "(1,234)"},       // built-in 37
    };
    for (const Case& c : cases) EXPECT_EQ(shown(c.code, c.value), c.expected) << c.code << " with " << c.value;
}

TEST(DisplayFormatTest, WritesTheLocalesSeparators) {
    struct Case {
        const char* code;
        double value;
        const char* inC;
        const char* inGerman;
        const char* inSwiss;
    };
    const std::vector<Case> cases = {
        {"\"$\"#,##0.00", 1945.6, "$1,945.60", "$1.945,60", "$1'945.60"},
        {"#,##0.00\\ \"€\"", 1234567.891, "1,234,567.89 €", "1.234.567,89 €", "1'234'567.89 €"},
        {"0.0%", 0.075, "7.5%", "7,5%", "7.5%"},
        {"0.00E+00", 12345, "1.23E+04", "1,23E+04", "1.23E+04"},
        {"#,##0", 1234567, "1,234,567", "1.234.567", "1'234'567"},
        {"#,##0,", 1234567, "1,235", "1.235", "1'235"},
        {"0.0\".\"0", 1.25, "1.2.5", "1,2.5", "1.2.5"},  // a literal point stays a point
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(c.code, c.value, cSeparators), c.inC) << c.code;
        EXPECT_EQ(shown(c.code, c.value, german), c.inGerman) << c.code;
        EXPECT_EQ(shown(c.code, c.value, swiss), c.inSwiss) << c.code;
    }
    // Separators of several bytes, as a locale may give them (a narrow no-break space).
    EXPECT_EQ(shown("#,##0.00", 1234.5, {",", "\u202F"}), "1\u202F234,50");
}

// What is left to the plain number: General, text-only formats, fractions,
// conditions, other numeral systems and calendars, codes it cannot read and
// codes longer than a spreadsheet allows.
TEST(DisplayFormatTest, LeavesWhatItDoesNotRenderToThePlainNumber) {
    for (const char* code : {"General", "general", "", " ", "@", "\"Name: \"@", "# ?/?", "# ?\?/?\?", "0/100",
                             "[>100]0;0.0", "[<=-1]\"low\";0", "[$-2000000]0", "[DBNum1]0", "[NatNum1]0",
                             "[$-1010409]0.00", "General\" kg\"", "0 \"unclosed", "[Red0", "0.0E", "0E+",
                             "dd/mm/yyyy", "0 kg"})
        EXPECT_FALSE(DisplayFormat::compile(code)) << code;
    EXPECT_TRUE(DisplayFormat::compile("0" + std::string(254, '%')));
    EXPECT_FALSE(DisplayFormat::compile("0" + std::string(255, '%')));
}

TEST(DisplayFormatTest, KnowsTheBuiltInNumberFormats) {
    EXPECT_EQ(builtInNumberFormatCode(4), "#,##0.00");
    EXPECT_EQ(builtInNumberFormatCode(10), "0.00%");
    EXPECT_EQ(builtInNumberFormatCode(48), "##0.0E+0");
    for (const std::uint32_t id : {0u, 5u, 8u, 12u, 13u, 14u, 41u, 44u, 49u, 164u})
        EXPECT_EQ(builtInNumberFormatCode(id), "") << id;
}

} // namespace
} // namespace paperloom::ooxml
