#pragma once

// The text of a run as it is edited: its characters (UTF-8 bytes) and, for
// every byte, where it came from: an original character of one of the run's
// children, or new text. That is what lets a rewritten run keep the elements
// of every character no replacement touched.

#include "platform/ooxml/docx/DocumentIndex.h"

#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

namespace paperloom::ooxml {

inline constexpr std::uint32_t insertedCharacter = UINT32_MAX;
inline constexpr std::uint32_t endOfRun = UINT32_MAX;

struct CharOrigin {
    // The run child the byte belongs to: its own for an original character; for
    // new text, the child of the first character it replaced (or endOfRun when
    // the run held no text). Anchors never decrease along the text.
    std::uint32_t anchor = endOfRun;
    // Offset of an original byte in its child's text, or insertedCharacter.
    std::uint32_t offset = insertedCharacter;
};

// Its buffers come from the memory resource it is made with (a document's
// store for its edits); what replaces them comes from the same one.
struct RunTextEdit {
    explicit RunTextEdit(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
        : text(memory), origins(memory) {}

    std::pmr::string text;
    std::pmr::vector<CharOrigin> origins; // one per byte of text
};

// The room an edit of a template run keeps past its text, for a few
// replacements longer than their tags: they are made in place without
// growing the buffers.
inline constexpr std::size_t editRoom = 64;

// Makes edit the run's text as the template has it, every byte original
// (its origin the run child it stands in, and its offset there), with
// editRoom to spare in its buffers.
void assignOriginalText(RunTextEdit& edit, const DocumentIndex& index, const IndexedRun& run);

// Text as it is to be written: "\r\n" and a lone '\r' become '\n'. Throws
// paperloom::Failure, naming context, for text that is not UTF-8 or holds a
// character XML 1.0 cannot hold.
std::string writableText(std::string_view text, std::string_view context);
// Whether text is writable as it is: it holds only characters XML 1.0 can
// hold and no carriage return, so writableText would return it unchanged.
bool writableAsIs(std::string_view text);

// Where pattern occurs in text, left to right without overlap, into
// positions (cleared first); returns the count. A pattern holding
// objectCharacter, or an empty one, occurs nowhere. positions is working
// space kept by the caller, so that repeated calls allocate nothing once it
// has grown.
std::size_t findAll(std::string_view text, std::string_view pattern, std::vector<std::size_t>& positions);

// Replaces the occurrences findAll found in the edit's text, each
// patternSize bytes at positions, by replacement (already writable). The
// text is changed in place, so repeated calls allocate nothing once its
// buffers have grown.
void replaceAt(RunTextEdit& edit, const std::vector<std::size_t>& positions, std::size_t patternSize,
               std::string_view replacement);

// Makes text (already writable) the run's text; the longest common prefix and
// suffix of the old and the new text keep their origins, the rest is new,
// except the run's children that are no text: those between the prefix and
// the suffix stay, in their order, right after the new text.
void assignText(RunTextEdit& edit, std::string_view text);

} // namespace paperloom::ooxml
