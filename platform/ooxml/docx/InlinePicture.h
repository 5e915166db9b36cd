#pragma once

// The w:drawing markup of an inline picture, as Word itself writes it, with
// the DrawingML namespaces it needs declared on the w:drawing element.

#include <cstdint>
#include <string>
#include <string_view>

namespace paperloom::ooxml {

struct InlinePicture {
    std::string_view wordPrefix;     // the prefix of the run the drawing goes in
    bool strict = false;             // Strict namespaces instead of Transitional ones
    std::uint32_t drawingId = 0;     // wp:docPr id, unique in the package
    std::string_view relationshipId; // of the media part, in the main part's relationships
    std::string_view mediaName;      // the media part's file name ("image1.png")
    std::int64_t widthEmu = 0;
    std::int64_t heightEmu = 0;
};

std::string inlinePictureMarkup(const InlinePicture& picture);

} // namespace paperloom::ooxml
