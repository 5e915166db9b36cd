#pragma once

// The text area of a section's pages, from what its w:sectPr states (page
// size, margins and columns), and a picture's size fitted into it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paperloom::ooxml {

// The attribute values one w:sectPr states, as written; unset where it
// states none.
struct SectionSettings {
    std::optional<std::string> pageWidth;  // w:pgSz w:w
    std::optional<std::string> pageHeight; // w:pgSz w:h
    std::optional<std::string> marginTop;  // w:pgMar ...
    std::optional<std::string> marginRight;
    std::optional<std::string> marginBottom;
    std::optional<std::string> marginLeft;
    std::optional<std::string> gutter;
    std::optional<std::string> columnCount; // w:cols w:num
    std::optional<std::string> columnSpace; // w:cols w:space
    std::optional<std::string> equalWidth;  // w:cols w:equalWidth
    std::vector<std::string> columnWidths;  // w:w of each w:cols/w:col that states one
};

struct SectionPage {
    // The width of one column of text and the height of the text, in EMU;
    // 0 where the margins leave no room, which sets no limit.
    std::int64_t textWidthEmu = 0;
    std::int64_t textHeightEmu = 0;
    // Set when a value is not what its attribute may hold ("w:pgMar w:left is
    // 'wide', which is not a measure"); the sizes above then mean nothing.
    std::string problem;
};

// Where the section states no page size or margins, the page is 12240 x 15840
// twips (US Letter) with margins of 1440 twips (one inch) and no gutter; one
// column unless w:cols says more, 720 twips apart. The text width is the page
// width less the left and right margins and the gutter; the text height is
// the page height less the top and bottom margins (their distance, as Word
// takes negative ones). With several columns of equal width the width is one
// column's; with widths of their own, the narrowest column's.
SectionPage sectionPage(const SectionSettings& settings);

// A twips measure (ST_TwipsMeasure or ST_SignedTwipsMeasure: a whole number of
// twentieths of a point, or a number with a unit, mm, cm, in, pt, pc or pi) in
// EMU, rounded to the nearest; nothing when value is neither.
std::optional<std::int64_t> measureEmu(std::string_view value);

struct PictureExtent {
    std::int64_t widthEmu = 0;
    std::int64_t heightEmu = 0;
    bool operator==(const PictureExtent&) const = default;
};

// natural, scaled down keeping its aspect ratio so that it is no wider than
// the page's text width and no taller than its text height; unchanged when it
// fits. The side that meets its limit gets the limit exactly, the other side
// is rounded to the nearest EMU (at least 1).
PictureExtent fitToPage(PictureExtent natural, const SectionPage& page);

} // namespace paperloom::ooxml
