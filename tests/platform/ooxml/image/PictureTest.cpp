// Picture recognition and natural size, on small pictures built here byte by
// byte. Expected EMU sizes are worked out by hand: 914400 EMU per inch, 360000
// per centimetre; pixels per metre count as the nearest whole dots per inch.

#include "platform/util/Failure.h"
#include "platform/ooxml/image/Picture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace paperloom::ooxml {
namespace {

// ---- Byte builders.

std::string bigEndian(std::uint32_t value, int width) {
    // Emits the most significant byte first: for width 2 the shift runs 8, then 0, so 0x1234
    // becomes 12 34. Bits above the width are dropped without notice, so a caller must pass a
    // value that fits.
    std::string out;
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
    return out;
}

std::string littleEndian(std::uint32_t value, int width) {
    std::string out;
    // The mirror of bigEndian: byte i is taken from bit i * 8 upwards, so 0x1234 at width 2
    // becomes 34 12.
    for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (i * 8)) & 0xFF);
    return out;
}

std::string be16(std::uint32_t value) { return bigEndian(value, 2); }
std::string be32(std::uint32_t value) { return bigEndian(value, 4); }
std::string le16(std::uint32_t value) { return littleEndian(value, 2); }
std::string le32(std::uint32_t value) { return littleEndian(value, 4); }

// The length field counts only the data, while the CRC covers the type and the data but not the
// length. An empty chunk such as IEND is therefore 12 bytes: length 0, four letters and the CRC.
std::string pngChunk(const std::string& type, const std::string& data) {
    const std::string typed = type + data;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                           static_cast<uInt>(typed.size()));
    return be32(static_cast<std::uint32_t>(data.size())) + typed +
           be32(static_cast<std::uint32_t>(crc));
}

// The densities behind a pHYs chunk. A unit of 0 makes x and y a ratio only, so the expected size
// then falls back to 96 dpi.
struct Phys {
    std::uint32_t x;
    std::uint32_t y;
    int unit;  // 1 metre, 0 aspect only
};

// Eight bytes with no zero among them, so building the string from a plain literal loses nothing.
// Literals in the builders that do hold zero bytes pass their length explicitly, since the string
// would otherwise stop at the first one.
const std::string pngSignature = "\x89PNG\r\n\x1a\n";

// Signature (8) and IHDR chunk (12 + 13 data bytes) make 33 bytes. Width occupies bytes 16 to 19,
// so a picture cut to 20 bytes still has its width but lacks its height.
std::string pngHeader(std::uint32_t width, std::uint32_t height) {
    return pngSignature +
           pngChunk("IHDR", be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5));
}

// The same eight bytes of image data go in whatever the size, so these pictures exercise the chunk
// structure and the header fields, not the pixels. This is also what lets a test state a width of
// 0x7FFFFFFF without building a huge string. The pHYs chunk has to stand before IDAT to count.
std::string png(std::uint32_t width, std::uint32_t height, std::optional<Phys> phys = {}) {
    std::string out = pngHeader(width, height);
    if (phys) out += pngChunk("pHYs", be32(phys->x) + be32(phys->y) + static_cast<char>(phys->unit));
    return out + pngChunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + pngChunk("IEND", "");
}

// A JPEG is SOI, the segments given, and the start of a scan.
std::string segment(int marker, const std::string& data) {
    // The length field includes its own two bytes but not the marker, hence the + 2: the 14 data
    // bytes of jfif() state a length of 16 and fill 18 bytes in all. The data may be at most 65533
    // bytes for the length to fit.
    return std::string("\xFF") + static_cast<char>(marker) +
           be16(static_cast<std::uint32_t>(data.size() + 2)) + data;
}

std::string jfif(int units, std::uint32_t xDensity, std::uint32_t yDensity) {
    // Units 1 means dots per inch, 2 dots per centimetre and 0 an aspect ratio only. The two
    // closing zero bytes state a thumbnail of no size, so no thumbnail data has to follow.
    return segment(0xE0, std::string("JFIF\0\x01\x02", 7) + static_cast<char>(units) +
                             be16(xDensity) + be16(yDensity) + std::string(2, '\0'));
}

