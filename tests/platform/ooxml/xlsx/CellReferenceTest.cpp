// A1 references and row numbers: what is a reference, what lies past the
// sheet, and that huge numbers saturate instead of wrapping around.

#include "platform/ooxml/xlsx/CellReference.h"

#include <gtest/gtest.h>

#include <vector>

namespace paperloom::ooxml {
namespace {

// Column letters count in base 26 with A as 1 and in either case: "aZ" is 1 * 26 + 26 = 52.
// Leading zeros in the row are accepted, so A007 is row 7.
TEST(CellReferenceTest, ParsesReferencesUpToTheSheetLimits) {
    struct Case {
        const char* text;
        ReferenceStatus status;
        std::uint32_t column;  // checked unless malformed
        std::uint32_t row;
    };
    // A number past the limit is held at one above it, whatever its length: twelve Z's give
    // maxSheetColumn + 1, just as XFE does. The other coordinate keeps its real value.
    const std::vector<Case> cases = {
        {"A1", ReferenceStatus::valid, 1, 1},
        {"b7", ReferenceStatus::valid, 2, 7},
        {"aZ10", ReferenceStatus::valid, 52, 10},
        {"A007", ReferenceStatus::valid, 1, 7},
        {"XFD1048576", ReferenceStatus::valid, maxSheetColumn, maxSheetRow},
        {"XFE1", ReferenceStatus::beyondLimits, maxSheetColumn + 1, 1},
        {"A1048577", ReferenceStatus::beyondLimits, 1, maxSheetRow + 1},
        {"ZZZZZZZZZZZZ1", ReferenceStatus::beyondLimits, maxSheetColumn + 1, 1},
        {"A99999999999999999999", ReferenceStatus::beyondLimits, 1, maxSheetRow + 1},
        {"", ReferenceStatus::malformed, 0, 0},
        {"A", ReferenceStatus::malformed, 0, 0},
        {"7", ReferenceStatus::malformed, 0, 0},
        {"A0", ReferenceStatus::malformed, 0, 0},
        {"A1B", ReferenceStatus::malformed, 0, 0},
        {"A-1", ReferenceStatus::malformed, 0, 0},
        {"@1", ReferenceStatus::malformed, 0, 0},   // the characters either side of A-Z and a-z
        {"[1", ReferenceStatus::malformed, 0, 0},
        {"`1", ReferenceStatus::malformed, 0, 0},
        {"{1", ReferenceStatus::malformed, 0, 0},
        {"\xC3\x84" "1", ReferenceStatus::malformed, 0, 0},  // Ä
        {"A\xD9\xA1", ReferenceStatus::malformed, 0, 0},     // an Arabic-Indic digit one
    };
    for (const Case& c : cases) {
        ParsedReference parsed = parseCellReference(c.text);
        EXPECT_EQ(parsed.status, c.status) << c.text;
        // Nothing is promised about the position of a malformed reference, so the zeros in those
        // rows are not compared.
        if (c.status == ReferenceStatus::malformed) continue;
        EXPECT_EQ(parsed.position.column, c.column) << c.text;
        EXPECT_EQ(parsed.position.row, c.row) << c.text;
    }
}

// A row number follows the same rules as the digits of a reference, with no letters in front.
TEST(CellReferenceTest, ParsesRowNumbers) {
    EXPECT_EQ(parseRowNumber("12").position.row, 12u);
    EXPECT_EQ(parseRowNumber("1048576").status, ReferenceStatus::valid);
    EXPECT_EQ(parseRowNumber("1048577").status, ReferenceStatus::beyondLimits);
    // This is 2^32 + 1, which would wrap round to row 1 in 32 bits and pass as valid.
    EXPECT_EQ(parseRowNumber("4294967297").status, ReferenceStatus::beyondLimits);
    // Rows count from 1, so zero is malformed and not merely out of range. Signs, spaces and
    // trailing letters are refused as well.
    for (const char* text : {"", "0", "-1", "1a", " 1"}) EXPECT_EQ(parseRowNumber(text).status, ReferenceStatus::malformed) << text;
}

} // namespace
} // namespace paperloom::ooxml
