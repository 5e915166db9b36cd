#pragma once

// The .docx word-processing document component: open a document from its
// bytes, list the body's paragraphs and their runs, read and write a run's
// text, append a run, place an inline picture, hand out the new package's
// bytes. It never reads or writes a file: the caller does, through its file
// system. Failures throw paperloom::Failure.
//
// The main part is kept as the template's own bytes; the new package splices
// in only what changed, so everything the fill does not touch stays
// byte-identical.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace paperloom::ooxml {

struct ParsedTemplate; // the immutable package and index, shared between documents
struct RunTextSearch;  // a remembered answer of templateRunsHoldingAny

// A template run by its paragraph and its place in the paragraph, with the
// patterns its template text holds.
struct RunPosition {
    std::size_t paragraph = 0;
    std::size_t run = 0;
    // Bit i: the run's template text holds patterns[i]. The last bit stands
    // for the 64th pattern and all after it: set when the text holds any of them.
    std::uint64_t held = 0;

    bool mayHold(std::size_t pattern) const { return ((held >> (pattern < 63 ? pattern : 63)) & 1u) != 0; }
    bool operator==(const RunPosition&) const = default;
};
struct DocumentEdits;  // what one document changed

// A picture file as the caller read it: its name (UTF-8, as messages give
// it, and what tells one picture from another) and its bytes.
struct PictureFile {
    std::string name;
    std::string bytes;
};

class WordDocument {
public:
    // Opens and indexes the document held in bytes; displayName names it in
    // messages (the file's path as given).
    static WordDocument fromBytes(std::string bytes, std::string displayName);

    WordDocument(WordDocument&&) noexcept;
    WordDocument& operator=(WordDocument&&) noexcept;
    ~WordDocument();

    // Paragraphs standing directly in the body, in document order.
    std::size_t paragraphCount() const;
    // Runs standing directly in paragraph, in order (appended runs included).
    std::size_t runCount(std::size_t paragraph) const;

    // The run's text: w:t characters, w:tab as '\t', w:br and w:cr as '\n', and
    // objectCharacter (DocumentIndex.h) for each child that shows something
    // other than text (a symbol, a drawing, a field, ...).
    std::string runText(std::size_t paragraph, std::size_t run) const;
    // The same text without a copy; valid until the document is next changed.
    std::string_view runTextView(std::size_t paragraph, std::size_t run) const;
    // The template's runs whose text, as the template has it, holds any of
    // patterns (empty ones match nothing), in document order. The answer for
    // the last patterns asked is kept with the template's index, so documents
    // opened from the same template search its text only once; the reference
    // stays valid until templateRunsHoldingAny is next called for that template.
    const std::vector<RunPosition>& templateRunsHoldingAny(const std::vector<std::string>& patterns) const;

    // Replaces the run's text; '\n', "\r\n" and '\r' become line breaks, '\t' tabs.
    // The characters of the longest common prefix and suffix of the old and the
    // new text keep their elements; the rest is new, but children that are no
    // text are never removed: those in the replaced stretch follow the new
    // text. Throws for a character XML 1.0 cannot hold (or text that is not UTF-8).
    void setRunText(std::size_t paragraph, std::size_t run, std::string_view text);
    // Replaces every occurrence of pattern in the run's current text, found left
    // to right without overlap, by replacement (text in the form setRunText
    // takes); the replacements are not searched again. Characters no replacement
    // touched keep their own elements (a tab or line feed inside a w:t stays
    // there). Returns the number of occurrences; costs a search of the run's
    // text and nothing more when there is none. An empty pattern, or one
    // holding objectCharacter, matches nothing, so no occurrence spans a child
    // that is no text. Throws as setRunText for the replacement.
    std::size_t replaceInRun(std::size_t paragraph, std::size_t run, std::string_view pattern,
                             std::string_view replacement);

    // Appends a new, empty run at the end of paragraph; returns its index.
    std::size_t appendRun(std::size_t paragraph);
    // Places the picture at the end of run as an inline picture at its
    // natural size, scaled down, keeping its aspect ratio, where that is wider
    // or taller than the text area of the section holding the paragraph
    // (SectionPage.h). Placing a picture of the same name again shares its
    // media part (its bytes are taken to be the same). Throws for bytes that
    // are not a PNG, JPEG, GIF, BMP or TIFF picture, and for a section whose
    // page size or margins cannot be read.
    void placePicture(std::size_t paragraph, std::size_t run, const PictureFile& picture);

    // The filled document's package: the zip bytes to save as a new file.
    std::string packageBytes() const;

private:
    friend class DocumentOpener;
    explicit WordDocument(std::shared_ptr<const ParsedTemplate> parsed);
    std::shared_ptr<const ParsedTemplate> parsed_;
    std::unique_ptr<DocumentEdits> edits_;
};

// Opens documents and keeps the last one's index: when the name and the
// bytes are the same as the last open's, the index is reused instead of rebuilt.
class DocumentOpener {
public:
    WordDocument open(std::string bytes, const std::string& displayName);

private:
    std::shared_ptr<const ParsedTemplate> last_;
};

} // namespace paperloom::ooxml
