#include "platform/ooxml/xlsx/DisplayFormat.h"

#include "platform/util/AsciiCase.h"
#include "platform/util/Digits.h"
#include "platform/util/Utf8Decode.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace paperloom::ooxml {

namespace {

using Token = DisplayFormat::Token;
using Section = DisplayFormat::Section;

// Bytes of the character at an offset; a byte that starts no UTF-8 character counts alone.
std::size_t characterLength(std::string_view text, std::size_t at) {
    const std::size_t length = decodeUtf8At(text, at).length;
    return length == 0 ? 1 : length;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The code's sections, split at the semicolons outside quoted text, escapes
// and brackets; nothing when a quote or a bracket is left open.
std::optional<std::vector<std::string_view>> splitSections(std::string_view code) {
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"' || c == '[') {
            const std::size_t close = code.find(c == '"' ? '"' : ']', i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            if (i + 1 < code.size()) i += characterLength(code, i + 1);
        } else if (c == ';') {
            sections.push_back(code.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(code.substr(start));
    return sections;
}

enum class Bracket { ignored, symbol, unrendered };

// A bracketed part: a colour is ignored; [$symbol-locale] gives its symbol
// (a locale asking for other digits or another calendar is not rendered);
// conditions and anything else are not rendered.
Bracket readBracket(std::string_view inside, std::string& symbol) {
    if (!inside.empty() && inside.front() == '$') {
        inside.remove_prefix(1);
        const std::size_t dash = inside.find('-');
        symbol = std::string(inside.substr(0, dash));
        if (dash != std::string_view::npos) {
            // The low 16 bits name the language; higher ones a numeral system or a calendar.
            const std::string_view locale = inside.substr(dash + 1);
            std::uint64_t value = 0;
            const auto [end, error] = std::from_chars(locale.data(), locale.data() + locale.size(), value, 16);
            if (error == std::errc() && end == locale.data() + locale.size() && value > 0xFFFF) return Bracket::unrendered;
        }
        return Bracket::symbol;
    }
    const std::string name = asciiLower(inside);
    for (const char* colour : {"black", "blue", "cyan", "green", "magenta", "red", "white", "yellow"})
        if (name == colour) return Bracket::ignored;
    if (name.size() > 5 && name.compare(0, 5, "color") == 0 && wholeNumber<unsigned>(std::string_view(name).substr(5)))
        return Bracket::ignored;
    return Bracket::unrendered;
}

enum class SectionKind { number, text, unrendered };

// Reads one section's tokens and what the number needs of them.
SectionKind compileSection(std::string_view code, Section& section) {
    std::vector<Token>& tokens = section.tokens;
    auto literal = [&](std::string_view piece) {
        if (!tokens.empty() && tokens.back().kind == Token::Kind::literal) tokens.back().text.append(piece);
        else tokens.push_back({Token::Kind::literal, std::string(piece)});
    };
    std::vector<std::size_t> commas;  // where commas stood: before the token of that index
    bool point = false;
    bool exponent = false;
    bool text = false;
    bool digitSeen = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        switch (c) {
        case '"': {
            const std::size_t close = code.find('"', i + 1);
            literal(code.substr(i + 1, close - i - 1));
            i = close;
            break;
        }
        case '\\':
        case '_':
        case '*':
            if (i + 1 < code.size()) {
                const std::size_t length = characterLength(code, i + 1);
                if (c == '\\') literal(code.substr(i + 1, length));
                else if (c == '_') literal(" ");  // a space as wide as the character
                i += length;                      // a fill is left out
            }
            break;
        case '[': {
            const std::size_t close = code.find(']', i + 1);
            std::string symbol;
            const Bracket bracket = readBracket(code.substr(i + 1, close - i - 1), symbol);
            if (bracket == Bracket::unrendered) return SectionKind::unrendered;
            if (bracket == Bracket::symbol) literal(symbol);
            i = close;
            break;
        }
        case '0':
        case '#':
        case '?':
            tokens.push_back({Token::Kind::digit, {}, c});
            digitSeen = true;
            break;
        case '.':
            if (point || exponent) {
                literal(".");
            } else {
                point = true;
                tokens.push_back({Token::Kind::point, {}});
            }
            break;
        case ',':
            commas.push_back(tokens.size());
            break;
        case '%':
            section.scale += 2;
            literal("%");
            break;
        case '@':
            text = true;
            break;
        case 'E':
        case 'e':
            if (!digitSeen || exponent || i + 1 == code.size() || (code[i + 1] != '+' && code[i + 1] != '-'))
                return SectionKind::unrendered;
            exponent = true;
            tokens.push_back({Token::Kind::exponent, std::string(1, c), 0, code[i + 1] == '+'});
            ++i;
            break;
        case '/':  // a fraction
            return SectionKind::unrendered;
        default: {
            // Letters are date and time tokens, AM/PM or General.
            if (isAsciiLetter(c)) return SectionKind::unrendered;
            const std::size_t length = characterLength(code, i);
            literal(code.substr(i, length));
            i += length - 1;
            break;
        }
        }
    }
    if (text) return SectionKind::text;

    // Where each digit placeholder stands: 0 before the point, 1 after it, 2 in the exponent.
    std::vector<int> regions(tokens.size(), -1);
    int region = 0;
    bool exponentDigits = false;
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        const Token& token = tokens[t];
        if (token.kind == Token::Kind::point) region = 1;
        else if (token.kind == Token::Kind::exponent) region = 2;
        if (token.kind != Token::Kind::digit) continue;
        regions[t] = region;
        if (region == 0) {
            ++section.integerDigits;
            if (token.placeholder != '0') section.engineering = true;
        } else if (region == 1) {
            ++section.fractionDigits;
        } else {
            exponentDigits = true;
            if (token.placeholder == '0') ++section.exponentZeros;
        }
    }
    if (exponent && !exponentDigits) return SectionKind::unrendered;
    section.scientific = exponent;
    section.engineering = section.engineering && exponent && section.integerDigits > 1;
    for (std::size_t t = 0; t < tokens.size(); ++t)
        if (regions[t] > 0) section.fractionPlaceholders.push_back(tokens[t].placeholder);

    // A comma between integer placeholders groups the digits; one after the
    // placeholders divides by a thousand; one before them is text.
    for (auto at = commas.rbegin(); at != commas.rend(); ++at) {
        bool integerBefore = false;
        bool digitBefore = false;
        bool integerAfter = false;
        for (std::size_t t = 0; t < tokens.size(); ++t) {
            if (tokens[t].kind != Token::Kind::digit) continue;
            if (t < *at) {
                digitBefore = true;
                integerBefore = integerBefore || regions[t] == 0;
            } else if (regions[t] == 0) {
                integerAfter = true;
            }
        }
        if (integerBefore && integerAfter) {
            section.grouping = true;
        } else if (digitBefore) {
            section.scale -= 3;
        } else {
            tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(*at), Token{Token::Kind::literal, ","});
            regions.insert(regions.begin() + static_cast<std::ptrdiff_t>(*at), -1);
        }
    }
    return SectionKind::number;
}

// A decimal number 0.digits times ten to the power point; no digits is zero.
struct Decimal {
    std::string digits;  // without trailing zeros
    long point = 0;
};

// Keeps the first keep digits, rounding half away from zero on the next one.
void keepDigits(Decimal& number, long keep) {
    if (keep >= static_cast<long>(number.digits.size())) return;
    if (keep < 0) {
        number.digits.clear();
        return;
    }
    const bool up = number.digits[static_cast<std::size_t>(keep)] >= '5';
    number.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        std::size_t i = number.digits.size();
        while (i > 0 && number.digits[i - 1] == '9') number.digits[--i] = '0';
        if (i == 0) {
            number.digits.insert(number.digits.begin(), '1');
            ++number.point;
        } else {
            ++number.digits[i - 1];
        }
    }
    while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
}

