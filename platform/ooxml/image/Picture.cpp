#include "platform/ooxml/image/Picture.h"

#include "platform/util/Failure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

// Each format's reader takes what it needs from the file's header: the pixel
// size and, where the format has one, the resolution the picture states.
// Every read is bounds-checked; nothing follows an offset more than once.

namespace paperloom::ooxml {

namespace {

constexpr std::int64_t emuPerInch = 914400;
constexpr std::int64_t emuPerCentimetre = 360000;
constexpr std::int64_t defaultDotsPerInch = 96;
// The largest extent a drawing may have (ST_PositiveCoordinate).
constexpr long double largestExtentEmu = 27273042316900.0L;

constexpr std::string_view acceptedFormats = "PNG, JPEG, GIF, BMP or TIFF";

// Reads integers of either byte order from a byte range. A read that does not
// fit returns 0 and marks the reader, so a format's reader can check once,
// after reading a header, whether the file held all of it.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes, bool bigEndian = true)
        : bytes_(bytes), bigEndian_(bigEndian) {}

    void setBigEndian(bool bigEndian) { bigEndian_ = bigEndian; }
    [[nodiscard]] std::size_t size() const { return bytes_.size(); }
    [[nodiscard]] bool ranPastEnd() const { return ranPastEnd_; }

    [[nodiscard]] bool has(std::size_t offset, std::size_t count) const {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }

    std::uint32_t u8(std::size_t offset) { return unsignedAt(offset, 1); }
    std::uint32_t u16(std::size_t offset) { return unsignedAt(offset, 2); }
    std::uint32_t u32(std::size_t offset) { return unsignedAt(offset, 4); }

    std::string_view slice(std::size_t offset, std::size_t count) {
        if (!has(offset, count)) {
            ranPastEnd_ = true;
            return {};
        }
        return bytes_.substr(offset, count);
    }

private:
    std::uint32_t unsignedAt(std::size_t offset, std::size_t width) {
        if (!has(offset, width)) {
            ranPastEnd_ = true;
            return 0;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const std::size_t index = bigEndian_ ? offset + i : offset + width - 1 - i;
            value = (value << 8) | static_cast<unsigned char>(bytes_[index]);
        }
        return value;
    }

    std::string_view bytes_;
    bool bigEndian_;
    bool ranPastEnd_ = false;
};

// Pixels per unit length as a fraction; unstated when either part is zero.
struct Resolution {
    std::uint64_t pixels = 0;
    std::uint64_t perUnits = 1;
    std::int64_t emuPerUnit = emuPerInch;

    [[nodiscard]] bool stated() const { return pixels != 0 && perUnits != 0; }
};

// Pixels per metre (PNG, BMP) carry a resolution chosen in dots per inch, which
// they cannot hold exactly (72 dpi is 2834.6 per metre). Like Word, take the
// nearest whole number of dots per inch; below one half it is unstated.
Resolution fromPixelsPerMetre(std::uint32_t perMetre) {
    return {(std::uint64_t{perMetre} * 254 + 5000) / 10000, 1, emuPerInch};
}

// What a format's reader found.
struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Resolution x;
    Resolution y;
    std::uint32_t orientation = 1;
};

struct Format {
    std::string_view name;  // as the user knows it, for messages
    std::string_view extension;
    std::string_view contentType;
};

constexpr Format png{"PNG", "png", "image/png"};
constexpr Format jpeg{"JPEG", "jpeg", "image/jpeg"};
constexpr Format gif{"GIF", "gif", "image/gif"};
constexpr Format bmp{"BMP", "bmp", "image/bmp"};
constexpr Format tiff{"TIFF", "tiff", "image/tiff"};

std::string quoted(std::string_view displayName) { return "picture " + inQuotes(displayName); }

[[noreturn]] void refuseDamaged(std::string_view displayName, const Format& format,
                                std::string_view problem) {
    throw Failure(quoted(displayName) + " is a truncated or damaged " + std::string(format.name) +
                  " file (" + std::string(problem) +
                  "); save the picture again or choose another one");
}

