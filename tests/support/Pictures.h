#pragma once

// Small, valid pictures of each format the program places, for templates'
// pictures and the files users choose.

#include <cstdint>
#include <functional>
#include <string>

namespace paperloom::test {

// A PNG of width x height grey pixels, 8 bits each, or 1 bit each when
// bitDepth is 1; with a pHYs chunk stating pixelsPerMetre when it is not 0,
// else with no stated resolution (so 96 dpi: 9525 EMU per pixel).
std::string tinyPng(std::uint32_t width, std::uint32_t height, std::uint32_t pixelsPerMetre = 0,
                    std::uint8_t bitDepth = 8);

// A 1 x 1 GIF (GIF states no resolution: 9525 x 9525 EMU).
std::string tinyGif();

// An 8 x 8 grey baseline JPEG: one block whose coefficients are all zero,
// one-code Huffman tables, JFIF density 0 (which must mean 96 dpi).
std::string tinyJpeg();

// 2 x 2, 24 bits, 3780 pixels per metre (96 dpi).
std::string tinyBmp();

// 2 x 2 grey, uncompressed, 96 dpi.
std::string tinyTiff();

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// A baseline colour JPEG of columns x rows blocks of 8 x 8 pixels, each block
// of the one colour colourAt(column, row) gives; no JFIF or EXIF segment
// (so 96 dpi). A decoder shows each block's colour to within a few levels.
std::string blockJpeg(std::uint32_t columns, std::uint32_t rows,
                      const std::function<Colour(std::uint32_t column, std::uint32_t row)>& colourAt);

// jpeg with an EXIF segment (APP1) after its SOI, as a phone writes it: a TIFF
// structure in the byte order given whose first directory holds the
// Orientation tag (274) alone, with the value given.
std::string withExifOrientation(const std::string& jpeg, std::uint16_t orientation, bool bigEndian = false);

// A photo as a camera held at a turn stores it, with that EXIF orientation:
// shown upright it is 6 x 8 blocks (48 x 64 pixels) whose top row of blocks
// is red, the rest of its left column blue and the rest white.
std::string markedPhoto(std::uint16_t orientation);

} // namespace paperloom::test
