#pragma once

// A number format code, read once, that gives the text a spreadsheet shows
// for a number: literal text and currency symbols, digit placeholders (0 # ?),
// grouping, scaling by trailing commas, decimals, percentages, scientific
// forms and the positive; negative; zero sections, with the locale's
// separators. Rounding is half away from zero on the decimal value, after the
// 15 significant digits a spreadsheet keeps.

#include "platform/util/NumberSeparators.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paperloom::ooxml {

class DisplayFormat {
public:
    // The format of code; nothing for a code the reader leaves to the plain
    // number: General, a code without a section for numbers (such as @), and
    // codes using fractions, conditions ([>100]), other numeral systems or
    // calendars, date or time tokens or General beside other text, and codes
    // longer than the 255 characters a spreadsheet allows.
    static std::optional<DisplayFormat> compile(std::string_view code);

    // value as the format shows it; empty where the format shows nothing.
    std::string show(double value, const NumberSeparators& separators) const;

    struct Token {
        enum class Kind { literal, digit, point, exponent } kind = Kind::literal;
        std::string text;       // a literal's text, or the exponent's letter (E or e)
        char placeholder = 0;   // a digit's 0, # or ?
        bool exponentPlus = false;  // E+ rather than E-: the sign is shown for positive exponents too
    };
    struct Section {
        std::vector<Token> tokens;
        bool grouping = false;
        int scale = 0;           // power of ten the value is multiplied by: 2 per %, -3 per scaling comma
        int integerDigits = 0;   // placeholders before the decimal point (or the exponent)
        int fractionDigits = 0;
        int exponentZeros = 0;   // the exponent's 0 placeholders: the fewest digits it is written with
        bool scientific = false;
        bool engineering = false;  // a scientific form whose exponent is a multiple of its integer placeholders
        // The placeholders after the integer ones, in order: those of the
        // decimals first. Which decides how a decimal's trailing zero shows.
        std::string fractionPlaceholders;
    };

private:
    std::vector<Section> sections_;  // for all numbers, or positive; negative; zero
};

// The code of a built-in number format shown as text (1 to 4, 9 to 11, 37 to
// 40, 48); empty for General and for the ids whose code depends on the
// reader's locale or is a date, a time, a fraction or text.
std::string_view builtInNumberFormatCode(std::uint32_t numberFormatId);

} // namespace paperloom::ooxml
