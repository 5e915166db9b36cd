#pragma once

// Small, valid pictures of each format the program places, for templates'
// pictures and the files users choose.

#include <cstdint>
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

} // namespace paperloom::test
