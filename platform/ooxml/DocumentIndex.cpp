/*
 * Builds, in one pass over the XML of a Word document's main part, a flat index of its paragraphs,
 * their runs and the runs' children, with byte ranges in the XML and one joined text for the runs.
 * The parser's events drive IndexBuilder, which keeps its place with a depth counter and a flag
 * per level. A start event opens an entry with provisional ends, and the matching end event
 * completes it, so the entry being filled is the last one in its list.
 */
#include "platform/ooxml/DocumentIndex.h"

#include "platform/Failure.h"
#include "platform/ooxml/XmlParser.h"

#include <limits>

namespace paperloom::ooxml {

// The same element names occur under two namespace URIs, the transitional and the strict one, and
// either is accepted.
bool isWordNamespace(std::string_view uri) { return uri == wordNamespace || uri == strictWordNamespace; }

namespace {

// Depths of the elements the index cares about: the document root is 1.
constexpr int bodyDepth = 2;
// Only these exact depths are indexed. A paragraph in a table cell or a run inside a hyperlink
// lies deeper and is passed over.
constexpr int paragraphDepth = 3;
constexpr int runDepth = 4;
constexpr int childDepth = 5;

// Decides what a child adds to the run's text: its own characters, a tab, a line feed, nothing for
// hidden, or one objectCharacter for whatever is not known here, elements of other namespaces
// included.
RunChildKind childKind(const XmlName& name) {
    if (!isWordNamespace(name.uri)) return RunChildKind::object;
    if (name.local == "t") return RunChildKind::text;
    if (name.local == "tab") return RunChildKind::tab;
    if (name.local == "br" || name.local == "cr") return RunChildKind::lineBreak;
    if (name.local == "rPr" || name.local == "lastRenderedPageBreak") return RunChildKind::hidden;
    return RunChildKind::object;
}

// Child offsets are stored in 32 bits and count from the start of the run, so the limit applies to
// one run, not to the document. A larger offset throws rather than being cut off.
std::uint32_t textOffset(std::size_t offset, std::string_view partDescription) {
    if (offset > std::numeric_limits<std::uint32_t>::max())
        throw Failure(std::string(partDescription) + ": a run holds more than 4 GiB of text");
    return static_cast<std::uint32_t>(offset);
}

class IndexBuilder final : public XmlHandler {
public:
    IndexBuilder(DocumentIndex& index, std::string_view partDescription)
        : index_(index), partDescription_(partDescription) {}

    void startElement(const XmlParser& parser, const XmlName& name, const XmlAttributes&) override {
        // Raised first here and lowered last in endElement, so both see the same depth for the
        // same element.
        ++depth_;
        std::size_t begin = parser.currentByteIndex();
        std::size_t tagEnd = begin + parser.currentByteCount();
        if (depth_ == 1) {
            if (!isWordNamespace(name.uri) || name.local != "document") {
                throw Failure(std::string(partDescription_) + " is not a WordprocessingML document (its root element is '" +
                              std::string(name.local) + "' in namespace '" + std::string(name.uri) + "')");
            }
            index_.strict = name.uri == strictWordNamespace;
        } else if (depth_ == bodyDepth) {
            inBody_ = isWordNamespace(name.uri) && name.local == "body";
        } else if (depth_ == paragraphDepth && inBody_) {
            // Set again for each child of the body, so a table or section element turns it off and
            // its contents are skipped.
            inParagraph_ = isWordNamespace(name.uri) && name.local == "p";
            if (inParagraph_) {
                IndexedParagraph& paragraph = index_.paragraphs.emplace_back();
                paragraph.begin = begin;
                // Provisional: right as it stands for an empty-element tag, otherwise replaced
                // when the end tag arrives.
                paragraph.contentEnd = tagEnd;
                // Runs are appended in document order, so a paragraph's runs are the runCount
                // entries from here on.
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
            child.kind = childKind(name);
            // Taken before the placeholder is added, so that the child's range covers it. In a run
            // with the text "ab" and then a tab, the tab gets the range 2 to 3.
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
            // A byte count of zero marks an empty-element tag, whose end has no bytes of its own.
            paragraph.emptyElement = count == 0;
            if (!paragraph.emptyElement) paragraph.contentEnd = begin;
            inParagraph_ = false;
        } else if (depth_ == runDepth && inRun_) {
            IndexedRun& run = index_.runs.back();
            run.emptyElement = count == 0;
            // For an empty element contentEnd still holds the end of its only tag, which is also
            // the end of the run.
            run.end = run.emptyElement ? run.contentEnd : begin + count;
            if (!run.emptyElement) run.contentEnd = begin;
            run.textLength = index_.text.size() - run.textBegin;
            inRun_ = false;
        } else if (depth_ == childDepth && inRun_) {
            IndexedRun& run = index_.runs.back();
            RunChild& child = index_.children.back();
            if (count != 0) child.end = begin + count;
            // Hidden children added nothing since their start, so their range is empty.
            child.textEnd = textOffset(index_.text.size() - run.textBegin, partDescription_);
            inText_ = false;
        } else if (depth_ == bodyDepth) {
            inBody_ = false;
        }
        --depth_;
    }

    void characters(const XmlParser&, std::string_view text) override {
        // The depth test keeps out characters of elements nested inside a text element. Appending
        // lets one element's text arrive in several calls.
        if (inText_ && depth_ == childDepth) index_.text.append(text);
    }

private:
    DocumentIndex& index_;
    // A view, not a copy: the description must outlive the builder, which indexDocument ensures by
    // using the builder only within its own call.
    std::string_view partDescription_;
    int depth_ = 0;
    bool inBody_ = false;
    bool inParagraph_ = false;
    bool inRun_ = false;
    bool inText_ = false;
};

} // namespace

DocumentIndex indexDocument(std::string_view xml, std::string_view partDescription) {
    DocumentIndex index;
    IndexBuilder builder(index, partDescription);
    XmlParser::parse(xml, builder, partDescription);
    return index;
}

} // namespace paperloom::ooxml