std::string frame(std::uint32_t width, std::uint32_t height, int marker = 0xC0) {
    // Height comes before width here, the reverse of the other builders' order; swapping them
    // would show as exchanged sizes in the expectations. The marker chooses the kind of frame,
    // 0xC0 for baseline and 0xC2 for progressive, with the same layout.
    return segment(marker, "\x08" + be16(height) + be16(width) + "\x03" +
                               std::string("\x01\x22\x00\x02\x11\x01\x03\x11\x01", 9));
}

// Ten bytes in all: two of marker, two of length and six of data. The scan's own bytes follow it
// without a length, which is why jpeg() adds them after this segment.
const std::string startOfScan = segment(0xDA, std::string("\x01\x01\x00\x00\x3f\x00", 6));

std::string jpeg(const std::string& segments) {
    // With frame() alone as the segments, the parts are 2 + 19 + 10 + 2 bytes before the closing
    // FF D9. Cutting such a picture to 33 bytes thus removes exactly the end-of-image marker and
    // leaves everything before it whole.
    return "\xFF\xD8" + segments + startOfScan + "\x12\x34\xFF\xD9";
}

// A TIFF directory holding the given entries (tag, type, value or offset),
// with two rationals placed after it. Shared by TIFF files and EXIF blocks.
struct Entry {
    // Callers list their entries in ascending tag order, as TIFF requires, because tiffStructure
    // writes them in the order given and does not sort.
    std::uint32_t tag;
    std::uint32_t type;
    std::uint32_t value;  // for a rational: which of the two (0 or 1)
    // Above 1 the values may not fit the entry's four bytes. Two LONGs take eight, so value must
    // then be the offset of an array that the caller appends.
    std::uint32_t count = 1;
};

// The result is always 30 + 12 * entries.size() bytes, whatever the values are: header 8, count 2,
// the entries, next-directory offset 4 and two rationals of 8 each. Callers rely on this to
// measure a structure before they know its offsets. Offsets count from the first byte of the
// structure, so the same bytes work both at the start of a TIFF file and inside an EXIF block.
std::string tiffStructure(bool big, const std::vector<Entry>& entries,
                          std::pair<std::uint32_t, std::uint32_t> first = {0, 1},
                          std::pair<std::uint32_t, std::uint32_t> second = {0, 1}) {
    const auto u16 = [&](std::uint32_t v) { return big ? be16(v) : le16(v); };
    const auto u32 = [&](std::uint32_t v) { return big ? be32(v) : le32(v); };
    const std::uint32_t directory = 8;
    // With seven entries this is 8 + 2 + 84 + 4 = 98, so the first rational lies at 98, the second
    // at 106, and the structure ends at 114.
    const auto rationals = static_cast<std::uint32_t>(directory + 2 + entries.size() * 12 + 4);
    // The letters state the byte order, and the number 42 ('*') after them is written in that
    // order: 00 2A for MM, 2A 00 for II. The zero byte is why both literals need their length.
    std::string out = (big ? std::string("MM\0*", 4) : std::string("II*\0", 4)) + u32(directory);
    out += u16(static_cast<std::uint32_t>(entries.size()));
    for (const Entry& entry : entries) {
        out += u16(entry.tag) + u16(entry.type) + u32(entry.count);
        // A rational takes eight bytes and never fits the entry, so its value picks one of the two
        // stored at the end: 0 gives the offset rationals, 1 gives rationals + 8. A SHORT sits in
        // the first two bytes of the field; in big-endian order u32(1) would put it in the last
        // two, and a reader would see 0.
        if (entry.type == 5) out += u32(rationals + entry.value * 8);
        else if (entry.type == 3) out += u16(entry.value) + u16(0);
        else out += u32(entry.value);
    }
    out += u32(0);  // no next directory
    // Numerator, then denominator. Both rationals are written even when no entry points at them,
    // which keeps the size independent of the tags used.
    return out + u32(first.first) + u32(first.second) + u32(second.first) + u32(second.second);
}

