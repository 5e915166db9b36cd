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

#include "platform/ooxml/docx/PatternPlaces.h"
#include "platform/util/Failure.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace paperloom::ooxml {

struct ParsedTemplate;   // the immutable package and index, shared between documents
struct TemplatePatterns; // which of a fill's patterns each template run holds, shared the same way
struct DocumentEdits;    // what one document changed
class EncodedPartCache;  // compressed parts that come out the same in every document
struct InspectedPicture; // a picture file's headers, read once

// A picture file as the caller read it: its name (UTF-8, as messages give
// it, and what tells one picture from another) and its bytes, shared by
// every document that places it, so a run holds one copy of them.
struct PictureFile {
    PictureFile(std::string fileName, std::string fileBytes);
    std::string name;
    std::shared_ptr<const std::string> bytes;
    // What placing the picture first read of its bytes (format, pixel size,
    // resolution, orientation), kept for every later document that places
    // it: a photo's headers are read once per run, not once per document.
    std::shared_ptr<InspectedPicture> inspected;
};

// Thrown by the edits that would make the main part larger than the
// document's limit (setLargestMainPart); the edit is not made. Those who know
// which value caused it say so.
class MainPartTooLarge : public Failure {
public:
    MainPartTooLarge(const std::string& message, std::uint64_t largest) : Failure(message), largest_(largest) {}
    std::uint64_t largest() const { return largest_; }

private:
    std::uint64_t largest_;
};

// The main part's largest size after a fill: as large as the reader accepts
// a part.
inline constexpr std::uint64_t largestMainPart = 256ull << 20;

class WordDocument {
public:
    // Opens and indexes the document held in bytes for a fill that looks for
    // patterns in its runs' text (see nextPatternIn); displayName names it in
    // messages (the file's path as given).
    static WordDocument fromBytes(std::string bytes, std::string displayName,
                                  const std::vector<std::string>& patterns = {});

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

    // The patterns the document was opened for.
    const std::vector<std::string>& patterns() const;
    // The place in patterns() of the first pattern, from place `from` on, that
    // the run's text can hold; none when it can hold none of them. Every
    // pattern the text holds now is named; so, for a run filled with
    // replaceInRun, may be one that a replacement has since taken away
    // (replaceInRun then finds nothing). An empty pattern, or one holding
    // objectCharacter, is never held. Which patterns the template's text of
    // each run holds is found once per template, so for an unchanged run this
    // is a look-up. After replaceInRun only the text near the replacements is
    // searched again (for all patterns at once), so filling a run costs its
    // text and the occurrences, not the number of patterns; a run whose text
    // setRunText set is searched whole.
    std::optional<std::size_t> nextPatternIn(std::size_t paragraph, std::size_t run, std::size_t from) const;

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
    // (SectionPage.h). A photo whose EXIF orientation turns or mirrors it is
    // shown upright, and its upright size is the one fitted; its bytes are
    // placed as they are. Placing a picture of the same name again shares its
    // media part (its bytes are taken to be the same). Throws for bytes that
    // are not a PNG, JPEG, GIF, BMP or TIFF picture, and for a section whose
    // page size or margins cannot be read.
    void placePicture(std::size_t paragraph, std::size_t run, const PictureFile& picture);

    // The most bytes the main part may come to: setRunText, replaceInRun and
    // placePicture throw MainPartTooLarge, changing nothing, for an edit
    // that could take it past them. Each edit's growth is bounded from above
    // as it is made, at the cost of one pass over the text it writes.
    // largestMainPart unless set.
    void setLargestMainPart(std::uint64_t bytes);

    // The filled document's package: the zip bytes to save as a new file.
    std::string packageBytes() const;

private:
    friend class DocumentOpener;
    WordDocument(std::shared_ptr<const ParsedTemplate> parsed, std::shared_ptr<const TemplatePatterns> patterns,
                 std::shared_ptr<EncodedPartCache> savedParts);
    std::shared_ptr<const ParsedTemplate> parsed_;
    std::shared_ptr<const TemplatePatterns> patterns_;
    // The compressed relationships and content types saved last, and the
    // picture's entry, shared by the documents of one opener: with a picture
    // placed they differ from the template's but are the same in every
    // document of a run, so each is compressed (or given its CRC-32) once.
    // Documents sharing it are saved one at a time.
    std::shared_ptr<EncodedPartCache> savedParts_;
    std::unique_ptr<DocumentEdits> edits_;
};

// Opens documents and keeps the last one's index: when the name and the
// bytes are the same as the last open's, the index is reused instead of
// rebuilt, and so is what the runs hold when the patterns are the same too.
class DocumentOpener {
public:
    WordDocument open(std::string bytes, const std::string& displayName,
                      const std::vector<std::string>& patterns = {});
    // Where the last template opened holds the text of the patterns it was
    // last opened for, patterns[i] for each i of which, out of a fill's
    // reach (PatternPlaces.h). It walks the template's text parts again:
    // meant for once per template, for the patterns its documents' fills
    // never found. Throws when nothing was opened yet.
    TemplatePlaces placesOf(const std::vector<std::size_t>& which) const;

private:
    std::shared_ptr<const ParsedTemplate> last_;
    std::shared_ptr<const TemplatePatterns> lastPatterns_;
    std::shared_ptr<EncodedPartCache> savedParts_;
};

} // namespace paperloom::ooxml
