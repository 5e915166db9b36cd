/*
 * Builds the parts of a minimal word-processing package as strings in memory, along with small
 * pictures to place in it. A test wraps its body markup with documentXml, passes the result to
 * docxParts, and gets a part list to which content types and further parts can be added. The
 * functions paste their arguments into the XML unescaped and unchecked, so a test can also produce
 * deliberately unusual packages. The part name word/document.xml appears in the content types, the
 * package relationships and the part list, and must stay the same in all three.
 */
#pragma once

// Small .docx packages for the document component's tests, built from
// readable XML with the test package builder.

#include "tests/support/PackageBuilder.h"

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace paperloom::test {

inline const std::string wordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline const std::string strictWordNs = "http://purl.oclc.org/ooxml/wordprocessingml/main";
inline const std::string documentType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
inline const std::string templateType = "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";

// The body may use the w prefix, which is bound to ns here; passing strictWordNs gives the same
// markup in the strict namespace.
inline std::string documentXml(const std::string& body, const std::string& ns = wordNs) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
           "<w:document xmlns:w=\"" + ns + "\"><w:body>" + body + "</w:body></w:document>";
}

// The extra text goes in as raw elements between the defaults and the main part's override, for
// example a Default for png when a picture part is added.
inline std::string contentTypesXml(const std::string& mainType = documentType, const std::string& extra = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" + extra +
           "<Override PartName=\"/word/document.xml\" ContentType=\"" + mainType + "\"/></Types>";
}

inline const std::string packageRelsXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

// [Content_Types].xml, _rels/.rels and word/document.xml, then extra parts.
inline std::vector<Part> docxParts(const std::string& mainXml, const std::string& contentTypes = contentTypesXml(),
                                   const std::vector<Part>& extra = {}) {
    std::vector<Part> parts{{"[Content_Types].xml", contentTypes}, {"_rels/.rels", packageRelsXml},
                            {"word/document.xml", mainXml}};
    // Extra parts follow the three fixed ones in the given order; a repeated name is kept as a
    // second entry, not merged.
    parts.insert(parts.end(), extra.begin(), extra.end());
    return parts;
}

// A complete, valid PNG of width x height grey pixels, 8 bits each, or 1 bit
// each when bitDepth is 1; with a pHYs chunk stating pixelsPerMetre when it
// is not 0, else with no stated resolution (so 96 dpi: 9525 EMU per pixel).
inline std::string tinyPng(std::uint32_t width, std::uint32_t height, std::uint32_t pixelsPerMetre = 0,
                           std::uint8_t bitDepth = 8) {
    // PNG stores its integers with the high byte first: 300 becomes 00 00 01 2C.
    auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16 & 0xFF), static_cast<char>(v >> 8 & 0xFF),
                           static_cast<char>(v & 0xFF)};
    };
    // The length field counts the data alone, while the checksum covers the type and the data,
    // hence the joined string.
    auto chunk = [&](const std::string& type, const std::string& data) {
        std::string typed = type + data;
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
        return be32(static_cast<std::uint32_t>(data.size())) + typed + be32(static_cast<std::uint32_t>(crc));
    };
    // One-bit pixels are packed eight to a byte and rounded up: a width of 10 takes 2 bytes,
    // against 10 bytes at 8 bits.
    const std::size_t rowBytes = bitDepth == 1 ? (width + 7) / 8 : width;
    std::string raw;
    raw.reserve((rowBytes + 1) * height);
    // Each row starts with a filter byte, 0 for unfiltered, which accounts for the + 1 in the
    // reserved size.
    for (std::uint32_t y = 0; y < height; ++y) raw += std::string(1, '\0') + std::string(rowBytes, '\x80');
    // compressBound gives the upper limit for the buffer; compress then sets size to the length
    // really written, and the rest is cut off.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    packed.resize(size);
    // The explicit length 4 is needed because a string built from the bare literal would end at
    // its first zero byte. The header must come to 13 bytes: 4 + 4 + 1 + 4.
    const std::string header = be32(width) + be32(height) + static_cast<char>(bitDepth) + std::string("\x00\x00\x00\x00", 4);
    const std::string resolution =
        pixelsPerMetre == 0 ? std::string() : chunk("pHYs", be32(pixelsPerMetre) + be32(pixelsPerMetre) + std::string(1, '\x01'));
    // The pHYs chunk has to stand before IDAT, and an empty resolution string simply leaves it
    // out.
    return "\x89PNG\r\n\x1a\n" + chunk("IHDR", header) + resolution + chunk("IDAT", packed) + chunk("IEND", "");
}

// A 1 x 1 GIF (GIF states no resolution: 9525 x 9525 EMU).
inline const std::string tinyGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                                 "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
                                 "D\x01\x00;",
                                 43);

} // namespace paperloom::test
