#pragma once

// The lines a completed run ends with on standard output: what it wrote and
// where, then a note for each tag (and a picture marker) that no document
// had filled, saying where the template holds its text.

#include "generation/InformationWorkbook.h"
#include "platform/ooxml/docx/PatternPlaces.h"

#include <cstddef>
#include <string>
#include <vector>

namespace paperloom {

// "Wrote 40 documents to "<folder>"." and its forms for one and no document.
std::string closingLine(const Table& table, const std::string& folder);

// One line for each fillPatterns pattern (by place) in unfilled, whose
// places places tells: a tag's column and where its text stands; the
// marker only when it stands where the fill does not reach.
std::vector<std::string> unfilledNotes(const std::vector<std::string>& patterns, const std::vector<std::size_t>& unfilled,
                                       const ooxml::TemplatePlaces& places);

} // namespace paperloom
