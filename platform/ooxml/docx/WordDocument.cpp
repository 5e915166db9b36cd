// The document's runs as a fill sees them: opening a template (and keeping
// its parse for the next document), the paragraphs and runs, a run's current
// text, the patterns it can hold, and writing or replacing its text. Placing
// pictures (PicturePlacement.cpp) and the package's bytes (PackageBytes.cpp)
// are in files of their own.

#include "platform/ooxml/docx/WordDocument.h"

#include "platform/util/Failure.h"
#include "platform/ooxml/docx/DocumentEdits.h"
#include "platform/ooxml/docx/ParsedTemplate.h"
#include "platform/ooxml/docx/TemplatePatterns.h"
#include "platform/ooxml/zip/EncodedPart.h"

#include <algorithm>
#include <new>

namespace paperloom::ooxml {

WordDocument::WordDocument(std::shared_ptr<const ParsedTemplate> parsed, std::shared_ptr<const TemplatePatterns> patterns,
                           std::shared_ptr<EncodedPartCache> savedParts)
    : parsed_(std::move(parsed)), patterns_(std::move(patterns)), savedParts_(std::move(savedParts)),
      edits_(std::make_unique<DocumentEdits>(parsed_->drawingIds, *patterns_)) {
    edits_->nextRelationshipNumber = parsed_->relationshipIds.size() + 1;
    edits_->mainPartBound = parsed_->mainXml.size();
}

WordDocument::WordDocument(WordDocument&&) noexcept = default;
WordDocument& WordDocument::operator=(WordDocument&&) noexcept = default;
WordDocument::~WordDocument() = default;

namespace {

// Reading and indexing a template, where running out of memory is said as
// a failure to read that file.
template <typename Read>
auto readingTemplate(const std::string& displayName, Read read) {
    try {
        return read();
    } catch (const std::bad_alloc&) {
        throw Failure("there is not enough memory to read the document " + inQuotes(displayName) +
                      "; close other programs and run again, or make the document smaller");
    }
}

} // namespace

WordDocument WordDocument::fromBytes(std::string bytes, std::string displayName,
                                     const std::vector<std::string>& patterns) {
    const std::string name = displayName;
    return readingTemplate(name, [&] {
        auto parsed = std::make_shared<const ParsedTemplate>(std::move(displayName), std::move(bytes));
        auto held = std::make_shared<const TemplatePatterns>(parsed->index, patterns);
        return WordDocument(std::move(parsed), std::move(held), std::make_shared<EncodedPartCache>());
    });
}

WordDocument DocumentOpener::open(std::string bytes, const std::string& displayName,
                                  const std::vector<std::string>& patterns) {
    return readingTemplate(displayName, [&] {
        if (!last_ || last_->name != displayName || last_->package.bytes() != bytes) {
            last_.reset(); // its memory is free for the new one's
            last_ = std::make_shared<const ParsedTemplate>(displayName, std::move(bytes));
            lastPatterns_.reset();
            savedParts_ = std::make_shared<EncodedPartCache>();
        }
        if (!lastPatterns_ || lastPatterns_->patterns != patterns)
            lastPatterns_ = std::make_shared<const TemplatePatterns>(last_->index, patterns);
        return WordDocument(last_, lastPatterns_, savedParts_);
    });
}

TemplatePlaces DocumentOpener::placesOf(const std::vector<std::size_t>& which) const {
    if (!last_ || !lastPatterns_) throw Failure("no template was opened to look for tags in; this is a fault of Paperloom itself");
    const ParsedTemplate& parsed = *last_;
    return findPatternPlaces({parsed.package, parsed.contentTypes, parsed.mainPart, parsed.mainXml, parsed.who},
                             lastPatterns_->patterns, lastPatterns_->search, which);
}

std::size_t WordDocument::paragraphCount() const { return parsed_->index.paragraphs.size(); }

std::size_t WordDocument::runCount(std::size_t paragraph) const {
    std::size_t count = paragraphAt(*parsed_, paragraph).runCount;
    auto appended = edits_->appended.find(paragraph);
    return appended == edits_->appended.end() ? count : count + appended->second.size();
}

std::string WordDocument::runText(std::size_t paragraph, std::size_t run) const {
    return std::string(currentText(*parsed_, *edits_, paragraph, run));
}

const std::vector<std::string>& WordDocument::patterns() const { return patterns_->patterns; }

std::optional<std::size_t> WordDocument::nextPatternIn(std::size_t paragraph, std::size_t run, std::size_t from) const {
    const IndexedParagraph& p = paragraphAt(*parsed_, paragraph);
    if (run < p.runCount) {
        const std::size_t global = p.firstRun + run;
        const RunEdit* edit = edits_->runs.find(global);
        if (!edit || !edit->text) {
            // As the template has it: most runs hold no pattern at all.
            const auto held = templateHeld(*patterns_, global);
            if (held.empty()) return std::nullopt;
            const auto at = std::lower_bound(held.begin(), held.end(), from);
            if (at == held.end()) return std::nullopt;
            return *at;
        }
        const MayHold& mayHold = edits_->mayHold;
        if (mayHold.run == global) {
            const auto at = std::lower_bound(mayHold.patterns.begin(), mayHold.patterns.end(), from);
            if (at == mayHold.patterns.end()) return std::nullopt;
            return *at;
        }
    }
    return patterns_->search.firstHeld(currentText(*parsed_, *edits_, paragraph, run), from);
}

void WordDocument::setRunText(std::size_t paragraph, std::size_t run, std::string_view text) {
    std::string converted;
    const std::string_view written = textToWrite(*parsed_, paragraph, run, text, converted);
    const std::size_t global = templateRunIndex(*parsed_, paragraph, run);
    const RunEdit* before = global == noRun ? nullptr : edits_->runs.find(global);
    const std::uint64_t bound =
        grownBound(*parsed_, *edits_, addedBound(*parsed_, paragraph, run, !before || !before->text, 1, written),
                   currentText(*parsed_, *edits_, paragraph, run).size());
    RunEdit& edit = runEditFor(*parsed_, *edits_, paragraph, run, true);
    assignText(*edit.text, written);
    edits_->mainPartBound = bound;
    if (global == edits_->mayHold.run) edits_->mayHold.run = noRun;
}

std::size_t WordDocument::replaceInRun(std::size_t paragraph, std::size_t run, std::string_view pattern,
                                       std::string_view replacement) {
    const ParsedTemplate& parsed = *parsed_;
    DocumentEdits& edits = *edits_;
    // The run's edit is looked up once: a template run without a text edit
    // is read from the template, and an appended run as currentText has it.
    const std::size_t global = templateRunIndex(parsed, paragraph, run);
    RunEdit* edit = global == noRun ? nullptr : edits.runs.find(global);
    const bool wasTemplateText = global != noRun && (!edit || !edit->text);
    const std::string_view text = wasTemplateText ? parsed.index.runText(parsed.index.runs[global])
                                  : edit          ? std::string_view(edit->text->text)
                                                  : currentText(parsed, edits, paragraph, run);
    // The cheap path: most runs hold no given tag, and are left without an
    // edit. The occurrences found here are those replaced: the text is
    // searched once.
    std::vector<std::size_t>& positions = edits.positions;
    if (findAll(text, pattern, positions) == 0) return 0;
    std::string converted;
    const std::string_view written = textToWrite(parsed, paragraph, run, replacement, converted);
    // Checked before the text grows: values that bring in later tags can
    // multiply it past any memory.
    edits.mainPartBound =
        grownBound(parsed, edits, addedBound(parsed, paragraph, run, !(edit && edit->text), positions.size(), written),
                   positions.size() * pattern.size());
    RunEdit& edited = edit && edit->text ? *edit : runEditFor(parsed, edits, paragraph, run, true);
    replaceAt(*edited.text, positions, pattern.size(), written);
    followReplacement(*patterns_, edits.mayHold, global, wasTemplateText, edited.text->text, positions, pattern.size(),
                      written.size());
    return positions.size();
}

std::size_t WordDocument::appendRun(std::size_t paragraph) {
    const IndexedParagraph& p = paragraphAt(*parsed_, paragraph);
    std::vector<RunEdit>& runs = edits_->appended[paragraph];
    runs.emplace_back();
    return p.runCount + runs.size() - 1;
}

void WordDocument::setLargestMainPart(std::uint64_t bytes) { edits_->largestMainPart = bytes; }

} // namespace paperloom::ooxml
