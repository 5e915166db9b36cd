#include "platform/ooxml/docx/PatternPlaces.h"

#include "platform/util/AsciiCase.h"
#include "platform/util/Failure.h"
#include "platform/ooxml/docx/DocumentIndex.h"
#include "platform/ooxml/opc/ContentTypes.h"
#include "platform/ooxml/xml/XmlEncoding.h"
#include "platform/ooxml/xml/XmlParser.h"
#include "platform/ooxml/zip/ZipPackage.h"

#include <algorithm>
#include <array>
#include <utility>

namespace paperloom::ooxml {

namespace {

constexpr std::string_view wordContentTypePrefix = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

// The place of a whole part that holds text of its own, by its content type.
std::optional<TextPlace> partPlace(std::string_view contentType) {
    if (!contentType.starts_with(wordContentTypePrefix)) return std::nullopt;
    const std::string_view kind = contentType.substr(wordContentTypePrefix.size());
    if (kind == "header+xml" || kind == "footer+xml") return TextPlace::headerOrFooter;
    if (kind == "footnotes+xml" || kind == "endnotes+xml") return TextPlace::footnote;
    if (kind == "comments+xml") return TextPlace::comment;
    return std::nullopt;
}

// The place an element makes of what it holds, when it is one messages name.
std::optional<TextPlace> containerPlace(const XmlName& name) {
    if (!isWordNamespace(name.uri)) return std::nullopt;
    const std::string_view local = name.local;
    if (local == "tbl") return TextPlace::table;
    if (local == "txbxContent") return TextPlace::textBox;
    if (local == "hyperlink") return TextPlace::hyperlink;
    if (local == "ins" || local == "del" || local == "moveFrom" || local == "moveTo") return TextPlace::trackedChange;
    if (local == "sdt") return TextPlace::contentControl;
    if (local == "fldSimple") return TextPlace::field;
    return std::nullopt;
}

// A run as found: its text is [begin, end) of its paragraph's.
struct FoundRun {
    std::size_t begin = 0;
    std::size_t end = 0;
    TextPlace place = TextPlace::otherMarkup; // where it stands, unless filled
    bool filled = false;                      // a run the fill visits
};

// A paragraph as found, with the text of all its runs, nested ones included,
// one after another (the text it shows, as far as tags go).
struct FoundParagraph {
    std::string text;
    TextPlace place = TextPlace::otherMarkup; // where it stands, unless inBody
    bool inBody = false;                      // a paragraph the fill visits
    std::vector<FoundRun> runs;
};

// Collects every paragraph of a part with its runs and the place each
// stands in: the outermost place-making element around it, or the part's.
// Run children show text as DocumentIndex has it (a child that is no text is
// objectCharacter), and deleted text (w:delText) out of the fill's reach
// counts as text.
class TextCollector final : public XmlHandler {
public:
    TextCollector(std::vector<FoundParagraph>& found, std::optional<TextPlace> partPlace)
        : found_(found), partPlace_(partPlace) {}

    void startElement(const XmlParser&, const XmlName& name, const XmlAttributes&) override {
        ++depth_;
        if (depth_ == 2 && !partPlace_) inBody_ = isWordElement(name, "body");
        if (const std::optional<TextPlace> place = containerPlace(name)) places_.push_back({depth_, *place});
        if (isWordElement(name, "p")) {
            OpenParagraph& paragraph = paragraphs_.emplace_back();
            paragraph.depth = depth_;
            paragraph.found.inBody = inBody_ && depth_ == 3;
            paragraph.found.place = placeHere();
        } else if (isWordElement(name, "r") && !paragraphs_.empty()) {
            OpenParagraph& paragraph = paragraphs_.back();
            OpenRun& run = runs_.emplace_back();
            run.depth = depth_;
            run.found.begin = paragraph.found.text.size();
            run.found.filled = paragraph.found.inBody && depth_ == paragraph.depth + 1;
            run.found.place = placeHere();
        } else if (!runs_.empty() && depth_ == runs_.back().depth + 1) {
            std::string& text = paragraphs_.back().found.text;
            // Deleted text shows as text only where the fill does not look:
            // in a run it visits, it is no text to it.
            if (isWordElement(name, "delText") && !runs_.back().found.filled) {
                textDepth_ = depth_;
                return;
            }
            switch (runChildKind(name)) {
            case RunChildKind::text: textDepth_ = depth_; break;
            case RunChildKind::tab: text.push_back('\t'); break;
            case RunChildKind::lineBreak: text.push_back('\n'); break;
            case RunChildKind::hidden: break;
            case RunChildKind::object: text.push_back(objectCharacter); break;
            }
        }
    }

