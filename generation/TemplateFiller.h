#pragma once

// Fills one fresh copy of the template with one row's values and saves it in
// the result folder.

#include "generation/DocumentName.h"
#include "generation/InformationWorkbook.h"
#include "platform/Platform.h"
#include "platform/ooxml/docx/WordDocument.h"

#include <string>
#include <vector>

namespace paperloom {

inline constexpr const char* imageMarker = "{{image}}";
inline constexpr const char* imageDialogTitle = "Choose image file:";

// What a fill looks for in each run, in the order it looks: the picture
// marker, then each column's tag. The documents generateWordDocument fills
// are opened for these patterns.
std::vector<std::string> fillPatterns(const std::vector<std::string>& tags);

// Fills document, opened for fillPatterns(tags), with row and saves it.
// Returns the picture path: image as passed in, or the one chosen in the
// picture dialog when the template holds the marker and image was empty.
// names is the run's memory of the document names given so far; the
// document's name is picked from it and added to it. replaced has one place
// per fillPatterns pattern (it is grown to that when shorter): the fill sets
// those of the marker and the tags it replaced or removed at least once, so
// that over a run it tells which were never filled.
std::string generateWordDocument(Platform& platform, ooxml::WordDocument& document,
                                 const std::vector<std::string>& tags, const RowRecord& row,
                                 const std::string& resultFolder, const std::string& wordFile,
                                 std::string image, DocumentNames& names, std::vector<bool>& replaced);

} // namespace paperloom
