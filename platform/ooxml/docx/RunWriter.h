#pragma once

// Writes the markup of a run that changed: the template's run with its text
// children rewritten from a RunTextEdit and new pictures added at its end,
// or a run appended to a paragraph. Everything else in the run (w:rPr,
// fields, drawings, the bytes between children) is copied as it stands.

#include "platform/ooxml/docx/DocumentIndex.h"
#include "platform/ooxml/docx/RunText.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace paperloom::ooxml {

// Appends to out what replaces part[run.begin, run.end). text is null when
// the run's text did not change; drawings are complete w:drawing elements.
void writeChangedRun(std::string& out, std::string_view part, const DocumentIndex& index, const IndexedRun& run,
                     const RunTextEdit* text, const std::vector<std::string>& drawings);

// Appends a new run in namespace prefix holding text (all new) and drawings.
void writeNewRun(std::string& out, std::string_view prefix, std::string_view text,
                 const std::vector<std::string>& drawings);

// Bounds on what writing takes in the part, so a caller can bound the
// part's growth before writing anything. The most bytes text (writable)
// takes when brought into a run in namespace prefix: every character
// escaped, every tab and line feed a w:tab or w:br between w:t elements.
std::uint64_t writtenSizeBound(std::string_view prefix, std::string_view text);
// The most bytes rewriting a run's text adds around it, beyond what
// writtenSizeBound counts: a w:t element opened and closed between each two of
// its children that are no text, and before and after them.
std::uint64_t rewrittenRunBound(std::string_view prefix, std::size_t childCount);

} // namespace paperloom::ooxml
