#include "platform/ooxml/docx/WordDocument.h"

#include "platform/util/Failure.h"
#include "platform/util/AsciiCase.h"
#include "platform/ooxml/opc/ContentTypes.h"
#include "platform/ooxml/deflate/DeflateSplicer.h"
#include "platform/ooxml/docx/DocumentIndex.h"
#include "platform/ooxml/docx/DrawingIds.h"
#include "platform/ooxml/docx/InlinePicture.h"
#include "platform/ooxml/docx/PatternSet.h"
#include "platform/ooxml/opc/OpenDocument.h"
#include "platform/ooxml/zip/EncodedPart.h"
#include "platform/ooxml/zip/PackageWriter.h"
#include "platform/ooxml/image/Picture.h"
#include "platform/ooxml/opc/Relationships.h"
#include "platform/ooxml/xml/RootElement.h"
#include "platform/ooxml/docx/RunText.h"
#include "platform/ooxml/docx/RunWriter.h"
#include "platform/ooxml/xml/XmlEncoding.h"
#include "platform/ooxml/zip/ZipPackage.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory_resource>
#include <optional>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

namespace paperloom::ooxml {

namespace {

constexpr std::array<std::string_view, 4> wordMainContentTypes = {
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
    "application/vnd.ms-word.document.macroEnabled.main+xml",
    "application/vnd.ms-word.template.macroEnabledTemplate.main+xml",
};

constexpr std::string_view packageRelationshipsNamespace = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view relationshipsContentType = "application/vnd.openxmlformats-package.relationships+xml";
constexpr std::string_view imageRelationshipType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
constexpr std::string_view strictImageRelationshipType = "http://purl.oclc.org/ooxml/officeDocument/relationships/image";

std::string directoryOf(std::string_view part) {
    std::size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

} // namespace

// Everything worked out once per template file; shared by the documents
// opened from the same bytes and never changed after it is built.
struct ParsedTemplate {
    std::string name; // the file's path as given, UTF-8
    std::string who; // the file in messages: "'Offer.docx'"
    ZipPackage package;
    std::string mainPart;
    std::string mainXml;
    DocumentIndex index;
    std::vector<CharOrigin> origins; // templateOrigins(index)
    std::string relationshipsPart;
    std::optional<std::string> relationshipsXml;
    RootElement relationshipsRoot;
    std::vector<std::string> relationshipIds;
    ContentTypes contentTypes;
    DrawingIds drawingIds;
    std::string mediaFolder; // "word/media/"
    // Deflates each document's main part from the template's; only for a main
    // part that is the template's own bytes, not one turned into UTF-8.
    std::optional<DeflateSplicer> mainDeflate;