// The magnitude as the decimal of the shortest text that reads back as it,
// rounded to the 15 significant digits a spreadsheet shows.
Decimal decimalOf(double magnitude) {
    Decimal number;
    if (magnitude == 0 || !std::isfinite(magnitude)) return number;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = text.find('e');
    for (const char c : text.substr(0, e))
        if (c != '.') number.digits.push_back(c);
    std::size_t exponentStart = e + 1;
    if (text[exponentStart] == '+') ++exponentStart;
    int exponent = 0;
    std::from_chars(text.data() + exponentStart, text.data() + text.size(), exponent);
    number.point = exponent + 1;
    keepDigits(number, 15);
    while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
    return number;
}

long floorDivide(long value, long divisor) {
    long quotient = value / divisor;
    if (value % divisor != 0 && value < 0) --quotient;
    return quotient;
}

// Turns number into the mantissa of the section's scientific form, rounded
// to its decimals, and gives the exponent.
long toMantissa(Decimal& number, const Section& section) {
    if (number.digits.empty()) return 0;
    const long integers = section.integerDigits;
    auto exponentFor = [&](long point) {
        return section.engineering ? floorDivide(point - 1, integers) * integers : point - integers;
    };
    long exponent = exponentFor(number.point);
    number.point -= exponent;
    keepDigits(number, number.point + section.fractionDigits);
    if (number.digits.empty()) return 0;
    // Rounding up to the next power of ten (9.99 to 10.0) moves the exponent.
    const long adjusted = exponentFor(number.point + exponent);
    number.point -= adjusted - exponent;
    return adjusted;
}

std::string integerDigits(const Decimal& number) {
    if (number.digits.empty() || number.point <= 0) return {};
    const auto point = static_cast<std::size_t>(number.point);
    std::string digits = number.digits.substr(0, point);
    digits.append(point - digits.size(), '0');
    return digits;
}

char fractionDigit(const Decimal& number, long index) {
    const long at = number.point + index;
    return at >= 0 && at < static_cast<long>(number.digits.size()) ? number.digits[static_cast<std::size_t>(at)] : '0';
}

} // namespace

