#pragma once

// The text of a run as it is edited: its characters (UTF-8 bytes) and, for
// every byte, where it came from: an original character of one of the run's
// children, or new text. That is what lets a rewritten run keep the elements
// of every character no replacement touched.

#include "platform/ooxml/docx/DocumentIndex.h"

#include <cstdint>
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

struct RunTextEdit {
    std::string text;
    std::vector<CharOrigin> origins; // one per byte of text
};

// The run's text as the template has it, every byte original.
RunTextEdit originalRunText(const DocumentIndex& index, const IndexedRun& run);

// Text as it is to be written: "\r\n" and a lone '\r' become '\n'. Throws
// paperloom::Failure, naming context, for text that is not UTF-8 or holds a
// character XML 1.0 cannot hold.
std::string writableText(std::string_view text, std::string_view context);

// Replaces every occurrence of pattern, left to right without overlap, by
// replacement (already writable); returns the count. A pattern holding
// objectCharacter matches nothing. The text is changed in
// place; positions is working space, kept by the caller so that repeated
// calls allocate nothing once it and the text have grown. On return it holds
// where the occurrences began in the text as it was.
std::size_t replaceAll(RunTextEdit& edit, std::string_view pattern, std::string_view replacement,
                       std::vector<std::size_t>& positions);

// Makes text (already writable) the run's text; the longest common prefix and
// suffix of the old and the new text keep their origins, the rest is new,
// except the run's children that are no text: those between the prefix and
// the suffix stay, in their order, right after the new text.
void assignText(RunTextEdit& edit, std::string_view text);

} // namespace paperloom::ooxml