    ParsedTemplate(std::string displayName, std::string bytes);
};

namespace {

ContentTypes readContentTypes(const ZipPackage& package, const std::string& who) {
    std::optional<std::size_t> entry = package.find(ContentTypes::partName);
    if (!entry)
        throw Failure(who + " is not a readable .docx document: it has no " + ContentTypes::partName +
                      "; the file is damaged or not an Office document");
    const std::string description = who + " is not a readable .docx document: " + ContentTypes::partName;
    std::string xml = package.read(*entry);
    if (std::optional<std::string> utf8 = utf8XmlOrFail(xml, description)) xml = std::move(*utf8);
    return ContentTypes(std::move(xml), description);
}

// The main part named by the package relationships. An OpenDocument file has
// none; it is named as what it is, with what to do.
std::string wordMainPart(const ZipPackage& package, const std::string& who) {
    if (const std::optional<OpenDocumentKind> kind = openDocumentKind(package)) {
        throw Failure(who + " is " + kind->description + ", not a Word document; " +
                      (kind->family == OpenDocumentFamily::text
                           ? "open it in LibreOffice Writer, save it as Word .docx (File, Save As, "
                             "\"Word 2007-365\") and choose that file"
                           : "choose the Word template (.docx)"));
    }
    return officeDocumentPart(package);
}

void checkMainContentType(std::string_view type, const std::string& who, const std::string& mainPart) {
    if (std::find(wordMainContentTypes.begin(), wordMainContentTypes.end(), type) != wordMainContentTypes.end()) return;
    std::string kind = type.find("spreadsheetml") != std::string_view::npos     ? " (a spreadsheet)"
                       : type.find("presentationml") != std::string_view::npos ? " (a presentation)"
                                                                                 : "";
    throw Failure(who + " is not a readable .docx document: its main part " + mainPart + " has the content type " +
                  inQuotes(type.empty() ? "(none)" : type) + kind +
                  ", not that of a Word document; choose a .docx, .docm, .dotx or .dotm file");
}

} // namespace

ParsedTemplate::ParsedTemplate(std::string displayName, std::string bytes)
    : name(std::move(displayName)), who(inQuotes(name)),
      package(ZipPackage::fromBytes(std::move(bytes), name)), mainPart(wordMainPart(package, who)),
      contentTypes(readContentTypes(package, who)) {
    checkMainContentType(contentTypes.contentTypeOf(mainPart), who, mainPart);
    // Every row's document copies the entries nothing changed raw.
    package.checkLocalHeaders();
    // The parts a fill rewrites take UTF-8 text, so they are read as UTF-8.
    mainXml = package.read(mainPart);
    const std::string mainDescription = who + " is not a readable .docx document: " + mainPart;
    std::optional<std::string> utf8Main = utf8XmlOrFail(mainXml, mainDescription);
    const bool mainTranscoded = utf8Main.has_value();
    if (mainTranscoded) mainXml = std::move(*utf8Main);
    index = indexDocument(mainXml, mainDescription);
    origins = templateOrigins(index);

    relationshipsPart = relationshipsPartName(mainPart);
    if (std::optional<std::size_t> entry = package.find(relationshipsPart)) {
        relationshipsPart = package.entryNames()[*entry];
        const std::string description = who + " is not a readable .docx document: " + relationshipsPart;
        relationshipsXml = package.read(*entry);
        if (std::optional<std::string> utf8 = utf8XmlOrFail(*relationshipsXml, description)) relationshipsXml = std::move(*utf8);
        relationshipsRoot = scanRootElement(*relationshipsXml, description, [&](const XmlName&, const XmlAttributes& attributes) {
            if (const char* id = attributes.find("", "Id")) relationshipIds.emplace_back(id);
        });
        std::sort(relationshipIds.begin(), relationshipIds.end());
    }
    drawingIds = DrawingIds::scan(package, contentTypes);
    mediaFolder = directoryOf(mainPart) + "media/";
    if (!mainTranscoded) mainDeflate.emplace(mainXml);
}

// The patterns a fill looks for and, for every template run, which of them
// its template text holds; worked out once per template and patterns, and
// never changed after.
struct TemplatePatterns {
    std::vector<std::string> patterns;
    PatternSet search;
    HeldPatterns held; // by index into the template's runs
    // What a document's fill edits at least: the runs whose template text
    // holds a pattern, and the bytes their edits' buffers take. A document
    // reserves that much once.
    std::size_t heldRuns = 0;
    std::size_t heldRunsMemory = 0;

    TemplatePatterns(const DocumentIndex& index, const std::vector<std::string>& list) : patterns(list), search(list) {
        std::vector<std::string_view> texts;
        texts.reserve(index.runs.size());
        for (const IndexedRun& run : index.runs) texts.push_back(index.runText(run));
        held = search.heldBy(texts);
        for (std::size_t run = 0; run < index.runs.size(); ++run) {
            if (held.start[run] == held.start[run + 1]) continue;
            ++heldRuns;
            // The text with its terminator, the origins after it aligned.
            const std::size_t reserved = index.runs[run].textLength + editRoom;
            heldRunsMemory += reserved + 1 + alignof(CharOrigin) + reserved * sizeof(CharOrigin);
        }
    }
};

namespace {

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
    std::string bytes;
    PictureInfo info;
};

constexpr std::size_t noRun = SIZE_MAX;

// The patterns the text of the run being filled can hold: those its template
// text held, and those found near each replacement made in it since (one
// that overlaps no replacement was in the text before). Some may have been
// taken away by a replacement since.
struct MayHold {
    std::size_t run = noRun;             // index into the template's runs; noRun: no run
    std::vector<std::uint32_t> patterns; // ascending, each once
};

} // namespace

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

