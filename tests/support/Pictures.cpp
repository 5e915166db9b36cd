#include "tests/support/Pictures.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <utility>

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

// Entropy-coded JPEG data: bits written most significant first, a 0x00
// stuffed after every 0xFF byte, the last byte padded with 1 bits.
class JpegBits {
public:
    void put(std::uint32_t bits, int count) {
        for (int i = count - 1; i >= 0; --i) {
            current_ = (current_ << 1) | ((bits >> i) & 1);
            if (++filled_ == 8) {
                out_ += static_cast<char>(current_);
                if (current_ == 0xFF) out_ += '\0';
                current_ = 0;
                filled_ = 0;
            }
        }
    }
    std::string finish() {
        while (filled_ != 0) put(1, 1);
        return std::move(out_);
    }

private:
    std::string out_;
    std::uint32_t current_ = 0;
    int filled_ = 0;
};

// JFIF's conversion of a colour to its Y, Cb and Cr levels.
std::array<int, 3> levels(Colour colour) {
    const double r = colour.red, g = colour.green, b = colour.blue;
    const auto level = [](double value) { return std::clamp(static_cast<int>(std::lround(value)), 0, 255); };
    return {level(0.299 * r + 0.587 * g + 0.114 * b), level(128 - 0.168736 * r - 0.331264 * g + 0.5 * b),
            level(128 + 0.5 * r - 0.418688 * g - 0.081312 * b)};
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

std::string blockJpeg(std::uint32_t columns, std::uint32_t rows,
                      const std::function<Colour(std::uint32_t column, std::uint32_t row)>& colourAt) {
    const std::uint32_t width = columns * 8, height = rows * 8;
    std::string jpeg = bytes({0xFF, 0xD8});
    // Every quantisation step 1: a flat block's DC coefficient is 8 times its level less 128.
    jpeg += bytes({0xFF, 0xDB, 0x00, 0x43, 0x00}) + std::string(64, '\x01');
    // Y, Cb and Cr, none subsampled, all with quantisation table 0.
    jpeg += bytes({0xFF, 0xC0, 0x00, 0x11, 0x08, height >> 8, height & 0xFF, width >> 8, width & 0xFF, 0x03,
                   0x01, 0x11, 0x00, 0x02, 0x11, 0x00, 0x03, 0x11, 0x00});
    // DC table 0: the twelve difference categories, each a 4-bit code (its own
    // number); AC table 0: end of block alone, the 1-bit code 0.
    jpeg += bytes({0xFF, 0xC4, 0x00, 0x1F, 0x00, 0, 0, 0, 12}) + std::string(12, '\0') +
            bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    jpeg += bytes({0xFF, 0xC4, 0x00, 0x14, 0x10, 1}) + std::string(15, '\0') + bytes({0x00});
    jpeg += bytes({0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x3F, 0x00});
    JpegBits bits;
    std::array<int, 3> previous{};  // each component's last DC coefficient
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (std::uint32_t column = 0; column < columns; ++column) {
            const std::array<int, 3> block = levels(colourAt(column, row));
            for (std::size_t component = 0; component < 3; ++component) {
                const int dc = 8 * (block[component] - 128);
                const int difference = dc - previous[component];
                previous[component] = dc;
                int category = 0;
                while ((std::abs(difference) >> category) != 0) ++category;
                bits.put(static_cast<std::uint32_t>(category), 4);
                if (category > 0)
                    bits.put(static_cast<std::uint32_t>(difference >= 0 ? difference : difference + (1 << category) - 1),
                             category);
                bits.put(0, 1);  // end of block: every AC coefficient 0
            }
        }
    }
    return jpeg + bits.finish() + bytes({0xFF, 0xD9});
}

std::string withExifOrientation(const std::string& jpeg, std::uint16_t orientation, bool bigEndian) {
    const auto u16 = [&](unsigned value) {
        return bigEndian ? bytes({(value >> 8) & 0xFF, value & 0xFF}) : bytes({value & 0xFF, (value >> 8) & 0xFF});
    };
    const auto u32 = [&](unsigned value) {
        return bigEndian ? u16(value >> 16) + u16(value & 0xFFFF) : u16(value & 0xFFFF) + u16(value >> 16);
    };
    // The header, pointing at the first directory right after it; one entry:
    // tag 274, type SHORT, one value, held in the entry; no next directory.
    const std::string tiff = (bigEndian ? std::string("MM\0*", 4) : std::string("II*\0", 4)) + u32(8) + u16(1) +
                             u16(274) + u16(3) + u32(1) + u16(orientation) + u16(0) + u32(0);
    const std::string data = std::string("Exif\0\0", 6) + tiff;
    const auto length = static_cast<unsigned>(data.size() + 2);
    return jpeg.substr(0, 2) + bytes({0xFF, 0xE1, length >> 8, length & 0xFF}) + data + jpeg.substr(2);
}

std::string markedPhoto(std::uint16_t orientation) {
    constexpr std::uint32_t uprightColumns = 6, uprightRows = 8;
    const bool sideways = orientation >= 5 && orientation <= 8;
    const std::uint32_t columns = sideways ? uprightRows : uprightColumns;
    const std::uint32_t rows = sideways ? uprightColumns : uprightRows;
    // Where stored block (x, y) is shown, in EXIF's own terms: where the
    // stored picture's first row and first column are shown.
    const auto shownAt = [&](std::uint32_t x, std::uint32_t y) -> std::pair<std::uint32_t, std::uint32_t> {
        const std::uint32_t right = columns - 1 - x, bottom = rows - 1 - y;
        switch (orientation) {
        case 2: return {right, y};       // first row at the top, first column on the right
        case 3: return {right, bottom};  // first row at the bottom, first column on the right
        case 4: return {x, bottom};      // first row at the bottom, first column on the left
        case 5: return {y, x};           // first row on the left, first column at the top
        case 6: return {bottom, x};      // first row on the right, first column at the top
        case 7: return {bottom, right};  // first row on the right, first column at the bottom
        case 8: return {y, right};       // first row on the left, first column at the bottom
        default: return {x, y};          // first row at the top, first column on the left
        }
    };
    const auto colourAt = [&](std::uint32_t x, std::uint32_t y) {
        const auto [column, row] = shownAt(x, y);
        if (row == 0) return Colour{255, 0, 0};
        if (column == 0) return Colour{0, 0, 255};
        return Colour{255, 255, 255};
    };
    return withExifOrientation(blockJpeg(columns, rows, colourAt), orientation);
}

} // namespace paperloom::test
