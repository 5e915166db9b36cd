#include "platform/ooxml/docx/TemplatePatterns.h"

#include "platform/ooxml/docx/RunText.h"

#include <algorithm>

namespace paperloom::ooxml {

TemplatePatterns::TemplatePatterns(const DocumentIndex& index, const std::vector<std::string>& list)
    : patterns(list), search(list) {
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

} // namespace paperloom::ooxml