    DocumentEdits(const DrawingIds& used, const TemplatePatterns& patterns)
        // An eighth more for the runs that outgrow their room and for
        // appended runs: a store that overflows takes a block twice its size.
        : textMemory(patterns.heldRunsMemory + patterns.heldRunsMemory / 8 + 1024), drawingIds(used) {
        runs.reserve(patterns.heldRuns);
    }
};

WordDocument::WordDocument(std::shared_ptr<const ParsedTemplate> parsed, std::shared_ptr<const TemplatePatterns> patterns,
                           std::shared_ptr<EncodedPartCache> savedParts)
    : parsed_(std::move(parsed)), patterns_(std::move(patterns)), savedParts_(std::move(savedParts)),
      edits_(std::make_unique<DocumentEdits>(parsed_->drawingIds, *patterns_)) {
    edits_->nextRelationshipNumber = parsed_->relationshipIds.size() + 1;
}

WordDocument::WordDocument(WordDocument&&) noexcept = default;
WordDocument& WordDocument::operator=(WordDocument&&) noexcept = default;
WordDocument::~WordDocument() = default;

WordDocument WordDocument::fromBytes(std::string bytes, std::string displayName,
                                     const std::vector<std::string>& patterns) {
    auto parsed = std::make_shared<const ParsedTemplate>(std::move(displayName), std::move(bytes));
    auto held = std::make_shared<const TemplatePatterns>(parsed->index, patterns);
    return WordDocument(std::move(parsed), std::move(held), std::make_shared<EncodedPartCache>());
}

WordDocument DocumentOpener::open(std::string bytes, const std::string& displayName,
                                  const std::vector<std::string>& patterns) {
    if (!last_ || last_->name != displayName || last_->package.bytes() != bytes) {
        last_ = std::make_shared<const ParsedTemplate>(displayName, std::move(bytes));
        lastPatterns_.reset();
        savedParts_ = std::make_shared<EncodedPartCache>();
    }
    if (!lastPatterns_ || lastPatterns_->patterns != patterns)
        lastPatterns_ = std::make_shared<const TemplatePatterns>(last_->index, patterns);
    return WordDocument(last_, lastPatterns_, savedParts_);
}

std::size_t WordDocument::paragraphCount() const { return parsed_->index.paragraphs.size(); }

namespace {

[[noreturn, gnu::noinline, gnu::cold]] void refuseParagraph(const ParsedTemplate& parsed, std::size_t paragraph) {
    throw Failure(parsed.who + ": there is no paragraph " + std::to_string(paragraph + 1) + " in the body (it has " +
                  std::to_string(parsed.index.paragraphs.size()) + ")");
}

// Asked for every run of every document: the check stays small enough to inline.
inline const IndexedParagraph& paragraphAt(const ParsedTemplate& parsed, std::size_t paragraph) {
    if (paragraph >= parsed.index.paragraphs.size()) refuseParagraph(parsed, paragraph);
    return parsed.index.paragraphs[paragraph];
}

// The run's index into the template's runs; noRun for one appended to the paragraph.
std::size_t templateRunIndex(const ParsedTemplate& parsed, std::size_t paragraph, std::size_t run) {
    const IndexedParagraph& p = paragraphAt(parsed, paragraph);
    return run < p.runCount ? p.firstRun + run : noRun;
}

std::string runDescription(const ParsedTemplate& parsed, std::size_t paragraph, std::size_t run) {
    return parsed.who + ", paragraph " + std::to_string(paragraph + 1) + ", run " + std::to_string(run + 1);
}

// text as it is to be written into the run: itself when it is writable as it
// is, as most values are; otherwise converted into converted, or refused with
// the run named.
std::string_view textToWrite(const ParsedTemplate& parsed, std::size_t paragraph, std::size_t run,
                             std::string_view text, std::string& converted) {
    if (writableAsIs(text)) return text;
    converted = writableText(text, runDescription(parsed, paragraph, run) + ": the text to write");
    return converted;
}

} // namespace