    void endElement(const XmlParser&, const XmlName&) override {
        if (depth_ == textDepth_) textDepth_ = 0;
        if (!runs_.empty() && runs_.back().depth == depth_) {
            runs_.back().found.end = paragraphs_.back().found.text.size();
            paragraphs_.back().found.runs.push_back(runs_.back().found);
            runs_.pop_back();
        } else if (!paragraphs_.empty() && paragraphs_.back().depth == depth_) {
            found_.push_back(std::move(paragraphs_.back().found));
            paragraphs_.pop_back();
        }
        if (!places_.empty() && places_.back().depth == depth_) places_.pop_back();
        --depth_;
    }

    void characters(const XmlParser&, std::string_view text) override {
        if (textDepth_ != 0 && depth_ == textDepth_) paragraphs_.back().found.text.append(text);
    }

private:
    TextPlace placeHere() const {
        if (partPlace_) return *partPlace_;
        return places_.empty() ? TextPlace::otherMarkup : places_.front().place;
    }

    struct OpenPlace {
        int depth;
        TextPlace place;
    };
    struct OpenParagraph {
        int depth = 0;
        FoundParagraph found;
    };
    struct OpenRun {
        int depth = 0;
        FoundRun found;
    };

    std::vector<FoundParagraph>& found_;
    std::optional<TextPlace> partPlace_; // none for the main part
    int depth_ = 0;
    int textDepth_ = 0; // the open w:t whose characters are text
    bool inBody_ = false;
    std::vector<OpenPlace> places_;
    std::vector<OpenParagraph> paragraphs_; // nested ones in text boxes
    std::vector<OpenRun> runs_;
};

// Tells, from a part's bytes alone, whether its text may hold some of a set
// of patterns in any letter case, whole or across runs: only when the part
// holds the first byte of one, in either ASCII case, or a character
// reference, which could stand for it. A template without the marker thus
// costs no parse of its parts for it. A pattern starting with a byte that
// markup or an entity can also make (white space, & < > " ') always may be
// there.
class FirstBytes {
public:
    FirstBytes(const std::vector<std::string>& patterns, const std::vector<std::size_t>& which) {
        for (const std::size_t p : which) {
            const std::string& pattern = patterns[p];
            if (pattern.empty()) continue;
            const unsigned char first = static_cast<unsigned char>(pattern.front());
            if (std::string_view("\t\n\r &<>\"'").find(static_cast<char>(first)) != std::string_view::npos) always_ = true;
            wanted_[first] = true;
            wanted_[static_cast<unsigned char>(asciiLower(static_cast<char>(first)))] = true;
            if (first >= 'a' && first <= 'z') wanted_[first - 'a' + 'A'] = true;
        }
    }

