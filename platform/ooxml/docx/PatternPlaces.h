#pragma once

// Where a template holds the text of patterns that a fill did not find. A
// fill visits only the runs standing directly in the paragraphs standing
// directly in the main part's body; this looks everywhere else a user puts
// text (tables, headers and footers, text boxes, notes, comments, hyperlinks,
// tracked changes, content controls, fields), across the runs of one
// paragraph, and in other letter case, so that a pattern left in every
// document can be told apart from one the template does not hold at all.
//
// It walks the main part again and reads the header, footer, note and
// comment parts: meant to be done once per template, and only for the
// patterns a run left.

#include "platform/ooxml/docx/PatternSet.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paperloom::ooxml {

class ContentTypes;
class ZipPackage;

// A place out of a fill's reach, in the order messages name them.
enum class TextPlace : std::uint8_t {
    table,
    headerOrFooter,
    textBox,
    footnote, // or an endnote
    comment,
    hyperlink,
    trackedChange,
    contentControl,
    field,
    otherMarkup, // any other element around the paragraph or the run (a smart tag, custom XML, ...)
};
inline constexpr std::size_t textPlaceCount = 10;

struct PatternPlaces {
    std::uint32_t places = 0;   // bit 1 << TextPlace for each place holding the text whole in one run
    bool splitOverRuns = false; // it stands across the runs of one paragraph, in none of them whole
    bool inFilledRun = false;   // it stands in a run the fill visits
    // An earlier pattern (by place in the pattern list) whose text overlaps
    // this one's in a run the fill visits: filled first, it takes part of it.
    std::optional<std::size_t> overlappedBy;
    // When the text stands nowhere as it is: its first occurrence in another
    // ASCII letter case, as the template writes it; empty otherwise.
    std::string otherCase;

    bool in(TextPlace place) const { return (places >> static_cast<unsigned>(place)) & 1u; }
    bool found() const { return places != 0 || splitOverRuns || inFilledRun; }
};

struct TemplatePlaces {
    std::vector<PatternPlaces> patterns; // one per pattern asked about, in the order asked
    // Parts that could not be read to look in (malformed, or in an encoding
    // not read), each "word/header1.xml: <why>"; the run itself never reads them.
    std::vector<std::string> unreadParts;
};

// The main part and its package, as the document component opened them.
struct TemplateParts {
    const ZipPackage& package;
    const ContentTypes& contentTypes;
    std::string_view mainPart;
    std::string_view mainXml; // UTF-8
    std::string_view who;     // the template in messages
};

// Where the template holds patterns[which[k]], for each k. search is the
// pattern set of all of patterns, in their order; earlier patterns are
// looked at to tell which one takes part of a later one.
TemplatePlaces findPatternPlaces(const TemplateParts& parts, const std::vector<std::string>& patterns,
                                 const PatternSet& search, const std::vector<std::size_t>& which);

} // namespace paperloom::ooxml