std::size_t WordDocument::runCount(std::size_t paragraph) const {
    std::size_t count = paragraphAt(*parsed_, paragraph).runCount;
    auto appended = edits_->appended.find(paragraph);
    return appended == edits_->appended.end() ? count : count + appended->second.size();
}

namespace {

// The run's current text, without copying it.
std::string_view currentText(const ParsedTemplate& parsed, const DocumentEdits& edits, std::size_t paragraph, std::size_t run) {
    const IndexedParagraph& p = paragraphAt(parsed, paragraph);
    if (run < p.runCount) {
        std::size_t global = p.firstRun + run;
        const RunEdit* edit = edits.runs.find(global);
        if (edit && edit->text) return edit->text->text;
        return parsed.index.runText(parsed.index.runs[global]);
    }
    auto appended = edits.appended.find(paragraph);
    if (appended == edits.appended.end() || run - p.runCount >= appended->second.size()) {
        std::size_t count = p.runCount + (appended == edits.appended.end() ? 0 : appended->second.size());
        throw Failure(runDescription(parsed, paragraph, run) + ": there is no such run (the paragraph has " +
                      std::to_string(count) + ")");
    }
    const RunEdit& edit = appended->second[run - p.runCount];
    return edit.text ? std::string_view(edit.text->text) : std::string_view();
}

} // namespace

std::string WordDocument::runText(std::size_t paragraph, std::size_t run) const {
    return std::string(currentText(*parsed_, *edits_, paragraph, run));
}

namespace {

// The patterns the template's text of run `global` holds, ascending.
inline std::span<const std::uint32_t> templateHeld(const TemplatePatterns& patterns, std::size_t global) {
    const HeldPatterns& held = patterns.held;
    return {held.patterns.data() + held.start[global], held.patterns.data() + held.start[global + 1]};
}

// Brings mayHold up to date after the occurrences of a pattern of patternSize
// at positions in template run `global` (noRun: an appended run) became
// replacementSize bytes each of what is now text.
void followReplacement(const TemplatePatterns& patterns, MayHold& mayHold, std::size_t global, bool wasTemplateText,
                       std::string_view text, const std::vector<std::size_t>& positions, std::size_t patternSize,
                       std::size_t replacementSize) {
    if (global == noRun) return;
    if (wasTemplateText) {
        const auto held = templateHeld(patterns, global);
        mayHold.run = global;
        mayHold.patterns.assign(held.begin(), held.end());
    } else if (mayHold.run != global) {
        return; // what it holds is unknown: its whole text is searched when asked
    }
    if (positions.empty() || patterns.search.longest() == 0) return;
    // A pattern a replacement brought in, or one a removal joined, overlaps
    // the new text (or both sides of a removal), so it lies within `reach`
    // bytes of it. The stretches around the occurrences are searched, those
    // that overlap as one.
    const std::size_t reach = patterns.search.longest() - 1;
    const std::size_t known = mayHold.patterns.size(); // every stretch appends after these
    auto searchStretch = [&](std::size_t begin, std::size_t end) {
        patterns.search.appendHeld(text.substr(begin, end - begin), mayHold.patterns);
    };
    std::size_t begin = 0;
    std::size_t end = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const std::size_t at = positions[i] - i * patternSize + i * replacementSize; // in the new text
        const std::size_t from = at > reach ? at - reach : 0;
        if (i == 0 || from > end) {
            if (i > 0) searchStretch(begin, end);
            begin = from;
        }
        end = std::min(text.size(), at + replacementSize + reach);
    }
    searchStretch(begin, end);
    if (mayHold.patterns.size() == known) return;
    std::sort(mayHold.patterns.begin(), mayHold.patterns.end());
    mayHold.patterns.erase(std::unique(mayHold.patterns.begin(), mayHold.patterns.end()), mayHold.patterns.end());
}

} // namespace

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

