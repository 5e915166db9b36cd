#pragma once

// Recognises a picture file by its content and works out its natural size.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace paperloom::ooxml {

struct PictureInfo {
    std::string extension;    // for the media part's name: "png", "jpeg", "gif", "bmp", "tiff"
    std::string contentType;  // "image/png", ...
    std::uint32_t widthPixels = 0;
    std::uint32_t heightPixels = 0;
    std::int64_t widthEmu = 0;   // natural size: pixels / the picture's own resolution (96 dpi
    std::int64_t heightEmu = 0;  // where it states none or zero), 914400 EMU per inch
    // The EXIF orientation of a JPEG or TIFF (TIFF tag 274): how the stored
    // pixels are to be shown as the camera meant them. 1 as stored, 2 mirrored
    // left to right, 3 turned 180 degrees, 4 mirrored top to bottom, 5 mirrored
    // left to right then turned 270 degrees clockwise, 6 turned 90 degrees
    // clockwise, 7 mirrored left to right then turned 90 degrees clockwise,
    // 8 turned 270 degrees clockwise. 1 for the other formats, and where the
    // picture states none or a value outside 1 to 8.
    std::uint32_t orientation = 1;
};

// Whether the orientation turns the picture a quarter (5 to 8), so that shown
// upright its width and height are exchanged.
bool turnsSideways(std::uint32_t orientation);

// How many of a file's first bytes pictureFormat needs to tell its format.
inline constexpr std::size_t pictureSignatureSize = 16;

// The format of the picture whose file starts with start (its first
// pictureSignatureSize bytes, or the whole of a shorter file), by its
// extension ("png", ...). Throws the refusal inspectPicture gives an empty
// file or one in no accepted format, so that such a file can be refused
// before it is read whole.
std::string_view pictureFormat(std::string_view start, std::string_view displayName);

// PNG, JPEG, GIF, BMP and TIFF are recognised; anything else, or a truncated
// or unreadable picture, throws paperloom::Failure naming displayName.
PictureInfo inspectPicture(std::string_view bytes, std::string_view displayName);

} // namespace paperloom::ooxml
