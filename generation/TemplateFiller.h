#pragma once

// Fills one fresh copy of the template with one row's values and saves it in
// the result folder.

#include "generation/DocumentName.h"
#include "generation/InformationWorkbook.h"
#include "platform/Platform.h"
#include "platform/ooxml/docx/WordDocument.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace paperloom {

inline constexpr const char* imageMarker = "{{image}}";
inline constexpr const char* imageDialogTitle = "Choose image file:";
// The largest picture file placed: as large as a package part may be.
inline constexpr std::uint64_t largestPicture = 256ull << 20;

// What a fill looks for in each run, in the order it looks: the picture
// marker, then each column's tag. The documents generateWordDocument fills
// are opened for these patterns.
std::vector<std::string> fillPatterns(const std::vector<std::string>& tags);

// The run's picture: the file given, or the one chosen in the picture
// dialog when a marker first needs a picture; read when first placed, its
// format told from its first bytes and its size checked before the rest is
// read, and then shared by every document of the run.
class RunPicture {
public:
    explicit RunPicture(std::string path = {}, std::uint64_t largest = largestPicture)
        : path_(std::move(path)), largest_(largest) {}

    // The picture's path: as given or chosen; empty while none is.
    const std::string& path() const { return path_; }
    // The picture file, asking for it first when no path is known and
    // reading it the first time. Throws Failure when the choice is cancelled,
    // and for a file that is no picture or is larger than largest bytes.
    const ooxml::PictureFile& file(Platform& platform);

private:
    std::string path_;
    std::uint64_t largest_;
    std::optional<ooxml::PictureFile> file_;
};

// Fills document, opened for fillPatterns(tags), with row and saves it;
// a marker places picture, asking for it if need be. names is the run's
// memory of the document names given so far; the document's name is picked
// from it and added to it. replaced has one place per fillPatterns pattern
// (it is grown to that when shorter): the fill sets those of the marker and
// the tags it replaced or removed at least once, so that over a run it tells
// which were never filled.
void generateWordDocument(Platform& platform, ooxml::WordDocument& document, const std::vector<std::string>& tags,
                          const RowRecord& row, const std::string& resultFolder, const std::string& wordFile,
                          RunPicture& picture, DocumentNames& names, std::vector<bool>& replaced);

} // namespace paperloom
