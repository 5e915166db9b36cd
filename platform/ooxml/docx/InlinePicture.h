#pragma once

// The w:drawing markup of an inline picture, as Word itself writes it, with
// the DrawingML namespaces it needs declared on the w:drawing element. A
// turned or mirrored picture is written as Word writes one it has rotated
// or flipped: the picture's a:xfrm says how, and the frame is the unturned
// picture's, with an effect extent that makes its room on the line the
// turned picture's.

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
    // The size the picture is shown at, upright.
    std::int64_t widthEmu = 0;
    std::int64_t heightEmu = 0;
    // The picture's EXIF orientation (PictureInfo): other than 1, the drawing
    // mirrors and turns the stored picture so that it shows upright.
    std::uint32_t orientation = 1;
};

std::string inlinePictureMarkup(const InlinePicture& picture);

} // namespace paperloom::ooxml
