#pragma once

// Which of a fill's patterns (the image marker, then the tags) each run of a
// template can hold: found for the whole template in one pass, once per
// template and patterns; and, for the run being filled, which it can hold
// after replacements, found again only near them.

#include "platform/ooxml/docx/DocumentIndex.h"
#include "platform/ooxml/docx/PatternSet.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace paperloom::ooxml {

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

    TemplatePatterns(const DocumentIndex& index, const std::vector<std::string>& list);
};

// The patterns the template's text of run `global` holds, ascending.
inline std::span<const std::uint32_t> templateHeld(const TemplatePatterns& patterns, std::size_t global) {
    const HeldPatterns& held = patterns.held;
    return {held.patterns.data() + held.start[global], held.patterns.data() + held.start[global + 1]};
}

// The run index that stands for no run of the template: an appended run,
// or none at all.
constexpr std::size_t noRun = SIZE_MAX;

// The patterns the text of the run being filled can hold: those its template
// text held, and those found near each replacement made in it since (one
// that overlaps no replacement was in the text before). Some may have been
// taken away by a replacement since.
struct MayHold {
    std::size_t run = noRun;             // index into the template's runs; noRun: no run
    std::vector<std::uint32_t> patterns; // ascending, each once
};

// Brings mayHold up to date after the occurrences of a pattern of patternSize
// at positions in template run `global` (noRun: an appended run) became
// replacementSize bytes each of what is now text.
void followReplacement(const TemplatePatterns& patterns, MayHold& mayHold, std::size_t global, bool wasTemplateText,
                       std::string_view text, const std::vector<std::size_t>& positions, std::size_t patternSize,
                       std::size_t replacementSize);

} // namespace paperloom::ooxml
