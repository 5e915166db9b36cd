// Which number format codes show a date, a time, an elapsed time or a number.

#include "platform/ooxml/xlsx/NumberFormat.h"

#include <gtest/gtest.h>

namespace paperloom::ooxml {
namespace {

using Kind = NumberFormatKind;

// Letters count as date or time codes only outside quotes, escapes, fillers and bracketed colours
// or conditions. A code with both date and time parts is a date, and brackets around h, m or s
// make it an elapsed time. The letter m depends on its neighbours: minutes beside h or s,
// otherwise a month.
TEST(NumberFormatTest, ClassifiesFormatCodes) {
    struct Case {
        const char* code;
        Kind kind;
    };
    const Case cases[] = {
        {"General", Kind::number},
        {"0.00", Kind::number},
        {"#,##0.00 \"days\"", Kind::number},         // quoted text
        {"0.0\\h", Kind::number},                      // escaped letter
        {"[Red]0.00", Kind::number},                   // colour
        {"[>=100]0;0.0", Kind::number},                // condition
        {"0.00E+00", Kind::number},
        {"_-* #,##0.00_-;-* #,##0.00_-", Kind::number}, // fillers _x and *x
        {"* #,##0 \"Mon\"", Kind::number},
        {"@", Kind::number},
        {"0;[Red]dd/mm/yyyy", Kind::number},           // only the first section counts
        {"dd/mm/yyyy", Kind::date},
        {"d", Kind::date},
        {"m", Kind::date},                             // a lone m is a month
        {"mmm yy", Kind::date},
        {"[$-409]dddd, mmmm d, yyyy", Kind::date},     // locale section
        {"[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", Kind::date},
        {"yyyy\"年\"m\"月\"d\"日\"", Kind::date},
        {"DD.MM.YYYY HH:MM:SS", Kind::date},
        {"[Blue]d-mmm;@", Kind::date},
        {"h:mm", Kind::timeOfDay},
        {"hh:mm:ss AM/PM", Kind::timeOfDay},
        {"mm:ss", Kind::timeOfDay},                    // m before s is minutes
        {"h\"h\"mm", Kind::timeOfDay},
        {"ss.000", Kind::timeOfDay},
        {"[h]:mm:ss", Kind::elapsed},
        {"[mm]:ss", Kind::elapsed},
        {"[ss]", Kind::elapsed},
        {"[HH]:MM", Kind::elapsed},
    };
    for (const Case& c : cases) EXPECT_EQ(classifyFormatCode(c.code), c.kind) << c.code;
}

TEST(NumberFormatTest, KnowsTheBuiltInDateFormats) {
    // Runs well past the last id with a date or time meaning, so unlisted ids are checked to be
    // plain numbers as well.
    for (std::uint32_t id = 0; id < 200; ++id) {
        Kind expected = Kind::number;
        // Ids 55 and 56 further down have no fixed kind: timeOrDate leaves the choice to the
        // serial. WorkbookTest shows it for id 55, where 0.5 becomes a time and 45000 a date.
        if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
            (id >= 50 && id <= 54) || id == 57 || id == 58)
            expected = Kind::date;
        else if ((id >= 18 && id <= 21) || id == 32 || id == 33 || id == 45 || id == 47)
            expected = Kind::timeOfDay;
        else if (id == 55 || id == 56)
            expected = Kind::timeOrDate;
        else if (id == 46)
            expected = Kind::elapsed;
        EXPECT_EQ(builtInFormatKind(id), expected) << "numFmtId " << id;
    }
}

} // namespace
} // namespace paperloom::ooxml