    bool mayHold(std::string_view xml) const {
        if (always_) return true;
        for (std::size_t i = 0; i < xml.size(); ++i) {
            const unsigned char byte = static_cast<unsigned char>(xml[i]);
            if (wanted_[byte] || (byte == '&' && i + 1 < xml.size() && xml[i + 1] == '#')) return true;
        }
        return false;
    }

private:
    std::array<bool, 256> wanted_{};
    bool always_ = false;
};

void collect(std::string_view xml, std::optional<TextPlace> place, std::string_view description,
             std::vector<FoundParagraph>& found) {
    TextCollector collector(found, place);
    XmlParser::parse(xml, collector, description);
}

std::uint32_t bit(TextPlace place) { return 1u << static_cast<unsigned>(place); }

// Whether an occurrence of a in text overlaps one of b.
bool overlapping(std::string_view text, std::string_view a, std::string_view b) {
    for (std::size_t at = text.find(a); at != std::string_view::npos; at = text.find(a, at + 1)) {
        // An occurrence of b overlapping [at, at + a.size()) starts within b.size() - 1 before it.
        const std::size_t from = at >= b.size() ? at - b.size() + 1 : 0;
        const std::size_t found = text.find(b, from);
        if (found != std::string_view::npos && found < at + a.size()) return true;
    }
    return false;
}

void sortUnique(std::vector<std::uint32_t>& ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

} // namespace

TemplatePlaces findPatternPlaces(const TemplateParts& parts, const std::vector<std::string>& patterns,
                                 const PatternSet& search, const std::vector<std::size_t>& which) {
    TemplatePlaces result;
    result.patterns.resize(which.size());
    if (which.empty()) return result;

    const FirstBytes firstBytes(patterns, which);
    std::vector<FoundParagraph> paragraphs;
    if (firstBytes.mayHold(parts.mainXml))
        collect(parts.mainXml, std::nullopt, std::string(parts.who) + ": " + std::string(parts.mainPart), paragraphs);
    for (const std::string& part : parts.package.entryNames()) {
        const std::optional<TextPlace> place = partPlace(parts.contentTypes.contentTypeOf(part));
        if (!place) continue;
        const std::string description = std::string(parts.who) + ": " + part;
        try {
            std::string xml = parts.package.read(part);
            if (std::optional<std::string> utf8 = utf8XmlOrFail(xml, description)) xml = std::move(*utf8);
            if (firstBytes.mayHold(xml)) collect(xml, place, description, paragraphs);
        } catch (const Failure& failure) {
            // Only looked in for a note: a part the run never reads does not end it.
            result.unreadParts.push_back(failure.what());
        }
    }

    // Which of the asked patterns pattern p is: its place in which, or none.
    constexpr std::size_t notAsked = SIZE_MAX;
    std::vector<std::size_t> asked(patterns.size(), notAsked);
    for (std::size_t k = 0; k < which.size(); ++k) asked.at(which[k]) = k;

    std::vector<std::uint32_t> held;
    std::vector<std::uint32_t> heldByRuns; // of the paragraph, the asked ones
    for (const FoundParagraph& paragraph : paragraphs) {
        heldByRuns.clear();
        for (const FoundRun& run : paragraph.runs) {
            const std::string_view text = std::string_view(paragraph.text).substr(run.begin, run.end - run.begin);
            held.clear();
            search.appendHeld(text, held);
            sortUnique(held);
            for (const std::uint32_t p : held) {
                if (asked[p] == notAsked) continue;
                PatternPlaces& places = result.patterns[asked[p]];
                heldByRuns.push_back(p);
                if (!run.filled) {
                    places.places |= bit(run.place);
                    continue;
                }
                places.inFilledRun = true;
                // The earliest pattern before it that shares some of its text here.
                for (auto q = held.begin(); q != held.end() && *q < p; ++q) {
                    if (places.overlappedBy && *places.overlappedBy <= *q) break;
                    if (overlapping(text, patterns[p], patterns[*q])) {
                        places.overlappedBy = *q;
                        break;
                    }
                }
            }
        }
        held.clear();
        search.appendHeld(paragraph.text, held);
        sortUnique(held);
        sortUnique(heldByRuns);
        for (const std::uint32_t p : held) {
            if (asked[p] == notAsked || std::binary_search(heldByRuns.begin(), heldByRuns.end(), p)) continue;
            PatternPlaces& places = result.patterns[asked[p]];
            places.splitOverRuns = true;
            if (!paragraph.inBody) places.places |= bit(paragraph.place);
        }
    }

    // The patterns found nowhere as they are, looked for in lower case.
    std::vector<std::string> folded;
    std::vector<std::size_t> foldedFor; // index into which
    for (std::size_t k = 0; k < which.size(); ++k) {
        if (result.patterns[k].found()) continue;
        std::string lower = asciiLower(patterns[which[k]]);
        if (!findablePattern(lower)) continue;
        folded.push_back(std::move(lower));
        foldedFor.push_back(k);
    }
    if (folded.empty()) return result;
    const PatternSet foldedSearch(folded);
    for (const FoundParagraph& paragraph : paragraphs) {
        const std::string lowerText = asciiLower(paragraph.text);
        held.clear();
        foldedSearch.appendHeld(lowerText, held);
        for (const std::uint32_t f : held) {
            std::string& otherCase = result.patterns[foldedFor[f]].otherCase;
            if (!otherCase.empty()) continue;
            otherCase = paragraph.text.substr(lowerText.find(folded[f]), folded[f].size());
        }
    }
    return result;
}

} // namespace paperloom::ooxml
