#include "platform/ooxml/docx/SectionPage.h"

#include "platform/util/Failure.h"
#include "platform/util/XmlSpace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace paperloom::ooxml {

namespace {

constexpr std::int64_t emuPerTwip = 635; // 914400 EMU per inch, 1440 twips per inch
constexpr std::int64_t letterWidthTwips = 12240;
constexpr std::int64_t letterHeightTwips = 15840;
constexpr std::int64_t defaultMarginTwips = 1440;
constexpr std::int64_t defaultColumnSpaceTwips = 720;
// Far beyond any page; keeps every sum below of measures clear of overflow.
constexpr long double largestMeasureEmu = 1e15L;

// Reads the settings' values one by one; the first that cannot be read is
// kept as the page's problem.
class SettingsReader {
public:
    // Keeps a reference, so the page must outlive the reader; refuse writes straight into it.
    explicit SettingsReader(SectionPage& page) : page_(page) {}

    // A measure in EMU: defaultTwips where unset, the distance for a signed one.
    std::int64_t measure(const std::optional<std::string>& value, std::int64_t defaultTwips, std::string_view what,
                         bool mayBeNegative = false) {
        // An unset value skips parsing: 12240 twips become 12240 * 635 = 7772400 EMU.
        if (!value) return defaultTwips * emuPerTwip;
        std::optional<std::int64_t> emu = measureEmu(*value);
        if (!emu || (*emu < 0 && !mayBeNegative)) {
            refuse(what, *value, "a measure");
            return 0;
        }
        // With mayBeNegative, "-1440" comes back as 914400, the same as "1440".
        return std::abs(*emu);
    }

    // A number of columns: 1 where unset or below 1.
    std::int64_t count(const std::optional<std::string>& value, std::string_view what) {
        if (!value) return 1;
        std::string_view digits = trimXmlSpace(*value);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
        // A lone sign leaves no digits and is refused. The limit of nine characters, leading zeros
        // included, keeps the sum built below well inside 64 bits.
        if (digits.empty() || digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            refuse(what, *value, "a whole number");
            return 1;
        }
        // The sign and the clamp act after parsing, so "-3" and "0" both give 1 and "5000" gives
        // 1000, none of them a problem.
        std::int64_t number = 0;
        for (char c : digits) number = number * 10 + (c - '0');
        // Word allows 45 columns; a thousand keeps the arithmetic clear of overflow.
        return negative ? 1 : std::clamp<std::int64_t>(number, 1, 1000);
    }

    // ST_OnOff; unset is nothing.
    std::optional<bool> onOff(const std::optional<std::string>& value, std::string_view what) {
        if (!value) return std::nullopt;
        std::string_view word = trimXmlSpace(*value);
        if (word == "1" || word == "true" || word == "on") return true;
        if (word == "0" || word == "false" || word == "off") return false;
        refuse(what, *value, "on or off");
        return std::nullopt;
    }

private:
    void refuse(std::string_view what, std::string_view value, std::string_view expected) {
        // Later failures leave the text alone, so the order of the reads in sectionPage decides
        // which bad value is named.
        if (page_.problem.empty())
            page_.problem = std::string(what) + " is " + inQuotes(value) + ", which is not " + std::string(expected);
    }

    SectionPage& page_;
};

} // namespace

std::optional<std::int64_t> measureEmu(std::string_view value) {
    value = trimXmlSpace(value);
    bool negative = false;
    if (!value.empty() && (value.front() == '-' || value.front() == '+')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    // Floating point lets a very long run of digits grow large instead of wrapping round; the cap
    // further down brings it back into range.
    long double number = 0;
    std::size_t i = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) number = number * 10 + (value[i] - '0');
    // At least one digit must precede the point: ".5in" gives nothing, while "1.5in" gives
    // 1371600.
    if (i == 0) return std::nullopt;
    bool fraction = false;
    if (i < value.size() && value[i] == '.') {
        fraction = true;
        long double scale = 0.1L;
        std::size_t first = ++i;
        for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i, scale /= 10) number += (value[i] - '0') * scale;
        if (i == first) return std::nullopt;
    }
    std::string_view unit = value.substr(i);
    long double emuPerUnit = 0;
    // A bare number counts twips and must be whole, so "12.5" is refused but "12.5pt" is 158750
    // EMU.
    if (unit.empty() && !fraction) emuPerUnit = emuPerTwip;
    else if (unit == "mm") emuPerUnit = 36000;
    else if (unit == "cm") emuPerUnit = 360000;
    else if (unit == "in") emuPerUnit = 914400;
    else if (unit == "pt") emuPerUnit = 12700;
    else if (unit == "pc" || unit == "pi") emuPerUnit = 152400;
    else return std::nullopt;
    // Capping before llround matters, as its result is unspecified for a value that does not fit
    // the integer type.
    const long double emu = std::min(number * emuPerUnit, largestMeasureEmu);
    const std::int64_t rounded = std::llround(emu);
    return negative ? -rounded : rounded;
}