bool startsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

// The bytes at offset, as many of count as there are.
std::string_view bytesAt(std::string_view bytes, std::size_t offset, std::size_t count) {
    return offset <= bytes.size() ? bytes.substr(offset, count) : std::string_view();
}

// ---- PNG: the IHDR chunk gives the size, pHYs the resolution. The chunks are
// walked to IEND, which finds a file cut short anywhere.

// A chunk type for a message: four ASCII letters, or a damaged one.
std::string chunkName(std::string_view type) {
    const bool letters = type.size() == 4 && std::all_of(type.begin(), type.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
    return letters ? std::string(type) : std::string("last");
}

Header readPng(std::string_view bytes, std::string_view displayName) {
    ByteReader reader(bytes);
    constexpr std::size_t signatureSize = 8;
    if (reader.u32(signatureSize) != 13 || reader.slice(signatureSize + 4, 4) != "IHDR" ||
        !reader.has(signatureSize + 8, 13 + 4)) {
        refuseDamaged(displayName, png, "its IHDR header is missing or cut short");
    }
    Header header;
    header.width = reader.u32(signatureSize + 8);
    header.height = reader.u32(signatureSize + 12);

    bool imageData = false;
    std::size_t offset = signatureSize;
    for (;;) {
        if (!reader.has(offset, 8)) refuseDamaged(displayName, png, "it ends before its IEND chunk");
        const std::size_t length = reader.u32(offset);
        const std::string_view type = reader.slice(offset + 4, 4);
        if (!reader.has(offset + 8, length) || !reader.has(offset + 8 + length, 4)) {
            refuseDamaged(displayName, png, "it ends inside its " + chunkName(type) + " chunk");
        }
        const std::size_t data = offset + 8;
        if (type == "IEND") break;
        if (type == "IDAT") imageData = true;
        if (type == "pHYs" && length >= 9 && reader.u8(data + 8) == 1) {
            header.x = fromPixelsPerMetre(reader.u32(data));
            header.y = fromPixelsPerMetre(reader.u32(data + 4));
        }
        offset = data + length + 4;
    }
    if (!imageData) refuseDamaged(displayName, png, "it holds no image data");
    return header;
}

// ---- TIFF: the first image file directory gives the size and resolution. The
// same structure carries a JPEG's EXIF resolution.

// A directory entry's values, left where they stand in the file.
struct TiffValues {
    std::uint32_t type = 0;
    std::uint32_t count = 0;
    std::size_t entry = 0;  // the directory entry
};

struct TiffFields {
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    Resolution x;
    Resolution y;
    // Where the image data lies: strips or tiles, each an offset and a byte count.
    std::optional<TiffValues> dataOffsets;
    std::optional<TiffValues> dataByteCounts;
    std::uint32_t orientation = 1;
    bool bigEndian = false;
    bool intact = false;  // the header and the whole first directory were readable
};

// The Orientation tag's value: 1 to 8, the EXIF orientations. Any other is
// none that a camera writes, and like every viewer the picture is then shown
// as it is stored.
std::uint32_t orientationFrom(std::optional<std::uint32_t> value) {
    return value && *value >= 1 && *value <= 8 ? *value : 1;
}

// Reads only the first directory: later ones are other pages or thumbnails,
// and their offsets may point anywhere, including back at themselves.
TiffFields readFirstDirectory(std::string_view bytes) {
    ByteReader reader(bytes);
    TiffFields fields;
    if (startsWith(bytes, "II")) {
        reader.setBigEndian(false);
    } else if (!startsWith(bytes, "MM")) {
        return fields;
    }
    fields.bigEndian = startsWith(bytes, "MM");
    if (reader.u16(2) != 42) return fields;
    const std::size_t directory = reader.u32(4);
    const std::size_t entryCount = reader.u16(directory);
    if (reader.ranPastEnd() || !reader.has(directory + 2, entryCount * 12)) return fields;

    constexpr std::uint32_t typeShort = 3;
    constexpr std::uint32_t typeLong = 4;
    constexpr std::uint32_t typeRational = 5;
    std::uint32_t unit = 2;  // inches, when the directory says nothing
    // A plain struct rather than an optional pair: g++ 12 at -O2 wrongly warns
    // that the optional's pair may be read uninitialised.
    struct Ratio {
        bool present = false;
        std::uint32_t numerator = 0;
        std::uint32_t denominator = 0;
    };
    Ratio xRatio;
    Ratio yRatio;
    for (std::size_t i = 0; i < entryCount; ++i) {
        const std::size_t entry = directory + 2 + i * 12;
        const std::uint32_t tag = reader.u16(entry);
        const std::uint32_t type = reader.u16(entry + 2);
        const std::uint32_t count = reader.u32(entry + 4);
        if (count == 0) continue;  // no values
        const auto integer = [&]() -> std::optional<std::uint32_t> {
            if (type == typeShort) return reader.u16(entry + 8);
            if (type == typeLong) return reader.u32(entry + 8);
            return std::nullopt;
        };
        const auto ratio = [&]() -> Ratio {
            if (type != typeRational) return {};
            const std::size_t value = reader.u32(entry + 8);
            return {true, reader.u32(value), reader.u32(value + 4)};
        };
        switch (tag) {
        case 256: fields.width = integer(); break;
        case 257: fields.height = integer(); break;
        case 282: xRatio = ratio(); break;
        case 283: yRatio = ratio(); break;
        case 296: unit = integer().value_or(2); break;
        case 274: fields.orientation = orientationFrom(integer()); break;
        case 273:  // StripOffsets
        case 324:  // TileOffsets
            fields.dataOffsets = TiffValues{type, count, entry};
            break;
        case 279:  // StripByteCounts
        case 325:  // TileByteCounts
            fields.dataByteCounts = TiffValues{type, count, entry};
            break;
        default: break;
        }
    }
    // Unit 1 means the ratios give an aspect only, no physical size.
    const std::int64_t emuPerUnit =
        unit == 2 ? emuPerInch : unit == 3 ? emuPerCentimetre : std::int64_t{0};
    if (emuPerUnit != 0) {
        if (xRatio.present) fields.x = {xRatio.numerator, xRatio.denominator, emuPerUnit};
        if (yRatio.present) fields.y = {yRatio.numerator, yRatio.denominator, emuPerUnit};
    }
    fields.intact = !reader.ranPastEnd();
    return fields;
}

// Every strip or tile the first directory states lies inside the file: its
// offset plus its byte count (or, where no byte counts are stated, its offset).
void checkTiffData(std::string_view bytes, const TiffFields& fields, std::string_view displayName) {
    constexpr std::uint32_t typeShort = 3;
    constexpr std::uint32_t typeLong = 4;
    ByteReader reader(bytes, fields.bigEndian);
    // The values of an entry: in the entry itself when they fit in 4 bytes,
    // else at the offset it holds; nothing for values not all in the file.
    const auto valuesAt = [&](const TiffValues& values) -> std::optional<std::size_t> {
        if (values.type != typeShort && values.type != typeLong) return std::nullopt;
        const std::uint64_t size = std::uint64_t{values.count} * (values.type == typeShort ? 2 : 4);
        const std::size_t at = size <= 4 ? values.entry + 8 : reader.u32(values.entry + 8);
        if (size > reader.size() || !reader.has(at, static_cast<std::size_t>(size))) return std::nullopt;
        return at;
    };
    const auto value = [&](const TiffValues& values, std::size_t at, std::size_t i) -> std::uint64_t {
        return values.type == typeShort ? reader.u16(at + 2 * i) : reader.u32(at + 4 * i);
    };
    if (!fields.dataOffsets) refuseDamaged(displayName, tiff, "it states no image data");
    const std::optional<std::size_t> offsets = valuesAt(*fields.dataOffsets);
    if (!offsets) refuseDamaged(displayName, tiff, "its image data offsets are missing or cut short");
    std::optional<std::size_t> byteCounts;
    if (fields.dataByteCounts) {
        byteCounts = valuesAt(*fields.dataByteCounts);
        if (!byteCounts || fields.dataByteCounts->count != fields.dataOffsets->count)
            refuseDamaged(displayName, tiff, "its image data byte counts are missing, cut short or too few");
    }
    for (std::size_t i = 0; i < fields.dataOffsets->count; ++i) {
        const std::uint64_t offset = value(*fields.dataOffsets, *offsets, i);
        const std::uint64_t count = byteCounts ? value(*fields.dataByteCounts, *byteCounts, i) : 1;
        if (offset + count > bytes.size())
            refuseDamaged(displayName, tiff, "it ends before the end of its image data");
    }
}

Header readTiff(std::string_view bytes, std::string_view displayName) {
    const TiffFields fields = readFirstDirectory(bytes);
    if (!fields.intact) {
        refuseDamaged(displayName, tiff, "its first image directory is missing or cut short");
    }
    if (!fields.width || !fields.height) {
        refuseDamaged(displayName, tiff, "it states no image width and length");
    }
    checkTiffData(bytes, fields, displayName);
    return {*fields.width, *fields.height, fields.x, fields.y, fields.orientation};
}

// ---- JPEG: the segments before the first scan hold the frame header (SOFn)
// with the pixel size, and the JFIF (APP0) or EXIF (APP1) resolution; the
// JFIF one wins when both state a resolution. The EXIF block also holds the
// orientation.

bool isFrameHeader(std::uint32_t marker) {
    // SOF0..SOF15 but for DHT (C4), JPG (C8) and DAC (CC), which share the range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool standsAlone(std::uint32_t marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);  // TEM, RSTn, SOI
}

Header readJpeg(std::string_view bytes, std::string_view displayName) {
    ByteReader reader(bytes);
    std::optional<Header> frame;
    Header jfif;
    Header exif;
    std::size_t offset = 2;  // past SOI
    while (!frame) {
        if (!reader.has(offset, 2)) {
            refuseDamaged(displayName, jpeg, "it ends before its frame header");
        }
        if (reader.u8(offset) != 0xFF) {
            refuseDamaged(displayName, jpeg,
                          "no segment marker at byte " + std::to_string(offset));
        }
        while (reader.has(offset, 1) && reader.u8(offset) == 0xFF) ++offset;  // fill bytes
        if (!reader.has(offset, 1)) {
            refuseDamaged(displayName, jpeg, "it ends before its frame header");
        }
        const std::uint32_t marker = reader.u8(offset++);
        if (standsAlone(marker)) continue;
        if (marker == 0xD9 || marker == 0xDA || marker == 0x00) {
            refuseDamaged(displayName, jpeg, "it has no frame header before its image data");
        }
        const std::size_t length = reader.u16(offset);
        if (length < 2 || !reader.has(offset, length)) {
            refuseDamaged(displayName, jpeg, "a segment is cut short");
        }
        const std::string_view segment = reader.slice(offset + 2, length - 2);
        ByteReader fields(segment);
        if (isFrameHeader(marker)) {
            if (segment.size() < 6) refuseDamaged(displayName, jpeg, "its frame header is cut short");
            frame = Header{fields.u16(3), fields.u16(1), {}, {}};
        } else if (marker == 0xE0 && startsWith(segment, std::string_view("JFIF\0", 5)) &&
                   segment.size() >= 12) {
            const std::uint32_t units = fields.u8(7);
            const std::int64_t emuPerUnit = units == 1   ? emuPerInch
                                            : units == 2 ? emuPerCentimetre
                                                         : std::int64_t{0};
            if (emuPerUnit != 0) {
                jfif.x = {fields.u16(8), 1, emuPerUnit};
                jfif.y = {fields.u16(10), 1, emuPerUnit};
            }
        } else if (marker == 0xE1 && startsWith(segment, std::string_view("Exif\0\0", 6))) {
            const TiffFields tags = readFirstDirectory(segment.substr(6));
            if (tags.intact) {  // a damaged EXIF block costs only its resolution and orientation
                exif.x = tags.x;
                exif.y = tags.y;
                exif.orientation = tags.orientation;
            }
        }
        offset += length;
    }
    // The image data runs to the end-of-image marker, which no byte of the
    // entropy-coded data can imitate (an 0xFF there is followed by 0x00 or a
    // restart marker): without it the file has been cut short.
    if (bytes.find("\xFF\xD9", offset) == std::string_view::npos) {
        refuseDamaged(displayName, jpeg, "it ends before its end-of-image marker");
    }
    const bool jfifStated = jfif.x.stated() || jfif.y.stated();
    frame->x = jfifStated ? jfif.x : exif.x;
    frame->y = jfifStated ? jfif.y : exif.y;
    frame->orientation = exif.orientation;
    return *frame;
}

// ---- GIF: the logical screen size; GIF states no resolution. The blocks are
// walked to the first image's data, whose sub-blocks must all be there.

// The offset past the sub-blocks starting at offset, ended by an empty one;
// nothing when the file ends first.
std::optional<std::size_t> pastSubBlocks(ByteReader& reader, std::size_t offset) {
    for (;;) {
        if (!reader.has(offset, 1)) return std::nullopt;
        const std::size_t length = reader.u8(offset);
        if (!reader.has(offset + 1, length)) return std::nullopt;
        offset += 1 + length;
        if (length == 0) return offset;
    }
}

// The size of the colour table that the packed field's top bit announces.
std::size_t colourTableSize(std::uint32_t packed) {
    return (packed & 0x80) != 0 ? std::size_t{3} << ((packed & 0x07) + 1) : 0;
}

Header readGif(std::string_view bytes, std::string_view displayName) {
    ByteReader reader(bytes, false);
    if (!reader.has(0, 13)) refuseDamaged(displayName, gif, "its screen descriptor is cut short");
    std::size_t offset = 13 + colourTableSize(reader.u8(10));
    for (;;) {
        if (!reader.has(offset, 1)) refuseDamaged(displayName, gif, "it ends before its first image");
        const std::uint32_t introducer = reader.u8(offset);
        if (introducer == 0x21) {  // an extension: its label, then sub-blocks
            const std::optional<std::size_t> next = pastSubBlocks(reader, offset + 2);
            if (!next) refuseDamaged(displayName, gif, "it ends inside an extension block");
            offset = *next;
        } else if (introducer == 0x2C) {  // the image descriptor, its colour table, the code size, the data
            if (!reader.has(offset, 10)) refuseDamaged(displayName, gif, "its image descriptor is cut short");
            const std::size_t data = offset + 10 + colourTableSize(reader.u8(offset + 9)) + 1;
            if (!pastSubBlocks(reader, data)) refuseDamaged(displayName, gif, "it ends inside its image data");
            break;
        } else if (introducer == 0x3B) {
            refuseDamaged(displayName, gif, "it holds no image");
        } else {
            refuseDamaged(displayName, gif, "an unknown block at byte " + std::to_string(offset));
        }
    }
    return {reader.u16(6), reader.u16(8), {}, {}};
}

// ---- BMP: the info header after the 14-byte file header; the old 12-byte
// core header has 16-bit sizes and no resolution. The pixel data starts at
// the file header's offset and must lie inside the file.

// The bytes of uncompressed pixel rows: each padded to four bytes. Nothing
// when it does not fit in 64 bits, which no file holds anyway.
std::optional<std::uint64_t> uncompressedSize(std::uint64_t width, std::uint64_t height, std::uint64_t bitsPerPixel) {
    const std::uint64_t row = (width * bitsPerPixel + 31) / 32 * 4;  // width < 2^31, bits < 2^16
    if (height != 0 && row > std::numeric_limits<std::uint64_t>::max() / height) return std::nullopt;
    return row * height;
}

Header readBmp(std::string_view bytes, std::string_view displayName) {
    ByteReader reader(bytes, false);
    constexpr std::size_t info = 14;
    const std::uint32_t dataOffset = reader.u32(10);
    const std::uint32_t infoSize = reader.u32(info);
    if (reader.ranPastEnd() || infoSize < 12 || !reader.has(info, std::min<std::size_t>(infoSize, 40))) {
        refuseDamaged(displayName, bmp, "its bitmap header is missing or cut short");
    }
    const auto checkData = [&](std::optional<std::uint64_t> size) {
        if (!size || !reader.has(dataOffset, static_cast<std::size_t>(std::min<std::uint64_t>(*size, bytes.size() + 1))))
            refuseDamaged(displayName, bmp, "it ends before the end of its pixel data");
    };
    if (infoSize < 16) {
        Header header{reader.u16(info + 4), reader.u16(info + 6), {}, {}};
        checkData(uncompressedSize(header.width, header.height, reader.u16(info + 10)));
        return header;
    }

    const auto asSigned = [](std::uint32_t value) {
        return value <= 0x7FFFFFFFu ? std::int64_t{value} : std::int64_t{value} - 0x100000000;
    };
    const std::int64_t width = asSigned(reader.u32(info + 4));
    const std::int64_t height = asSigned(reader.u32(info + 8));  // negative: rows run top-down
    if (width < 0) refuseDamaged(displayName, bmp, "its width is negative");
    // Top-down rows go down to -(2^31 - 1); -2^31 has no positive height.
    if (height == -0x80000000LL) refuseDamaged(displayName, bmp, "its height is -2147483648");
    Header header{static_cast<std::uint32_t>(width),
                  static_cast<std::uint32_t>(height < 0 ? -height : height), {}, {}};
    const std::uint32_t bitsPerPixel = reader.u16(info + 14);
    // Uncompressed rows (plain or with bit masks) have a size to work out
    // where the header states none; compressed data has none but its own.
    const std::uint32_t compression = infoSize >= 20 ? reader.u32(info + 16) : 0;
    const std::uint32_t statedSize = infoSize >= 24 ? reader.u32(info + 20) : 0;
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (statedSize != 0) checkData(statedSize);
    else if (uncompressed) checkData(uncompressedSize(header.width, header.height, bitsPerPixel));
    else checkData(1);
    if (infoSize >= 40) {
        // Negative resolutions are nonsense; they count as unstated.
        const std::uint32_t xPerMetre = reader.u32(info + 24);
        const std::uint32_t yPerMetre = reader.u32(info + 28);
        if (xPerMetre <= 0x7FFFFFFFu) header.x = fromPixelsPerMetre(xPerMetre);
        if (yPerMetre <= 0x7FFFFFFFu) header.y = fromPixelsPerMetre(yPerMetre);
    }
    return header;
}

// ---- Recognition by content.

struct Reader {
    std::string_view signature;
    const Format* format;
    Header (*read)(std::string_view bytes, std::string_view displayName);
};

const std::array<Reader, 7> readers{{
    {"\x89PNG\r\n\x1a\n", &png, readPng},
    {"\xFF\xD8\xFF", &jpeg, readJpeg},
    {"GIF87a", &gif, readGif},
    {"GIF89a", &gif, readGif},
    {"BM", &bmp, readBmp},
    {std::string_view("II*\0", 4), &tiff, readTiff},
    {std::string_view("MM\0*", 4), &tiff, readTiff},
}};

// Formats users meet that cannot be placed, named in the refusal so the user
// knows what they have. Like the signatures above, each is told by the
// file's first pictureSignatureSize bytes.
std::string_view knownOtherFormat(std::string_view bytes) {
    if (startsWith(bytes, "RIFF") && bytesAt(bytes, 8, 4) == "WEBP") return "a WebP picture";
    const std::string_view brand = bytesAt(bytes, 4, 8);
    if (brand == "ftypheic" || brand == "ftypheix" || brand == "ftypmif1") return "a HEIC picture";
    if (brand == "ftypavif") return "an AVIF picture";
    if (startsWith(bytes, "%PDF")) return "a PDF document";
    if (startsWith(bytes, "<svg") || startsWith(bytes, "<?xml")) return "an XML or SVG file";
    if (startsWith(bytes, std::string_view("II+\0", 4)) ||
        startsWith(bytes, std::string_view("MM\0+", 4))) {
        return "a BigTIFF picture";
    }
    return {};
}

// Pixels over the picture's resolution, in EMU rounded to the nearest whole
// one; at least 1, and never beyond what a drawing can hold.
std::int64_t naturalEmu(std::uint32_t pixels, Resolution resolution, std::string_view displayName) {
    const long double emu = static_cast<long double>(pixels) *
                            static_cast<long double>(resolution.emuPerUnit) *
                            static_cast<long double>(resolution.perUnits) /
                            static_cast<long double>(resolution.pixels);
    if (emu > largestExtentEmu) {
        throw Failure(quoted(displayName) +
                      " states so low a resolution that at its natural size it would not fit "
                      "in a document; save it with a usual resolution or choose another picture");
    }
    return std::max<std::int64_t>(1, std::llround(emu));
}

// The reader of the format the file's first bytes show; refuses an empty
// file and one of no accepted format.
const Reader& recognised(std::string_view bytes, std::string_view displayName) {
    if (bytes.empty()) {
        throw Failure(quoted(displayName) + " is an empty file; choose a " +
                      std::string(acceptedFormats) + " picture");
    }
    const auto reader = std::find_if(readers.begin(), readers.end(), [&](const Reader& candidate) {
        return startsWith(bytes, candidate.signature);
    });
    if (reader == readers.end()) {
        const std::string_view other = knownOtherFormat(bytes);
        throw Failure(quoted(displayName) + " is " +
                      (other.empty() ? std::string("not in a picture format that can be placed")
                                     : std::string(other) + ", which cannot be placed") +
                      "; the formats accepted are " + std::string(acceptedFormats) +
                      ": save it in one of them or choose another picture");
    }
    return *reader;
}

} // namespace

