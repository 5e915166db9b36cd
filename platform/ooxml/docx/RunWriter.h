#pragma once

// Writes the markup of a run that changed: the template's run with its text
// children rewritten from a RunTextEdit and new pictures added at its end,
// or a run appended to a paragraph. Everything else in the run (w:rPr,
// fields, drawings, the bytes between children) is copied as it stands.

#include "platform/ooxml/docx/DocumentIndex.h"
#include "platform/ooxml/docx/RunText.h"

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

} // namespace paperloom::ooxml