// These values are the type codes written to the file, and tiffStructure tests for 3 and 5
// literally, so the two have to agree.
constexpr std::uint32_t shortType = 3;
constexpr std::uint32_t longType = 4;
constexpr std::uint32_t rationalType = 5;

// One strip of 16 bytes, after the directory.
std::string tiff(bool big, std::uint32_t width, std::uint32_t height, std::uint32_t unit,
                 std::pair<std::uint32_t, std::uint32_t> xResolution,
                 std::pair<std::uint32_t, std::uint32_t> yResolution, std::uint32_t sizeType = shortType) {
    // Size, strip offset and length, the two resolutions and their unit (1 none, 2 inch, 3
    // centimetre). The strip stays at 16 bytes for every size, so the reader is held to the stated
    // byte count and not to what the pixels would need.
    std::vector<Entry> entries = {{256, sizeType, width},     {257, sizeType, height},   {273, longType, 0},
                                  {279, longType, 16},        {282, rationalType, 0},    {283, rationalType, 1},
                                  {296, shortType, unit}};
    // The strip starts where the structure ends, which is known only once it is built. A first
    // pass with offset 0 gives the length, 114 bytes for these seven entries, and the second pass
    // writes it into the entry. The index 2 must keep pointing at tag 273.
    entries[2].value = static_cast<std::uint32_t>(tiffStructure(big, entries).size());
    return tiffStructure(big, entries, xResolution, yResolution) + std::string(16, '\0');
}

// A 32 x 16 TIFF of two tiles of tileBytes each, their offsets and byte
// counts in arrays after the directory, then the tiles.
std::string tiledTiff(bool big, std::uint32_t tileBytes) {
    const auto u32 = [&](std::uint32_t v) { return big ? be32(v) : le32(v); };
    // Tiles of 16 x 16 cover 32 x 16 with two, so the offset and byte-count entries each have a
    // count of 2.
    std::vector<Entry> entries = {{256, shortType, 32},     {257, shortType, 16},   {322, shortType, 16},
                                  {323, shortType, 16},     {324, longType, 0, 2},  {325, longType, 0, 2}};
    // Six entries make a structure of 102 bytes, so the offsets lie at 102, the byte counts at 110
    // and the first tile at 118. With 256 bytes a tile, the second starts at 374 and the file ends
    // at 630. With 0 bytes a tile the file ends right after the counts, which lets a test cut off
    // the last count by dropping four bytes.
    const auto arrays = static_cast<std::uint32_t>(tiffStructure(big, entries).size());
    entries[4].value = arrays;
    entries[5].value = arrays + 8;
    const std::uint32_t tiles = arrays + 16;
    return tiffStructure(big, entries) + u32(tiles) + u32(tiles + tileBytes) + u32(tileBytes) + u32(tileBytes) +
           std::string(2 * tileBytes, '\0');
}

std::string exif(bool big, std::uint32_t unit, std::pair<std::uint32_t, std::uint32_t> resolution,
                 std::uint32_t orientation = 1) {
    // The six-byte prefix tells EXIF from other uses of the same marker. One resolution serves
    // both axes, and the default orientation of 1 leaves the picture as stored.
    return segment(0xE1, std::string("Exif\0\0", 6) +
                             tiffStructure(big,
                                           {{274, shortType, orientation},
                                            {282, rationalType, 0},
                                            {283, rationalType, 1},
                                            {296, shortType, unit}},
                                           resolution, resolution));
}

