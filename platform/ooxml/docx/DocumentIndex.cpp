/*
 * Turns the XML of a WordprocessingML document part into an index of byte ranges and plain text:
 * the body's direct paragraphs, their direct runs, the runs' children, and the sections.
 * indexDocument makes one parse, in which IndexBuilder recognises elements by depth and passes
 * element starts and ends on to SectionTracker. Both append to the same DocumentIndex, and the
 * tracker takes its section limits from the number of paragraphs the builder has added so far.
 * finish must follow the parse, since it adds the last section, which sectionOf relies on.
 */
#include "platform/ooxml/docx/DocumentIndex.h"

#include "platform/util/Failure.h"
#include "platform/ooxml/xml/XmlParser.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace paperloom::ooxml {

bool isWordNamespace(std::string_view uri) { return uri == wordNamespace || uri == strictWordNamespace; }

// paragraphEnd is exclusive, so the search finds the first section ending after the paragraph.
// With ends 3, 3 and 7, paragraph 2 falls in the first section and paragraph 3 in the third; the
// second is empty and is skipped.
const IndexedSection& DocumentIndex::sectionOf(std::size_t paragraph) const {
    auto section = std::upper_bound(sections.begin(), sections.end(), paragraph,
                                    [](std::size_t p, const IndexedSection& s) { return p < s.paragraphEnd; });
    // A paragraph past every limit gets the last section. This needs at least one section, which
    // finish provides.
    return section == sections.end() ? sections.back() : *section;
}

