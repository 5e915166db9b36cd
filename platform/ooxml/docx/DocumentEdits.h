#pragma once

// What one document changes of its template: the runs whose text was
// written, the runs appended to paragraphs, the pictures placed and their
// media, and a bound on the main part's size; with the helpers that find a
// run and its current text, and keep the bound under the limit.

#include "platform/ooxml/docx/DrawingIds.h"
#include "platform/ooxml/docx/ParsedTemplate.h"
#include "platform/ooxml/docx/RunText.h"
#include "platform/ooxml/docx/TemplatePatterns.h"
#include "platform/ooxml/docx/WordDocument.h"
#include "platform/ooxml/image/Picture.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace paperloom::ooxml {

// A run's changes: its text when it was written, and pictures placed in it.
struct RunEdit {
    std::optional<RunTextEdit> text;
    std::vector<std::string> drawings;
};

// The edits of template runs by run index, in a vector kept sorted: runs are
// edited in document order, so a new edit nearly always goes at the end, and
// a document touches few runs. Read like a std::map.
class RunEdits {
public:
    using Entry = std::pair<std::size_t, RunEdit>;

    // The run's edit, made empty when it has none yet.
    RunEdit& operator[](std::size_t run) {
        if (entries_.empty() || entries_.back().first < run) return entries_.emplace_back(run, RunEdit{}).second;
        auto at = lowerBound(run);
        if (at == entries_.end() || at->first != run) at = entries_.emplace(at, run, RunEdit{});
        return at->second;
    }
    const RunEdit* find(std::size_t run) const {
        // The run being filled is the last one edited.
        if (!entries_.empty() && entries_.back().first <= run) return entries_.back().first == run ? &entries_.back().second : nullptr;
        auto at = lowerBound(run);
        return at != entries_.end() && at->first == run ? &at->second : nullptr;
    }
    RunEdit* find(std::size_t run) { return const_cast<RunEdit*>(std::as_const(*this).find(run)); }
    void reserve(std::size_t runs) { entries_.reserve(runs); }

    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

private:
    std::vector<Entry>::iterator lowerBound(std::size_t run) {
        return std::lower_bound(entries_.begin(), entries_.end(), run, [](const Entry& e, std::size_t r) { return e.first < r; });
    }
    std::vector<Entry>::const_iterator lowerBound(std::size_t run) const {
        return std::lower_bound(entries_.begin(), entries_.end(), run, [](const Entry& e, std::size_t r) { return e.first < r; });
    }

    std::vector<Entry> entries_;
};

struct PlacedMedia {
    std::string source; // the picture file's name
    std::string partName;
    std::string relationshipId;
    std::shared_ptr<const std::string> bytes; // the picture file's, shared with the caller's
    PictureInfo info;
};

struct DocumentEdits {
    // Where the runs' text edits keep their buffers: one store that grows
    // and is released with the document, so starting or growing an edit
    // costs no allocation of its own. Declared first: it outlives the edits.
    std::pmr::monotonic_buffer_resource textMemory;
    RunEdits runs;                                          // by index into the template's runs
    std::map<std::size_t, std::vector<RunEdit>> appended;   // by paragraph
    std::vector<PlacedMedia> media;
    std::vector<std::size_t> positions; // working space of replaceInRun: where the occurrences are
    MayHold mayHold;
    DrawingIdAllocator drawingIds;
    std::uint64_t nextMediaNumber = 1;
    std::uint64_t nextRelationshipNumber = 1;
    // The most bytes the main part can come to with these edits, and its limit.
    std::uint64_t mainPartBound = 0;
    std::uint64_t largestMainPart = ooxml::largestMainPart;

    DocumentEdits(const DrawingIds& used, const TemplatePatterns& patterns)
        // An eighth more for the runs that outgrow their room and for
        // appended runs: a store that overflows takes a block twice its size.
        : textMemory(patterns.heldRunsMemory + patterns.heldRunsMemory / 8 + 1024), drawingIds(used) {
        runs.reserve(patterns.heldRuns);
    }
};

// Throws the refusal of a paragraph index past the body's last paragraph.
[[noreturn, gnu::noinline, gnu::cold]] void refuseParagraph(const ParsedTemplate& parsed, std::size_t paragraph);

// Asked for every run of every document: the check stays small enough to inline.
inline const IndexedParagraph& paragraphAt(const ParsedTemplate& parsed, std::size_t paragraph) {
    if (paragraph >= parsed.index.paragraphs.size()) refuseParagraph(parsed, paragraph);
    return parsed.index.paragraphs[paragraph];
}

// The run's index into the template's runs; noRun for one appended to the paragraph.
inline std::size_t templateRunIndex(const ParsedTemplate& parsed, std::size_t paragraph, std::size_t run) {
    const IndexedParagraph& p = paragraphAt(parsed, paragraph);
    return run < p.runCount ? p.firstRun + run : noRun;
}

// The namespace prefix of the run's elements; an appended run's is its paragraph's.
std::string_view runPrefix(const ParsedTemplate& parsed, std::size_t paragraph, std::size_t run);

// The most that writing text into the run adds to the part, in place of at
// least `removed` bytes; firstEdit when the run's text was not edited before,
// so that the run is rewritten from now on.
std::uint64_t addedBound(const ParsedTemplate& parsed, std::size_t paragraph, std::size_t run, bool firstEdit,
                         std::size_t occurrences, std::string_view text);

// The main part's bound after an edit adding at most `added` bytes and
// removing at least `removed`, refused when it passes the limit.
std::uint64_t grownBound(const ParsedTemplate& parsed, const DocumentEdits& edits, std::uint64_t added,
                         std::uint64_t removed);

// The run named in messages: "'Offer.docx', paragraph 3, run 2".
std::string runDescription(const ParsedTemplate& parsed, std::size_t paragraph, std::size_t run);

// text as it is to be written into the run: itself when it is writable as it
// is, as most values are; otherwise converted into converted, or refused with
// the run named.
std::string_view textToWrite(const ParsedTemplate& parsed, std::size_t paragraph, std::size_t run,
                             std::string_view text, std::string& converted);

// The run's current text, without copying it.
std::string_view currentText(const ParsedTemplate& parsed, const DocumentEdits& edits, std::size_t paragraph, std::size_t run);

// The edit slot of a run, its text filled in from the template when withText.
RunEdit& runEditFor(const ParsedTemplate& parsed, DocumentEdits& edits, std::size_t paragraph, std::size_t run,
                    bool withText);

} // namespace paperloom::ooxml