std::string gif(std::uint32_t width, std::uint32_t height) {
    // Header and screen descriptor take 13 bytes, the image descriptor 10, and the last six hold
    // the code size, a two-byte data block with its length, the end of the data and the trailer.
    // Dropping one byte thus removes only the trailer; dropping three leaves the data block one
    // byte short. The image descriptor is all zero, so the expected sizes come from the screen
    // descriptor.
    return "GIF89a" + le16(width) + le16(height) + std::string("\x00\x00\x00", 3) +
           "\x2c" + std::string(9, '\0') + std::string("\x02\x02\x44\x01\x00\x3b", 6);
}

// The bytes of 24-bit pixel rows, each padded to four bytes.
std::uint32_t bmpPixelBytes(std::int32_t width, std::int32_t height) {
    // The integer division rounds up to a multiple of four, so the order of operations matters:
    // width 3 gives (9 + 3) / 4 * 4 = 12 bytes a row, and two rows give 24. A negative height
    // means rows stored top-down and counts by its magnitude. The height -2^31 has no positive
    // counterpart, so a test patches that value into a finished file instead of passing it here.
    return static_cast<std::uint32_t>((width * 3 + 3) / 4 * 4 * (height < 0 ? -height : height));
}

// A 24-bit BMP with its pixel data; statedSize goes into the header's image
// size field (0: left to be worked out from the size and depth).
std::string bmp(std::int32_t width, std::int32_t height, std::int32_t pixelsPerMetre, std::uint32_t statedSize = 0) {
    // The conversion to unsigned keeps the two's complement bits, so a height of -60 is written as
    // 0xFFFFFFC4.
    const auto u = [](std::int32_t v) { return le32(static_cast<std::uint32_t>(v)); };
    const std::uint32_t pixels = bmpPixelBytes(width, height);
    const std::string info = le32(40) + u(width) + u(height) + le16(1) + le16(24) + le32(0) +
                             le32(statedSize) + u(pixelsPerMetre) + u(pixelsPerMetre) + le32(0) + le32(0);
    // The file header is 14 bytes, so the pixels start at 54. The pixel data follows the real size
    // even when statedSize says otherwise, which is how a 3 x 2 picture with 24 pixel bytes can
    // claim 25.
    return "BM" + le32(14 + 40 + pixels) + le32(0) + le32(14 + 40) + info + std::string(pixels, '\0');
}