namespace {

// Depths of the elements the index cares about: the document root is 1.
constexpr int bodyDepth = 2;
// Paragraphs and runs are indexed at exactly these depths, so a paragraph in a table cell or
// content control, or a run inside a hyperlink, sits too deep and gets no entry.
constexpr int paragraphDepth = 3;
constexpr int runDepth = 4;
constexpr int childDepth = 5;

// Elements whose children are block content like the body's: paragraphs in
// them are paragraphs of the body's flow, and may end a section.
bool isBlockContainer(const XmlName& name) {
    // The root and the body count as containers too, so the block depth climbs from 0 to 2 by the
    // same rule as for nested ones. Tables are left out, which keeps paragraphs in cells from
    // ending a section.
    return isWordNamespace(name.uri) && (name.local == "document" || name.local == "body" || name.local == "sdt" ||
                                         name.local == "sdtContent" || name.local == "customXml");
}

// The attribute is looked up under the element's own namespace, so the same call serves both Word
// namespaces. A missing attribute gives nothing, which stays distinct from one present but empty.
std::optional<std::string> wordAttribute(const XmlName& element, const XmlAttributes& attributes, std::string_view local) {
    const char* value = attributes.find(element.uri, local);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Follows the body's block structure to its sections: each w:sectPr in the
// properties of a paragraph of the body's flow (directly in the body, or in a
// block content control or custom XML element) ends a section, and the
// body's own w:sectPr describes the last one.
class SectionTracker {
public:
    explicit SectionTracker(DocumentIndex& index) : index_(index) {}

    // An open section takes every start until it closes. Otherwise an element matters as a direct
    // child of the innermost container, or on the path paragraph, pPr, sectPr.
    void start(int depth, const XmlName& name, const XmlAttributes& attributes) {
        if (sectionDepth_ != 0) {
            readSetting(depth, name, attributes);
        } else if (depth == blockDepth_ + 1) {
            // Containers nest without gaps. For a paragraph in a content control the depth goes
            // document 1, body 2, sdt 3, sdtContent 4, and the paragraph is at 5.
            if (isBlockContainer(name)) blockDepth_ = depth;
            else if (isWordElement(name, "p")) paragraphDepth_ = depth;
            else if (depth == bodyDepth + 1 && isWordElement(name, "sectPr")) openSection(depth, false);
        } else if (paragraphDepth_ != 0) {
            if (depth == paragraphDepth_ + 1 && isWordElement(name, "pPr")) propertiesDepth_ = depth;
            else if (propertiesDepth_ != 0 && depth == propertiesDepth_ + 1 && isWordElement(name, "sectPr")) openSection(depth, true);
        }
    }

    void end(int depth) {
        // The section is tested first because its sectPr lies inside the paragraph and pPr, whose
        // depths must stay set until their own ends.
        if (sectionDepth_ != 0) {
            if (depth == sectionDepth_) closeSection();
            else if (depth == sectionDepth_ + 1) inColumns_ = false;
        } else if (depth == propertiesDepth_) {
            propertiesDepth_ = 0;
        } else if (depth == paragraphDepth_) {
            paragraphDepth_ = 0;
        } else if (depth == blockDepth_) {
            // A container is entered just one level below the previous one, so its parent is one
            // level up.
            --blockDepth_;
        }
    }

    // After the whole part: the last section, the body's.
    void finish() { index_.sections.push_back({index_.paragraphs.size(), sectionPage(bodySettings_)}); }

private:
    void openSection(int depth, bool inParagraph) {
        sectionDepth_ = depth;
        inParagraph_ = inParagraph;
        // Starts from empty settings, so nothing carries over from an earlier section and the
        // members moved out in closeSection are filled afresh.
        settings_ = SectionSettings{};
    }

    void readSetting(int depth, const XmlName& name, const XmlAttributes& attributes) {
        // Matching the exact depth leaves out settings nested deeper, such as the former ones kept
        // in a sectPrChange.
        if (depth == sectionDepth_ + 1) {
            if (isWordElement(name, "pgSz")) {
                settings_.pageWidth = wordAttribute(name, attributes, "w");
                settings_.pageHeight = wordAttribute(name, attributes, "h");
            } else if (isWordElement(name, "pgMar")) {
                settings_.marginTop = wordAttribute(name, attributes, "top");
                settings_.marginRight = wordAttribute(name, attributes, "right");
                settings_.marginBottom = wordAttribute(name, attributes, "bottom");
                settings_.marginLeft = wordAttribute(name, attributes, "left");
                settings_.gutter = wordAttribute(name, attributes, "gutter");
            } else if (isWordElement(name, "cols")) {
                inColumns_ = true;
                settings_.columnCount = wordAttribute(name, attributes, "num");
                settings_.columnSpace = wordAttribute(name, attributes, "space");
                settings_.equalWidth = wordAttribute(name, attributes, "equalWidth");
            }
        } else if (depth == sectionDepth_ + 2 && inColumns_ && isWordElement(name, "col")) {
            if (std::optional<std::string> width = wordAttribute(name, attributes, "w")) settings_.columnWidths.push_back(std::move(*width));
        }
    }

    void closeSection() {
        // The paragraph holding the sectPr was added at its start tag when it is a direct child of
        // the body, so the count already includes it: a sectPr in the third paragraph gives an end
        // of 3. A paragraph inside a container has no entry, and the end is then the number
        // indexed before it.
        if (inParagraph_) index_.sections.push_back({index_.paragraphs.size(), sectionPage(settings_)});
        else bodySettings_ = std::move(settings_); // a second one (not valid) wins, as the last word
        sectionDepth_ = 0;
        inColumns_ = false;
    }

    DocumentIndex& index_;
    int blockDepth_ = 0;      // the innermost open element of the block structure
    int paragraphDepth_ = 0;  // an open paragraph of the body's flow
    int propertiesDepth_ = 0; // its open w:pPr
    int sectionDepth_ = 0;    // an open w:sectPr being read
    bool inParagraph_ = false;
    bool inColumns_ = false;
    SectionSettings settings_;
    SectionSettings bodySettings_;
};

// Child offsets are kept in 32 bits, relative to the run's text rather than the whole document's,
// so the limit applies to a single run.
std::uint32_t textOffset(std::size_t offset, std::string_view partDescription) {
    if (offset > std::numeric_limits<std::uint32_t>::max())
        throw Failure(std::string(partDescription) + ": a run holds more than 4 GiB of text");
    return static_cast<std::uint32_t>(offset);
}

class IndexBuilder final : public XmlHandler {
public:
    IndexBuilder(DocumentIndex& index, std::string_view partDescription)
        : index_(index), partDescription_(partDescription), sections_(index) {}

    void finish() { sections_.finish(); }

    // The depth is raised before anything else, so the builder and the tracker see the root as 1.
    // The flags tell whether the enclosing element was indexed, as depth alone can't tell a table
    // row from a run.
    void startElement(const XmlParser& parser, const XmlName& name, const XmlAttributes& attributes) override {
        ++depth_;
        sections_.start(depth_, name, attributes);
        std::size_t begin = parser.currentByteIndex();
        std::size_t tagEnd = begin + parser.currentByteCount();
        if (depth_ == 1) {
            if (!isWordNamespace(name.uri) || name.local != "document") {
                throw Failure(std::string(partDescription_) + " is not a WordprocessingML document (its root element is " +
                              inQuotes(name.local) + " in namespace " + inQuotes(name.uri) + ")");
            }
            index_.strict = name.uri == strictWordNamespace;
        } else if (depth_ == bodyDepth) {
            inBody_ = isWordNamespace(name.uri) && name.local == "body";
        } else if (depth_ == paragraphDepth && inBody_) {
            inParagraph_ = isWordNamespace(name.uri) && name.local == "p";
            if (inParagraph_) {
                IndexedParagraph& paragraph = index_.paragraphs.emplace_back();
                paragraph.begin = begin;
                // Provisional: right for an empty-element tag, and moved to the start of the end
                // tag by endElement otherwise. Runs and their children are treated alike.
                paragraph.contentEnd = tagEnd;
                paragraph.firstRun = index_.runs.size();
                paragraph.prefix = name.prefix;
            }
        } else if (depth_ == runDepth && inParagraph_) {
            inRun_ = isWordNamespace(name.uri) && name.local == "r";
            if (inRun_) {
                IndexedRun& run = index_.runs.emplace_back();
                run.begin = begin;
                run.contentEnd = tagEnd;
                run.firstChild = static_cast<std::uint32_t>(index_.children.size());
                run.textBegin = index_.text.size();
                run.prefix = name.prefix;
                ++index_.paragraphs.back().runCount;
            }
        } else if (depth_ == childDepth && inRun_) {
            IndexedRun& run = index_.runs.back();
            RunChild& child = index_.children.emplace_back();
            child.begin = begin;
            child.end = tagEnd;
            child.kind = runChildKind(name);
            // Taken before a placeholder character is added, so that the child's range covers it:
            // after a text child "ab", a tab gets the range 2 to 3. Hidden children get an empty
            // range.
            std::size_t offset = index_.text.size() - run.textBegin;
            if (child.kind == RunChildKind::tab) index_.text.push_back('\t');
            if (child.kind == RunChildKind::lineBreak) index_.text.push_back('\n');
            if (child.kind == RunChildKind::object) index_.text.push_back(objectCharacter);
            child.textBegin = textOffset(offset, partDescription_);
            inText_ = child.kind == RunChildKind::text;
            ++run.childCount;
        }
    }

    void endElement(const XmlParser& parser, const XmlName&) override {
        std::size_t begin = parser.currentByteIndex();
        std::size_t count = parser.currentByteCount();
        // An empty-element tag ends where its start tag ended.
        if (depth_ == paragraphDepth && inParagraph_) {
            IndexedParagraph& paragraph = index_.paragraphs.back();
            paragraph.emptyElement = count == 0;
            if (!paragraph.emptyElement) paragraph.contentEnd = begin;
            inParagraph_ = false;
        } else if (depth_ == runDepth && inRun_) {
            // For <w:r><w:t>Hi</w:t></w:r> starting at byte 100, contentEnd is first 105, then 118
            // where the end tag begins, and end is 124. The text child spans 105 to 118.
            IndexedRun& run = index_.runs.back();
            run.emptyElement = count == 0;
            run.end = run.emptyElement ? run.contentEnd : begin + count;
            if (!run.emptyElement) run.contentEnd = begin;
            run.textLength = index_.text.size() - run.textBegin;
            inRun_ = false;
        } else if (depth_ == childDepth && inRun_) {
            IndexedRun& run = index_.runs.back();
            RunChild& child = index_.children.back();
            if (count != 0) child.end = begin + count;
            child.textEnd = textOffset(index_.text.size() - run.textBegin, partDescription_);
            inText_ = false;
        } else if (depth_ == bodyDepth) {
            inBody_ = false;
        }
        // Must come before the depth is lowered, so that the tracker gets the same depth for an
        // element's end as for its start.
        sections_.end(depth_);
        --depth_;
    }

    void characters(const XmlParser&, std::string_view text) override {
        // Appending joins text that arrives in several pieces. The depth check leaves out
        // characters of elements nested inside the text element.
        if (inText_ && depth_ == childDepth) index_.text.append(text);
    }

private:
    DocumentIndex& index_;
    std::string_view partDescription_;
    int depth_ = 0;
    bool inBody_ = false;
    bool inParagraph_ = false;
    bool inRun_ = false;
    bool inText_ = false;
    SectionTracker sections_;
};

} // namespace

// The builder writes into index by reference, and a part that fails to parse or has the wrong root
// throws before anything is returned.
DocumentIndex indexDocument(std::string_view xml, std::string_view partDescription) {
    DocumentIndex index;
    IndexBuilder builder(index, partDescription);
    XmlParser::parse(xml, builder, partDescription);
    builder.finish();
    // The index lives as long as the run: the room its vectors grew into
    // goes back before the documents are made.
    index.paragraphs.shrink_to_fit();
    index.runs.shrink_to_fit();
    index.children.shrink_to_fit();
    index.text.shrink_to_fit();
    return index;
}

RunChildKind runChildKind(const XmlName& name) {
    // Elements outside the Word namespaces, like Word elements not named below, become objects, so
    // each holds one character's place in the run's text.
    if (!isWordNamespace(name.uri)) return RunChildKind::object;
    if (name.local == "t") return RunChildKind::text;
    if (name.local == "tab") return RunChildKind::tab;
    if (name.local == "br" || name.local == "cr") return RunChildKind::lineBreak;
    if (name.local == "rPr" || name.local == "lastRenderedPageBreak") return RunChildKind::hidden;
    return RunChildKind::object;
}

bool isWordElement(const XmlName& name, std::string_view local) { return name.local == local && isWordNamespace(name.uri); }

} // namespace paperloom::ooxml