SectionPage sectionPage(const SectionSettings& settings) {
    SectionPage page;
    SettingsReader read(page);
    const std::int64_t pageWidth = read.measure(settings.pageWidth, letterWidthTwips, "w:pgSz w:w");
    const std::int64_t pageHeight = read.measure(settings.pageHeight, letterHeightTwips, "w:pgSz w:h");
    const std::int64_t top = read.measure(settings.marginTop, defaultMarginTwips, "w:pgMar w:top", true);
    const std::int64_t right = read.measure(settings.marginRight, defaultMarginTwips, "w:pgMar w:right");
    const std::int64_t bottom = read.measure(settings.marginBottom, defaultMarginTwips, "w:pgMar w:bottom", true);
    const std::int64_t left = read.measure(settings.marginLeft, defaultMarginTwips, "w:pgMar w:left");
    const std::int64_t gutter = read.measure(settings.gutter, 0, "w:pgMar w:gutter");
    const std::int64_t columns = read.count(settings.columnCount, "w:cols w:num");
    const std::int64_t space = read.measure(settings.columnSpace, defaultColumnSpaceTwips, "w:cols w:space");
    const std::optional<bool> equal = read.onOff(settings.equalWidth, "w:cols w:equalWidth");

    // May fall below zero when margins exceed the page; the clamp at the end handles that. The
    // defaults give 12240 - 1440 - 1440 = 9360 twips, or 5943600 EMU.
    const std::int64_t textWidth = pageWidth - left - right - gutter;
    std::int64_t columnWidth = textWidth;
    // An unset equalWidth counts like false here: listed widths win over the column count unless
    // it is explicitly true. Starting from textWidth, they can narrow the result but not widen it.
    if (equal != true && !settings.columnWidths.empty()) {
        // Columns of their own widths: the paragraph may stand in any of them.
        for (const std::string& width : settings.columnWidths)
            columnWidth = std::min(columnWidth, read.measure(width, 0, "w:col w:w"));
    } else if (columns > 1) {
        // Two columns on the default page get (9360 - 720) / 2 = 4320 twips, or 2743200 EMU.
        columnWidth = (textWidth - (columns - 1) * space) / columns;
    }
    page.textWidthEmu = std::max<std::int64_t>(0, columnWidth);
    page.textHeightEmu = std::max<std::int64_t>(0, pageHeight - top - bottom);
    return page;
}

PictureExtent fitToPage(PictureExtent natural, const SectionPage& page) {
    const std::int64_t width = natural.widthEmu;
    const std::int64_t height = natural.heightEmu;
    const bool tooWide = page.textWidthEmu > 0 && width > page.textWidthEmu;
    const bool tooTall = page.textHeightEmu > 0 && height > page.textHeightEmu;
    // Also keeps zero or negative sizes away from the divisions below.
    if ((!tooWide && !tooTall) || width <= 0 || height <= 0) return natural;
    // The side with the smaller ratio of limit to size meets its limit: compare
    // limitW / width with limitH / height, multiplied out.
    const bool widthBinds = tooWide && (!tooTall || static_cast<long double>(page.textWidthEmu) * height <=
                                                        static_cast<long double>(page.textHeightEmu) * width);
    // The product is taken in long double because two large EMU values could overflow 64 bits. The
    // floor of 1 stops a very thin picture from losing a side.
    auto scaled = [](std::int64_t side, std::int64_t limit, std::int64_t other) {
        const long double exact = static_cast<long double>(side) * limit / other;
        return std::max<std::int64_t>(1, std::llround(exact));
    };
    // A 9144000 x 6858000 picture on the default page becomes 5943600 x 4457700.
    if (widthBinds) return {page.textWidthEmu, scaled(height, page.textWidthEmu, width)};
    return {scaled(width, page.textHeightEmu, height), page.textHeightEmu};
}

} // namespace paperloom::ooxml
