/*
 * Composes complete image files as byte strings, field by field. BMP and TIFF fields go through
 * the little-endian helpers, PNG ones through be32 and pngChunk, while GIF and JPEG are mostly
 * fixed bytes. zlib is needed only for the PNG's checksums and pixel data. Nothing is shared
 * between calls, so equal arguments give equal bytes.
 */
#include "tests/support/Pictures.h"

#include <zlib.h>

#include <initializer_list>

namespace paperloom::test {

namespace {

// Each value keeps only its low 8 bits, so wider numbers must be split by the caller.
std::string bytes(std::initializer_list<unsigned> values) {
    std::string out;
    for (unsigned value : values) out += static_cast<char>(value);
    return out;
}
void le16(std::string& out, unsigned value) { out += bytes({value & 0xff, (value >> 8) & 0xff}); }
// Low half first: 3780 is 0x0EC4 and comes out as C4 0E 00 00.
void le32(std::string& out, unsigned value) {
    le16(out, value & 0xffff);
    le16(out, value >> 16);
}
std::string be32(std::uint32_t v) {
    return bytes({v >> 24, v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF});
}

// The length counts data alone, while the CRC covers type and data; an empty chunk such as IEND
// therefore has length 0 but still a CRC over its four type letters.
std::string pngChunk(const std::string& type, const std::string& data) {
    std::string typed = type + data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    return be32(static_cast<std::uint32_t>(data.size())) + typed + be32(static_cast<std::uint32_t>(crc));
}

} // namespace

std::string tinyPng(std::uint32_t width, std::uint32_t height, std::uint32_t pixelsPerMetre, std::uint8_t bitDepth) {
    // One-bit rows are rounded up to whole bytes: a width of 9 gives (9 + 7) / 8 = 2.
    const std::size_t rowBytes = bitDepth == 1 ? (width + 7) / 8 : width;
    std::string raw;
    raw.reserve((rowBytes + 1) * height);
    // Each row starts with filter byte 0, meaning unfiltered. The byte 0x80 is mid grey at 8 bits;
    // at 1 bit it sets the first of every eight pixels and clears the rest.
    for (std::uint32_t y = 0; y < height; ++y) raw += std::string(1, '\0') + std::string(rowBytes, '\x80');
    // compress takes the capacity in size and puts the real length there, to which packed is then
    // cut.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    packed.resize(size);
    // The explicit length 4 is needed because the literal starts with a zero byte and would
    // otherwise be empty, leaving IHDR short of its 13 bytes (4 + 4 + 1 + 4).
    const std::string header = be32(width) + be32(height) + static_cast<char>(bitDepth) + std::string("\x00\x00\x00\x00", 4);
    const std::string resolution =
        pixelsPerMetre == 0 ? std::string() : pngChunk("pHYs", be32(pixelsPerMetre) + be32(pixelsPerMetre) + std::string(1, '\x01'));
    return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header) + resolution + pngChunk("IDAT", packed) + pngChunk("IEND", "");
}

std::string tinyGif() {
    // The length 43 keeps the zero bytes inside. The literal is broken before D because D is a hex
    // digit and would be read as part of the escape \x02.
    return std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                       "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
                       "D\x01\x00;",
                       43);
}

std::string tinyJpeg() {
    std::string jpeg = bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0});
    jpeg += bytes({0xFF, 0xDB, 0x00, 0x43, 0x00}) + std::string(64, '\x01');
    jpeg += bytes({0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00});
    // Length 0x14 is 20: two length bytes, the class byte, 16 code counts and one symbol. The
    // counts give a single code of one bit, standing for symbol 0.
    for (unsigned tableClass : {0x00u, 0x10u})
        jpeg += bytes({0xFF, 0xC4, 0x00, 0x14, tableClass, 0x01}) + std::string(15, '\0') + bytes({0x00});
    jpeg += bytes({0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
    // 0x3F is 0011 1111: one 0 bit for the DC code, one for the AC code, then six 1 bits of
    // padding.
    jpeg += bytes({0x3F, 0xFF, 0xD9}); // DC difference 0, end of block, padding
    return jpeg;
}

std::string tinyBmp() {
    std::string bmp = "BM";
    // 70 is the 14-byte file header, the 40-byte info header and 16 bytes of pixels; the pixels
    // start at 14 + 40 = 54.
    le32(bmp, 70);
    le32(bmp, 0);
    le32(bmp, 54);
    le32(bmp, 40);
    le32(bmp, 2);
    le32(bmp, 2);
    le16(bmp, 1);
    le16(bmp, 24);
    le32(bmp, 0);
    le32(bmp, 16);
    le32(bmp, 3780);
    le32(bmp, 3780);
    le32(bmp, 0);
    le32(bmp, 0);
    // Pixels are blue, green, red, so this is a red and a green one; two zero bytes pad the 6
    // bytes to a multiple of four.
    for (int row = 0; row < 2; ++row) bmp += bytes({0, 0, 255, 0, 255, 0, 0, 0});
    return bmp;
}

std::string tinyTiff() {
    std::string tiff = bytes({'I', 'I', 42, 0});
    le32(tiff, 8);
    // data is the first offset after the directory: 8 + 2 + 144 + 4 = 158. The two resolutions lie
    // at 158 and 166 and the pixels at 174, so entries must equal the number of entry calls below,
    // which go in ascending tag order.
    const unsigned entries = 12, data = 8 + 2 + entries * 12 + 4;
    le16(tiff, entries);
    auto entry = [&](unsigned tag, unsigned type, unsigned value) {
        le16(tiff, tag);
        le16(tiff, type);
        le32(tiff, 1);
        // A 16-bit value fills the first half of the four-byte field; the other types used here
        // take all of it, type 5 as an offset to its fraction.
        if (type == 3) {
            le16(tiff, value);
            le16(tiff, 0);
        } else {
            le32(tiff, value);
        }
    };
    entry(256, 3, 2);
    entry(257, 3, 2);
    entry(258, 3, 8);
    entry(259, 3, 1);
    entry(262, 3, 1);
    entry(273, 4, data + 16);
    entry(277, 3, 1);
    entry(278, 3, 2);
    entry(279, 4, 4);
    entry(282, 5, data);
    entry(283, 5, data + 8);
    entry(296, 3, 2);
    le32(tiff, 0);
    for (int i = 0; i < 2; ++i) {
        le32(tiff, 96);
        le32(tiff, 1);
    }
    return tiff + bytes({0x00, 0x80, 0xC0, 0xFF});
}

} // namespace paperloom::test