std::string bmpCore(std::uint32_t width, std::uint32_t height) {
    const std::uint32_t pixels = bmpPixelBytes(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    // The 12-byte header keeps its sizes in 16 bits and has no resolution field, which is why 96
    // dpi is expected for it.
    const std::string info = le32(12) + le16(width) + le16(height) + le16(1) + le16(24);
    return "BM" + le32(14 + 12 + pixels) + le32(0) + le32(14 + 12) + info + std::string(pixels, '\0');
}

// A BMP with another value in its info header's height field (bytes 22 to 25).
std::string withHeightField(std::string bytes, std::uint32_t height) { return bytes.replace(22, 4, le32(height)); }

// count must not exceed the size: the subtraction is unsigned and would wrap, and substr would
// then return all the bytes.
std::string withoutLast(const std::string& bytes, std::size_t count) { return bytes.substr(0, bytes.size() - count); }

// ---- Recognised pictures and their natural size.

struct SizeCase {
    const char* name;
    std::string bytes;
    const char* extension;
    std::uint32_t widthPixels;
    std::uint32_t heightPixels;
    std::int64_t widthEmu;
    std::int64_t heightEmu;
};

TEST(PictureTest, RecognisesEachFormatAndWorksOutItsNaturalSize) {
    // Pixels per metre times 0.0254 is rounded to whole dpi first: 2835 gives 72.009, so 72, and
    // 120 pixels become 120 * 914400 / 72 = 1524000 EMU. Both 3779 and 3780 round to 96, and 19
    // rounds to 0, which counts as no resolution. Dots per centimetre divide 360000 directly: 120
    // * 360000 / 40 = 1080000.
    const std::vector<SizeCase> cases = {
        {"PNG without pHYs: 96 dpi", png(120, 60), "png", 120, 60, 1143000, 571500},
        {"PNG at 2835 pixels per metre: 72 dpi", png(120, 60, Phys{2835, 2835, 1}), "png", 120,
         60, 1524000, 762000},
        {"PNG at 3779 and 3780 pixels per metre: 96 dpi", png(121, 67, Phys{3780, 3779, 1}),
         "png", 121, 67, 1152525, 638175},
        {"PNG at 19 pixels per metre: under 1 dpi, so 96 dpi", png(120, 60, Phys{19, 19, 1}),
         "png", 120, 60, 1143000, 571500},
        {"PNG pHYs giving an aspect only: 96 dpi", png(120, 60, Phys{2835, 2835, 0}), "png", 120,
         60, 1143000, 571500},
        {"PNG with different resolutions across and down", png(100, 100, Phys{10000, 5000, 1}),
         "png", 100, 100, 360000, 720000},
        {"JFIF at 72 dpi", jpeg(jfif(1, 72, 72) + frame(120, 60)), "jpeg", 120, 60, 1524000,
         762000},
        {"JFIF in dots per centimetre", jpeg(jfif(2, 40, 40) + frame(120, 60)), "jpeg", 120, 60,
         1080000, 540000},
        {"JFIF density 0: 96 dpi", jpeg(jfif(1, 0, 0) + frame(120, 60)), "jpeg", 120, 60,
         1143000, 571500},
        {"JFIF aspect only: 96 dpi", jpeg(jfif(0, 1, 1) + frame(120, 60)), "jpeg", 120, 60,
         1143000, 571500},
        {"EXIF big-endian at 300 dpi", jpeg(exif(true, 2, {300, 1}) + frame(300, 150)), "jpeg",
         300, 150, 914400, 457200},
        {"EXIF little-endian at 720/10 dpi", jpeg(exif(false, 2, {720, 10}) + frame(120, 60)),
         "jpeg", 120, 60, 1524000, 762000},
        {"EXIF in pixels per centimetre", jpeg(exif(false, 3, {50, 1}) + frame(120, 60)), "jpeg",
         120, 60, 864000, 432000},
        {"JFIF aspect only, then EXIF resolution", jpeg(jfif(0, 1, 1) + exif(true, 2, {300, 1}) +
                                                        frame(300, 150)),
         "jpeg", 300, 150, 914400, 457200},
        {"JFIF resolution wins over EXIF", jpeg(jfif(1, 72, 72) + exif(true, 2, {300, 1}) +
                                                frame(120, 60)),
         "jpeg", 120, 60, 1524000, 762000},
        {"JPEG: fill bytes, a restart marker and tables before a progressive frame",
         jpeg(jfif(1, 72, 72) + "\xFF\xFF\xFF\xD0" + segment(0xDB, std::string(65, '\x01')) +
              segment(0xC4, std::string(20, '\0')) + "\xFF" + frame(120, 60, 0xC2)),
         "jpeg", 120, 60, 1524000, 762000},
        {"JPEG with a damaged EXIF block: JFIF still counts",
         jpeg(jfif(1, 72, 72) + segment(0xE1, std::string("Exif\0\0MM\0*\xFF\xFF\xFF\x00", 14)) +
              frame(120, 60)),
         "jpeg", 120, 60, 1524000, 762000},
        {"GIF: 96 dpi", gif(120, 60), "gif", 120, 60, 1143000, 571500},
        // Only the first image's data has to be whole; the trailer may be missing.
        {"GIF without its trailer", withoutLast(gif(120, 60), 1), "gif", 120, 60, 1143000, 571500},
        {"BMP top-down at 2835 pixels per metre: 72 dpi", bmp(120, -60, 2835), "bmp", 120, 60,
         1524000, 762000},
        {"BMP with a negative resolution: 96 dpi", bmp(120, 60, -2835), "bmp", 120, 60, 1143000,
         571500},
        {"BMP stating no resolution: 96 dpi", bmp(120, 60, 0), "bmp", 120, 60, 1143000, 571500},
        {"BMP core header: 96 dpi", bmpCore(120, 60), "bmp", 120, 60, 1143000, 571500},
        {"TIFF little-endian in pixels per centimetre", tiff(false, 120, 60, 3, {50, 1}, {50, 1}),
         "tiff", 120, 60, 864000, 432000},
        {"TIFF big-endian, LONG sizes, 150 dpi",
         tiff(true, 300, 150, 2, {150, 1}, {150, 1}, longType), "tiff", 300, 150, 1828800, 914400},
        {"TIFF without a unit: 96 dpi", tiff(true, 120, 60, 1, {300, 1}, {300, 1}), "tiff", 120,
         60, 1143000, 571500},
        {"TIFF resolution with a zero denominator: 96 dpi",
         tiff(false, 120, 60, 2, {300, 0}, {300, 0}), "tiff", 120, 60, 1143000, 571500},
        {"TIFF stating only one axis uses it for both",
         tiff(false, 120, 60, 2, {72, 1}, {0, 1}), "tiff", 120, 60, 1524000, 762000},
        {"TIFF in tiles, big-endian", tiledTiff(true, 256), "tiff", 32, 16, 304800, 152400},
    };
    const std::map<std::string, std::string> contentTypes = {
        {"png", "image/png"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
        {"bmp", "image/bmp"}, {"tiff", "image/tiff"}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The display name has a neutral extension, so the format can only be found from the
        // bytes.
        const PictureInfo info = inspectPicture(c.bytes, "picture.bin");
        EXPECT_EQ(info.extension, c.extension);
        EXPECT_EQ(info.contentType, contentTypes.at(c.extension));
        EXPECT_EQ(info.widthPixels, c.widthPixels);
        EXPECT_EQ(info.heightPixels, c.heightPixels);
        EXPECT_EQ(info.widthEmu, c.widthEmu);
        EXPECT_EQ(info.heightEmu, c.heightEmu);
    }
}

TEST(PictureTest, ResolutionsAtTheExtremesGiveAUsableSize) {
    // 1 pixel at 4294967295 pixels per metre is far below one EMU: it keeps one.
    const PictureInfo tiny = inspectPicture(png(1, 1, Phys{0xFFFFFFFF, 0xFFFFFFFF, 1}), "dot.png");
    // The resolution is about 109 million dpi, so one pixel comes to less than a hundredth of an
    // EMU and would round to 0. The huge PNG below uses 20 pixels per metre because that rounds up
    // to 1 dpi; 19 would fall back to 96.
    EXPECT_EQ(tiny.widthEmu, 1);
    EXPECT_EQ(tiny.heightEmu, 1);
    // The widest PNG at 1 dpi: 2147483647 inches, far past any drawing.
    EXPECT_THROW(inspectPicture(png(0x7FFFFFFF, 1, Phys{20, 20, 1}), "huge.png"), Failure);
    // A TIFF stating 1/4294967295 dpi.
    EXPECT_THROW(inspectPicture(tiff(false, 2, 2, 2, {1, 0xFFFFFFFF}, {1, 0xFFFFFFFF}), "thin.tif"),
                 Failure);
}

// ---- The EXIF orientation.

// A 2 x 2 TIFF of one 4-byte strip, with an Orientation tag of the type given.
std::string orientedTiff(bool big, std::uint32_t orientation, std::uint32_t type = shortType) {
    std::vector<Entry> entries = {{256, shortType, 2}, {257, shortType, 2}, {273, longType, 0},
                                  {274, type, orientation}, {279, longType, 4}};
    // Measured first and filled in afterwards, as in tiff(): five entries give a strip offset of
    // 90. The orientation entry comes after tag 273, so index 2 is still the strip offset.
    entries[2].value = static_cast<std::uint32_t>(tiffStructure(big, entries).size());
    return tiffStructure(big, entries) + std::string(4, '\0');
}

TEST(PictureTest, ReadsTheExifOrientationOfJpegAndTiff) {
    struct Case {
        const char* name;
        std::string bytes;
        // An expected 1 also stands for no usable orientation: a missing tag, a value outside 1 to
        // 8, or an EXIF block that cannot be read.
        std::uint32_t orientation;
    };
    const std::string size = frame(120, 60);
    const std::vector<Case> cases = {
        {"JPEG without EXIF", jpeg(jfif(1, 72, 72) + size), 1},
        {"EXIF little-endian, 6", jpeg(exif(false, 2, {72, 1}, 6) + size), 6},
        {"EXIF big-endian, 8", jpeg(exif(true, 2, {72, 1}, 8) + size), 8},
        {"EXIF after JFIF, 3", jpeg(jfif(1, 72, 72) + exif(true, 2, {72, 1}, 3) + size), 3},
        {"EXIF after an XMP block, 5",
         jpeg(segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 42)) +
              exif(false, 2, {72, 1}, 5) + size),
         5},
        {"EXIF orientation 0: none", jpeg(exif(false, 2, {72, 1}, 0) + size), 1},
        {"EXIF orientation 9: none", jpeg(exif(false, 2, {72, 1}, 9) + size), 1},
        {"a damaged EXIF block: none",
         jpeg(segment(0xE1, std::string("Exif\0\0MM\0*\xFF\xFF\xFF\x00", 14)) + size), 1},
        {"TIFF little-endian, 7", orientedTiff(false, 7), 7},
        {"TIFF big-endian, 2", orientedTiff(true, 2), 2},
        {"TIFF with the orientation as a LONG, 4", orientedTiff(true, 4, longType), 4},
        {"TIFF without the tag", tiff(false, 120, 60, 2, {72, 1}, {72, 1}), 1},
        {"PNG", png(120, 60), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureInfo info = inspectPicture(c.bytes, "photo.bin");
        EXPECT_EQ(info.orientation, c.orientation);
    }
}

// ---- Refusals.

std::string messageOf(const std::string& bytes, const std::string& displayName) {
    // Only a Failure is turned into text; any other exception leaves this function and fails the
    // test.
    try {
        inspectPicture(bytes, displayName);
    } catch (const Failure& failure) {
        return failure.what();
    }
    // ADD_FAILURE records the failure without returning, which a function with a result needs,
    // since the fatal assertions work only in void functions. The empty string returned then fails
    // the caller's searches as well.
    ADD_FAILURE() << "accepted";
    return {};
}

TEST(PictureTest, RefusesWhatCannotBePlacedNamingTheFile) {
    struct Refusal {
        const char* name;
        std::string bytes;
        const char* saying;
    };
    const std::string sos = startOfScan;
    // The cuts follow from the builders' sizes. A GIF cut to 9 bytes keeps three of the seven
    // bytes of its screen descriptor. The packed byte 0x81 announces a colour table of four
    // entries, 12 bytes, and only 11 follow. A 3 x 2 BMP without its last three bytes still has
    // every pixel and lacks only the final row's padding.
    const std::vector<Refusal> refusals = {
        {"empty file", "", "is an empty file"},
        {"text", "Dear customer,\nthis is not a picture.\n", "not in a picture format"},
        {"WebP", std::string("RIFF\x24\x00\x00\x00WEBPVP8 ", 16), "is a WebP picture"},
        {"PNG cut inside IHDR", png(120, 60).substr(0, 20), "damaged PNG"},
        {"PNG cut inside its image data", png(120, 60).substr(0, 40), "damaged PNG"},
        {"PNG without image data", pngHeader(120, 60) + pngChunk("IEND", ""), "no image data"},
        {"PNG of zero width", png(0, 60), "0 x 60 pixels"},
        {"JPEG with no frame header", "\xFF\xD8" + jfif(1, 72, 72) + sos + "\xFF\xD9",
         "no frame header"},
        {"JPEG cut inside a segment", jpeg(jfif(1, 72, 72) + frame(120, 60)).substr(0, 12),
         "damaged JPEG"},
        {"JPEG cut inside its image data", jpeg(frame(120, 60)).substr(0, 33),
         "end-of-image marker"},
        {"JPEG of height 0", jpeg(frame(120, 0)), "120 x 0 pixels"},
        {"JPEG with garbage between segments", "\xFF\xD8" + jfif(1, 72, 72) + "garbage",
         "no segment marker"},
        {"GIF cut inside its screen descriptor", gif(120, 60).substr(0, 9), "damaged GIF"},
        {"GIF cut inside its first image's data", withoutLast(gif(120, 60), 3), "inside its image data"},
        {"GIF cut inside its colour table",
         "GIF89a" + le16(1) + le16(1) + std::string("\x81\x00\x00", 3) + std::string(11, '\0'),
         "before its first image"},
        {"GIF cut inside an extension", gif(120, 60).substr(0, 13) + "\x21\xF9\x04\x01", "inside an extension"},
        {"GIF ending before any image", gif(120, 60).substr(0, 13) + ";", "holds no image"},
        {"BMP cut inside its header", bmp(120, 60, 2835).substr(0, 30), "damaged BMP"},
        {"BMP cut inside its pixel data", withoutLast(bmp(120, 60, 2835), 1), "end of its pixel data"},
        // 3 pixels of 3 bytes take 12 bytes a row with the padding.
        {"BMP whose last row lacks its padding", withoutLast(bmp(3, 2, 2835), 3), "end of its pixel data"},
        {"BMP shorter than its stated image size", bmp(3, 2, 2835, 25), "end of its pixel data"},
        {"BMP whose height is -2^31", withHeightField(bmp(1, 1, 2835, 4), 0x80000000u),
         "damaged BMP file (its height is -2147483648)"},
        {"BMP core header cut inside its pixel data", withoutLast(bmpCore(120, 60), 1),
         "end of its pixel data"},
        {"TIFF whose directory lies past the end", std::string("II*\0\xFF\0\0\0", 8),
         "damaged TIFF"},
        {"TIFF with no width", tiffStructure(false, {{257, shortType, 60}}), "no image width"},
        {"TIFF stating no image data", tiffStructure(false, {{256, shortType, 2}, {257, shortType, 2}}),
         "no image data"},
        {"TIFF short by one byte of its strip", withoutLast(tiff(false, 120, 60, 2, {72, 1}, {72, 1}), 1),
         "end of its image data"},
        {"TIFF short by one byte of its second tile", withoutLast(tiledTiff(false, 256), 1),
         "end of its image data"},
        {"TIFF whose tile byte counts are cut off", tiledTiff(true, 0).substr(0, tiledTiff(true, 0).size() - 4),
         "byte counts"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        const std::string message = messageOf(refusal.bytes, "Signature.img");
        // Both searches run for each case, so a refusal with the right reason still fails if it
        // does not name the picture.
        EXPECT_NE(message.find("picture 'Signature.img'"), std::string::npos) << message;
        EXPECT_NE(message.find(refusal.saying), std::string::npos) << message;
    }
}

TEST(PictureTest, RefusalsSayWhatTheUserCanDo) {
    // The whole text is compared here, so a change of wording has to be made in this test too.
    // Four bytes of a GIF signature are not enough to count as a damaged GIF.
    EXPECT_EQ(messageOf("GIF8", "logo.txt"),
              "picture 'logo.txt' is not in a picture format that can be placed; the formats "
              "accepted are PNG, JPEG, GIF, BMP or TIFF: save it in one of them or choose "
              "another picture");
    EXPECT_EQ(messageOf(png(120, 60).substr(0, 20), "logo.png"),
              "picture 'logo.png' is a truncated or damaged PNG file (its IHDR header is missing "
              "or cut short); save the picture again or choose another one");
}

} // namespace
} // namespace paperloom::ooxml