std::optional<DisplayFormat> DisplayFormat::compile(std::string_view code) {
    // Longer codes than the spreadsheets allow come from no spreadsheet; their
    // text, repeated in every cell, could make a small file a large table.
    constexpr std::size_t longestCode = 255;
    if (code.size() > longestCode || code.find_first_not_of(' ') == std::string_view::npos) return std::nullopt;
    const std::optional<std::vector<std::string_view>> parts = splitSections(code);
    if (!parts) return std::nullopt;
    DisplayFormat format;
    for (const std::string_view part : *parts) {
        Section section;
        const SectionKind kind = compileSection(part, section);
        if (kind == SectionKind::unrendered) return std::nullopt;
        // A fourth section for numbers would be the text section: there is none.
        if (kind == SectionKind::number && format.sections_.size() < 3) format.sections_.push_back(std::move(section));
    }
    if (format.sections_.empty()) return std::nullopt;
    return format;
}

std::string DisplayFormat::show(double value, const NumberSeparators& separators) const {
    const Section* section = &sections_.front();
    bool minus = false;
    if (value < 0) {
        if (sections_.size() >= 2) section = &sections_[1];
        else minus = true;
    } else if (value == 0 && sections_.size() >= 3) {
        section = &sections_[2];
    }

    Decimal number = decimalOf(std::fabs(value));
    number.point += section->scale;
    long exponent = 0;
    if (section->scientific) exponent = toMantissa(number, *section);
    else keepDigits(number, number.point + section->fractionDigits);

    // The decimals as shown: trailing zeros of # placeholders left out, of ? ones spaces.
    const std::string& fractionPlaceholders = section->fractionPlaceholders;
    std::string fraction;
    for (long i = 0; i < section->fractionDigits; ++i) fraction.push_back(fractionDigit(number, i));
    for (long i = section->fractionDigits - 1; i >= 0 && fraction[static_cast<std::size_t>(i)] == '0'; --i) {
        const char placeholder = fractionPlaceholders[static_cast<std::size_t>(i)];
        if (placeholder == '0') break;
        fraction[static_cast<std::size_t>(i)] = placeholder == '?' ? ' ' : 0;
    }

    const std::string integer = integerDigits(number);
    const long integerLength = static_cast<long>(integer.size());
    std::string shown = minus ? "-" : "";
    auto digitAt = [&](long position) {  // the integer digit that many places left of the point
        shown.push_back(integer[static_cast<std::size_t>(integerLength - 1 - position)]);
        if (section->grouping && position > 0 && position % 3 == 0) shown += separators.grouping;
    };
    auto allIntegerDigits = [&] {
        for (long position = integerLength - 1; position >= 0; --position) digitAt(position);
    };

    long integerPlaced = 0;
    long fractionPlaced = 0;
    bool afterPoint = false;
    bool inExponent = false;
    for (const Token& token : section->tokens) {
        switch (token.kind) {
        case Token::Kind::literal:
            shown += token.text;
            break;
        case Token::Kind::point:
            if (section->integerDigits == 0) allIntegerDigits();
            shown += separators.decimal;
            afterPoint = true;
            break;
        case Token::Kind::exponent: {
            inExponent = true;
            shown += token.text;
            if (exponent < 0) shown.push_back('-');
            else if (token.exponentPlus) shown.push_back('+');
            const std::string digits = std::to_string(std::labs(exponent));
            if (static_cast<long>(digits.size()) < section->exponentZeros)
                shown.append(static_cast<std::size_t>(section->exponentZeros) - digits.size(), '0');
            shown += digits;
            break;
        }
        case Token::Kind::digit:
            if (inExponent) break;
            if (afterPoint) {
                if (const char digit = fraction[static_cast<std::size_t>(fractionPlaced++)]) shown.push_back(digit);
                break;
            }
            {
                const long position = section->integerDigits - 1 - integerPlaced++;
                // The first placeholder takes the digits the others have no room for.
                if (integerPlaced == 1)
                    for (long extra = integerLength - 1; extra > position; --extra) digitAt(extra);
                if (position < integerLength) digitAt(position);
                else if (token.placeholder == '0') {
                    shown.push_back('0');
                    if (section->grouping && position > 0 && position % 3 == 0) shown += separators.grouping;
                } else if (token.placeholder == '?') {
                    shown.push_back(' ');
                }
            }
            break;
        }
    }
    return shown;
}

std::string_view builtInNumberFormatCode(std::uint32_t numberFormatId) {
    switch (numberFormatId) {
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 37: return "#,##0 ;(#,##0)";
    case 38: return "#,##0 ;[Red](#,##0)";
    case 39: return "#,##0.00;(#,##0.00)";
    case 40: return "#,##0.00;[Red](#,##0.00)";
    case 48: return "##0.0E+0";
    default: return {};
    }
}

} // namespace paperloom::ooxml