std::string_view pictureFormat(std::string_view start, std::string_view displayName) {
    return recognised(start.substr(0, pictureSignatureSize), displayName).format->extension;
}

PictureInfo inspectPicture(std::string_view bytes, std::string_view displayName) {
    const Reader* reader = &recognised(bytes, displayName);
    Header header = reader->read(bytes, displayName);
    const Format& format = *reader->format;
    if (header.width == 0 || header.height == 0) {
        throw Failure(quoted(displayName) + " is a " + std::string(format.name) + " picture of " +
                      std::to_string(header.width) + " x " + std::to_string(header.height) +
                      " pixels, which has nothing to show; choose another picture");
    }

    // One stated axis serves for both; a picture that states none is at 96 dpi.
    if (!header.x.stated()) header.x = header.y;
    if (!header.y.stated()) header.y = header.x;
    if (!header.x.stated()) header.x = header.y = {defaultDotsPerInch, 1, emuPerInch};

    PictureInfo info;
    info.extension = format.extension;
    info.contentType = format.contentType;
    info.widthPixels = header.width;
    info.heightPixels = header.height;
    info.widthEmu = naturalEmu(header.width, header.x, displayName);
    info.heightEmu = naturalEmu(header.height, header.y, displayName);
    info.orientation = header.orientation;
    return info;
}

bool turnsSideways(std::uint32_t orientation) { return orientation >= 5 && orientation <= 8; }

} // namespace paperloom::ooxml
