#pragma once

// The one pass over a .docx main part that the document component works
// from: the byte ranges of the body's paragraphs (w:p directly in w:body),
// of their runs (w:r directly in the paragraph) and of each run's children,
// with the text each run holds, and the page of each section. Elements are
// recognised by namespace URI (Transitional or Strict WordprocessingML),
// never by prefix.
//
// A run's text is what its children show, one after another: the characters
// of w:t, '\t' for w:tab, '\n' for w:br and w:cr. w:rPr and
// w:lastRenderedPageBreak show nothing and add nothing. Every other child
// (w:sym, w:noBreakHyphen, w:softHyphen, w:ptab, w:drawing, w:object,
// w:pict, w:fldChar, w:instrText, note and comment references, w:ruby, date
// and page-number blocks, elements of other namespaces such as
// mc:AlternateContent, ...) shows something that is not text: it adds one
// objectCharacter, which no UTF-8 text holds, so no tag matches across it.
//
// indexDocument throws paperloom::Failure for malformed XML, a DOCTYPE, or a
// root element that is not a WordprocessingML document.

#include "platform/ooxml/docx/SectionPage.h"
#include "platform/ooxml/xml/XmlParser.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace paperloom::ooxml {

inline constexpr std::string_view wordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view strictWordNamespace = "http://purl.oclc.org/ooxml/wordprocessingml/main";

// The byte that stands for a run child showing something other than text.
// It is never part of valid UTF-8, so neither tags nor values can hold it.
inline constexpr char objectCharacter = '\xFF';

// Whether pattern can ever be found in a run's text: an empty one would match
// between every two characters, and one holding objectCharacter would match
// across a child that is no text, so neither matches anything.
inline bool findablePattern(std::string_view pattern) {
    return !pattern.empty() && pattern.find(objectCharacter) == std::string_view::npos;
}

enum class RunChildKind : std::uint8_t {
    text,      // w:t: its characters
    tab,       // w:tab: '\t'
    lineBreak, // w:br or w:cr: '\n'
    object,    // shows something else (a symbol, a drawing, a field, ...): objectCharacter
    hidden,    // w:rPr, w:lastRenderedPageBreak: nothing
};

struct RunChild {
    std::size_t begin = 0; // the child element's bytes in the part
    std::size_t end = 0;
    std::uint32_t textBegin = 0; // its characters, as offsets into the run's text
    std::uint32_t textEnd = 0;
    RunChildKind kind = RunChildKind::hidden;

    bool holdsText() const { return kind != RunChildKind::hidden; }
};

struct IndexedRun {
    std::size_t begin = 0; // the whole w:r element
    std::size_t end = 0;
    std::size_t contentEnd = 0;  // where new children go: the end tag, or end for an empty element
    bool emptyElement = false;   // written as <w:r/>
    std::uint32_t firstChild = 0; // into DocumentIndex::children
    std::uint32_t childCount = 0;
    std::size_t textBegin = 0;    // into DocumentIndex::text
    std::size_t textLength = 0;
    std::string prefix;           // the run's namespace prefix, for the elements written into it
};

struct IndexedParagraph {
    std::size_t begin = 0;
    std::size_t contentEnd = 0; // where appended runs go: the end tag, or the tag's end for <w:p/>
    bool emptyElement = false;
    std::size_t firstRun = 0;   // into DocumentIndex::runs
    std::size_t runCount = 0;
    std::string prefix;
};

// A section: the body paragraphs it governs and the text area of its pages.
struct IndexedSection {
    std::size_t paragraphEnd = 0; // it governs the paragraphs before this one that no earlier section does
    SectionPage page;
};

struct DocumentIndex {
    bool strict = false; // the document uses the Strict WordprocessingML namespace
    std::vector<IndexedParagraph> paragraphs;
    std::vector<IndexedRun> runs;
    std::vector<RunChild> children;
    std::string text; // every run's text, one after another
    // In document order; the last one is the body's own w:sectPr (or the
    // defaults, when it has none) and governs every paragraph after the
    // last paragraph-level w:sectPr.
    std::vector<IndexedSection> sections;

    std::string_view runText(const IndexedRun& run) const { return std::string_view(text).substr(run.textBegin, run.textLength); }
    // The section that governs body paragraph `paragraph`: the next
    // paragraph-level w:sectPr at or after it, else the body's.
    const IndexedSection& sectionOf(std::size_t paragraph) const;
};

bool isWordNamespace(std::string_view uri);
// Whether name is the WordprocessingML element local (in either namespace).
bool isWordElement(const XmlName& name, std::string_view local);
// What a child element of a run shows in the run's text.
RunChildKind runChildKind(const XmlName& name);

// Indexes the main part xml; partDescription names it in messages
// ("template 'Offer.docx' is not a readable .docx document: word/document.xml").
DocumentIndex indexDocument(std::string_view xml, std::string_view partDescription);

} // namespace paperloom::ooxml
