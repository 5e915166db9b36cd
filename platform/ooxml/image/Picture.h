#pragma once

// Recognises a picture file by its content and works out its natural size.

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
};

// PNG, JPEG, GIF, BMP and TIFF are recognised; anything else, or a truncated
// or unreadable picture, throws paperloom::Failure naming displayName.
PictureInfo inspectPicture(std::string_view bytes, std::string_view displayName);

} // namespace paperloom::ooxml