namespace {

// The edit slot of a run, its text filled in from the template when withText.
RunEdit& runEditFor(const ParsedTemplate& parsed, DocumentEdits& edits, std::size_t paragraph, std::size_t run,
                    bool withText) {
    const IndexedParagraph& p = paragraphAt(parsed, paragraph);
    if (run < p.runCount) {
        std::size_t global = p.firstRun + run;
        RunEdit& edit = edits.runs[global];
        if (withText && !edit.text)
            assignOriginalText(edit.text.emplace(&edits.textMemory), parsed.index, parsed.origins, parsed.index.runs[global]);
        return edit;
    }
    auto found = edits.appended.find(paragraph);
    if (found == edits.appended.end() || run - p.runCount >= found->second.size()) {
        std::size_t count = p.runCount + (found == edits.appended.end() ? 0 : found->second.size());
        throw Failure(runDescription(parsed, paragraph, run) + ": there is no such run (the paragraph has " +
                      std::to_string(count) + ")");
    }
    RunEdit& edit = found->second[run - p.runCount];
    if (withText && !edit.text) edit.text.emplace(&edits.textMemory);
    return edit;
}

} // namespace

void WordDocument::setRunText(std::size_t paragraph, std::size_t run, std::string_view text) {
    std::string converted;
    const std::string_view written = textToWrite(*parsed_, paragraph, run, text, converted);
    RunEdit& edit = runEditFor(*parsed_, *edits_, paragraph, run, true);
    assignText(*edit.text, written);
    if (templateRunIndex(*parsed_, paragraph, run) == edits_->mayHold.run) edits_->mayHold.run = noRun;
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

void WordDocument::placePicture(std::size_t paragraph, std::size_t run, const PictureFile& picture) {
    const ParsedTemplate& parsed = *parsed_;
    DocumentEdits& edits = *edits_;
    RunEdit& edit = runEditFor(parsed, edits, paragraph, run, false);
    const IndexedSection& section = parsed.index.sectionOf(paragraph);
    if (!section.page.problem.empty())
        throw Failure(parsed.who + ": the page setup of the section holding paragraph " + std::to_string(paragraph + 1) +
                      " cannot be read (" + section.page.problem + "), so the picture cannot be fitted to the page; "
                      "set the page size and margins again in Word and save the template");

    auto media = std::find_if(edits.media.begin(), edits.media.end(), [&](const PlacedMedia& m) { return m.source == picture.name; });
    if (media == edits.media.end()) {
        PlacedMedia placed;
        placed.source = picture.name;
        placed.bytes = picture.bytes;
        placed.info = inspectPicture(placed.bytes, picture.name);
        do {
            placed.partName = parsed.mediaFolder + "image" + std::to_string(edits.nextMediaNumber++) + "." + placed.info.extension;
        } while (parsed.package.find(placed.partName));
        do {
            placed.relationshipId = "rId" + std::to_string(edits.nextRelationshipNumber++);
        } while (std::binary_search(parsed.relationshipIds.begin(), parsed.relationshipIds.end(), placed.relationshipId));
        edits.media.push_back(std::move(placed));
        media = edits.media.end() - 1;
    }

    const IndexedParagraph& p = parsed.index.paragraphs[paragraph];
    std::string_view prefix = run < p.runCount ? std::string_view(parsed.index.runs[p.firstRun + run].prefix) : std::string_view(p.prefix);
    std::string_view mediaName = std::string_view(media->partName).substr(parsed.mediaFolder.size());
    InlinePicture markup;
    markup.wordPrefix = prefix;
    markup.strict = parsed.index.strict;
    markup.drawingId = edits.drawingIds.next(parsed.who);
    markup.relationshipId = media->relationshipId;
    markup.mediaName = mediaName;
    const PictureExtent extent = fitToPage({media->info.widthEmu, media->info.heightEmu}, section.page);
    markup.widthEmu = extent.widthEmu;
    markup.heightEmu = extent.heightEmu;
    edit.drawings.push_back(inlinePictureMarkup(markup));
}

namespace {

// Where the runs appended to a paragraph go in the main part: before its
// end tag; <w:p .../> is opened up to take them, its "/>" giving way to
// ">...</w:p>".
std::size_t appendedRunsAt(const IndexedParagraph& p) { return p.emptyElement ? p.contentEnd - 2 : p.contentEnd; }

// The main part with the edits spliced in, written in one pass into one
// buffer reserved for it; each splice's place in the template's bytes and in
// the result goes into where.
std::string splicedMainPart(const ParsedTemplate& parsed, const DocumentEdits& edits, std::vector<TextSplice>& where) {
    const DocumentIndex& index = parsed.index;
    std::size_t extra = 0;
    for (const auto& [global, edit] : edits.runs) {
        for (const std::string& drawing : edit.drawings) extra += drawing.size();
        if (edit.text) extra += edit.text->text.size() + 64;
    }
    for (const auto& [paragraph, runs] : edits.appended) {
        for (const RunEdit& run : runs) {
            extra += 32 + (run.text ? run.text->text.size() + 64 : 0);
            for (const std::string& drawing : run.drawings) extra += drawing.size();
        }
    }

    std::string_view xml = parsed.mainXml;
    std::string out;
    out.reserve(xml.size() + extra);
    where.reserve(edits.runs.size() + edits.appended.size());
    std::size_t position = 0; // the template's bytes before it are written
    // Bytes [begin, end) of the template give way to what write appends.
    auto splice = [&](std::size_t begin, std::size_t end, auto write) {
        out.append(xml.substr(position, begin - position));
        const std::size_t newBegin = out.size();
        write();
        where.push_back({begin, end, newBegin, out.size()});
        position = end;
    };
    auto writeAppended = [&](const std::pair<const std::size_t, std::vector<RunEdit>>& appended) {
        const IndexedParagraph& p = index.paragraphs[appended.first];
        splice(appendedRunsAt(p), p.contentEnd, [&] {
            if (p.emptyElement) out.push_back('>');
            for (const RunEdit& run : appended.second)
                writeNewRun(out, p.prefix, run.text ? std::string_view(run.text->text) : std::string_view(), run.drawings);
            if (p.emptyElement) appendEndTag(out, p.prefix, "p");
        });
    };
    // Both the changed runs and the paragraphs with appended runs are in
    // document order; a paragraph's runs all start before its end, so the
    // runs appended to it go in after its own changed runs and before those
    // of later paragraphs.
    auto appended = edits.appended.begin();
    for (const auto& changed : edits.runs) {
        const IndexedRun& run = index.runs[changed.first];
        const RunEdit& edit = changed.second; // named apart: clang 14 captures no structured binding
        for (; appended != edits.appended.end() && appendedRunsAt(index.paragraphs[appended->first]) < run.begin; ++appended)
            writeAppended(*appended);
        splice(run.begin, run.end, [&] { writeChangedRun(out, xml, index, run, edit.text ? &*edit.text : nullptr, edit.drawings); });
    }
    for (; appended != edits.appended.end(); ++appended) writeAppended(*appended);
    out.append(xml.substr(position));
    return out;
}

std::string relationshipsWithMedia(const ParsedTemplate& parsed, const std::vector<PlacedMedia>& media) {
    std::string_view prefix = parsed.relationshipsXml ? std::string_view(parsed.relationshipsRoot.prefix) : std::string_view();
    std::string_view type = parsed.index.strict ? strictImageRelationshipType : imageRelationshipType;
    std::string children;
    for (const PlacedMedia& placed : media) {
        appendTagStart(children, prefix, "Relationship");
        children.append(" Id=\"").append(placed.relationshipId).append("\" Type=\"").append(type).append("\" Target=\"");
        appendEscapedAttribute(children, std::string_view(placed.partName).substr(directoryOf(parsed.mainPart).size()));
        children.append("\"/>");
    }
    if (parsed.relationshipsXml) return appendToRoot(*parsed.relationshipsXml, parsed.relationshipsRoot, children);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Relationships xmlns=\"" +
           std::string(packageRelationshipsNamespace) + "\">" + children + "</Relationships>";
}

} // namespace

std::string WordDocument::packageBytes() const {
    const ParsedTemplate& parsed = *parsed_;
    const DocumentEdits& edits = *edits_;
    PackageWriter writer(parsed.package);
    if (!edits.runs.empty() || !edits.appended.empty()) {
        std::vector<TextSplice> splices;
        const std::string mainXml = splicedMainPart(parsed, edits, splices);
        // The quick way reuses the template's compression; it declines
        // rather than risk a wrong part, and then the part is compressed anew.
        std::optional<DeflatedText> deflated =
            parsed.mainDeflate ? parsed.mainDeflate->deflate(mainXml, splices) : std::nullopt;
        if (deflated) writer.replaceDeflated(parsed.mainPart, std::move(deflated->bytes), mainXml.size(), deflated->crc);
        else writer.replace(parsed.mainPart, mainXml);
    }
    if (!edits.media.empty()) {
        const EncodedPart& relationships =
            savedParts_->encode(parsed.relationshipsPart, relationshipsWithMedia(parsed, edits.media));
        if (parsed.relationshipsXml) writer.replaceEncoded(parsed.relationshipsPart, relationships);
        else writer.addEncoded(parsed.relationshipsPart, relationships);

        ContentTypes::Entries defaults;
        ContentTypes::Entries overrides;
        // A new relationships part needs a content type of its own where no
        // Default gives .rels one (a template may cover its .rels parts by
        // Override alone).
        if (!parsed.relationshipsXml && parsed.contentTypes.contentTypeOf(parsed.relationshipsPart).empty())
            overrides.emplace_back(parsed.relationshipsPart, std::string(relationshipsContentType));
        for (const PlacedMedia& placed : edits.media) {
            const std::string& extension = placed.info.extension;
            bool covered = parsed.contentTypes.hasDefault(extension) ||
                           std::any_of(defaults.begin(), defaults.end(), [&](const auto& d) { return equalsIgnoringAsciiCase(d.first, extension); });
            if (!covered) defaults.emplace_back(extension, placed.info.contentType);
        }
        if (!defaults.empty() || !overrides.empty())
            writer.replaceEncoded(ContentTypes::partName, savedParts_->encode(ContentTypes::partName,
                                                                                  parsed.contentTypes.withEntries(defaults, overrides)));
        for (const PlacedMedia& placed : edits.media) {
            // PNG, JPEG and GIF data is compressed already: deflating it again
            // costs more than the rest of the document and saves nothing.
            // Encoded once per run: the same picture goes into every document.
            const bool compressed = placed.info.extension == "png" || placed.info.extension == "jpeg" ||
                                    placed.info.extension == "gif";
            writer.addShared(placed.partName, compressed ? savedParts_->store(placed.partName, placed.bytes)
                                                         : savedParts_->encode(placed.partName, placed.bytes));
        }
    }
    return writer.toBytes();
}

} // namespace paperloom::ooxml
