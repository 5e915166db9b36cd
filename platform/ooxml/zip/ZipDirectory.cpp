/*
 * Finds a zip's central directory from the end of its bytes, turns the records into entries, and
 * checks entries against their local headers. A read starts at the end record, goes through its
 * zip64 counterpart where there is one, and then walks the records in order. The copy source is
 * derived from that result and gives, for each entry, where its bytes end, which only the local
 * header and a possible data descriptor can tell. Entries hold offsets into the zip, so later
 * calls need the same bytes the directory was read from.
 */
#include "platform/ooxml/zip/ZipDirectory.h"

#include "platform/ooxml/zip/ZipFormat.h"

#include "platform/util/Utf8Append.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>

namespace paperloom::ooxml {

namespace {

constexpr std::uint32_t zip64EndRecordSignature = 0x06064b50;
constexpr std::uint32_t zip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t dataDescriptorSignature = 0x08074b50;
constexpr std::uint16_t unicodePathExtraField = 0x7075;
constexpr std::uint32_t stated64 = 0xFFFFFFFF; // the 32-bit field's value when the zip64 field holds it

// The values are what the end record states, widened to 64 bits so that both kinds of end record
// give the same form. Nothing here is bounded until readRecords checks it.
struct DirectoryPlace {
    std::uint64_t entries = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

// Where the end record at `at` says the central directory is, its zip64
// record consulted where the 32-bit fields defer to it.
std::optional<DirectoryPlace> directoryPlace(const ZipBytes& bytes, std::uint64_t at) {
    DirectoryPlace place{bytes.u16(at + 10), bytes.u32(at + 12), bytes.u32(at + 16)};
    const bool deferred = place.entries == 0xFFFF || place.size == stated64 || place.offset == stated64;
    // The locator is 20 bytes long and sits directly before the end record; the test on at keeps
    // the subtraction from wrapping. A zip64 record found through it wins even when no 32-bit
    // field defers to it.
    if (at >= 20 && bytes.u32(at - 20) == zip64LocatorSignature) {
        const std::uint64_t record = bytes.u64(at - 20 + 8);
        if (bytes.has(record, 56) && bytes.u32(record) == zip64EndRecordSignature)
            return DirectoryPlace{bytes.u64(record + 32), bytes.u64(record + 40), bytes.u64(record + 48)};
        // A locator that leads to no zip64 record matters only when a field depends on it;
        // otherwise the 32-bit values stand.
        if (deferred) return std::nullopt;
    } else if (deferred && place.entries != 0xFFFF) {
        // Without a locator, a deferred size or offset cannot be resolved. A count of 0xFFFF
        // passes, because a plain zip can really hold 65535 entries.
        return std::nullopt;
    }
    return place;
}

std::optional<std::vector<ZipDirectoryEntry>> readRecords(const ZipBytes& bytes, const DirectoryPlace& place) {
    if (!bytes.has(place.offset, place.size)) return std::nullopt;
    std::vector<ZipDirectoryEntry> entries;
    // The count comes from the file, so the reservation is capped by how many records the
    // directory has room for: a stated 65535 entries in 92 bytes reserves two.
    entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(place.entries, place.size / centralRecordSize)));
    std::uint64_t at = place.offset;
    const std::uint64_t end = place.offset + place.size;
    for (std::uint64_t i = 0; i < place.entries; ++i) {
        // The fixed part must fit before its lengths are read, and the whole record, variable
        // parts included, before it is used. One bad record rejects the entire directory.
        if (at + centralRecordSize > end || bytes.u32(at) != centralRecordSignature) return std::nullopt;
        const std::uint16_t nameLength = bytes.u16(at + 28);
        const std::uint16_t extraLength = bytes.u16(at + 30);
        const std::uint16_t commentLength = bytes.u16(at + 32);
        const std::uint64_t next = at + centralRecordSize + nameLength + extraLength + commentLength;
        if (next > end) return std::nullopt;

        ZipDirectoryEntry entry;
        entry.flags = bytes.u16(at + 8);
        entry.method = bytes.u16(at + 10);
        entry.crc = bytes.u32(at + 16);
        entry.compressedSize = bytes.u32(at + 20);
        entry.size = bytes.u32(at + 24);
        entry.localHeaderOffset = bytes.u32(at + 42);
        entry.storedName = std::string(bytes.slice(at + centralRecordSize, nameLength));
        // The record's place and length let assembleZip copy it whole and reach fields that are
        // not kept here, such as times and attributes.
        entry.recordOffset = at;
        entry.recordLength = next - at;
        const std::uint64_t extra = at + centralRecordSize + nameLength;
        // The result is not looked at, so an extra block whose fields do not fit does not by
        // itself reject the entry.
        forEachExtraField(bytes, extra, extraLength, [&](std::uint16_t id, std::uint64_t field, std::uint16_t size) {
            if (id == zip64ExtraField) {
                entry.zip64 = true;
                // Only the fields whose 32-bit value defers to it, in this order.
                std::uint64_t value = field;
                // With size and offset at 0xFFFFFFFF but a compressed size of 1000, the first 8
                // bytes go to size, the next 8 to the offset, and 1000 stays. A field that ends
                // early leaves the remaining targets at their 32-bit value.
                for (std::uint64_t* target : {&entry.size, &entry.compressedSize, &entry.localHeaderOffset}) {
                    if (*target != stated64) continue;
                    if (value + 8 > field + size) break;
                    *target = bytes.u64(value);
                    value += 8;
                }
            } else if (id == unicodePathExtraField && size >= 5 && bytes.read(field, 1) == 1) {
                // Version 1, then the CRC-32 of the stored name it stands for:
                // a field written for another name no longer applies.
                const std::uint32_t nameCrc = bytes.u32(field + 1);
                const auto crc = static_cast<std::uint32_t>(
                    libdeflate_crc32(0, entry.storedName.data(), entry.storedName.size()));
                // The name is what follows the version byte and the 4-byte CRC-32, so a field of
                // 12 bytes holds a name of 7.
                if (crc == nameCrc) entry.unicodePath = std::string(bytes.slice(field + 5, size - 5u));
            }
        });
        entries.push_back(std::move(entry));
        at = next;
    }
    return entries;
}

// Code page 437's upper half, the encoding of names not flagged UTF-8.
constexpr std::array<char16_t, 128> codePage437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

} // namespace

// entryCount is the number of entries the caller expects; an end record stating another number is
// passed over. The result is empty when no candidate yields a readable directory.
std::optional<ZipDirectory> readZipDirectory(std::string_view zip, std::uint64_t entryCount) {
    const ZipBytes bytes(zip);
    if (zip.size() < endRecordSize) return std::nullopt;
    // The end record is the last thing in the file but for its comment; a
    // comment may itself hold the signature, so every candidate is tried,
    // last first, for the one whose directory holds the entries.
    const std::size_t lowest = zip.size() > endRecordSize + 0xFFFF ? zip.size() - endRecordSize - 0xFFFF : 0;
    // The test comes before the decrement, so lowest itself is tried and the loop ends without
    // running below zero: for 22 bytes, at starts at 1 and the body runs once, with 0.
    for (std::size_t at = zip.size() - endRecordSize + 1; at-- > lowest;) {
        if (bytes.u32(at) != endRecordSignature) continue;
        const std::optional<DirectoryPlace> place = directoryPlace(bytes, at);
        if (!place || place->entries != entryCount) continue;
        if (std::optional<std::vector<ZipDirectoryEntry>> entries = readRecords(bytes, *place))
            return ZipDirectory{std::move(*entries), at, at >= 20 && bytes.u32(at - 20) == zip64LocatorSignature};
    }
    return std::nullopt;
}

// All or nothing: a single entry that uses zip64 or disagrees with its local header leaves the
// package without a copy source, and assembleZip then declines it.
std::optional<ZipCopySource> zipCopySource(std::string_view zip, const ZipDirectory& directory) {
    const ZipBytes bytes(zip);
    if (directory.zip64 || directory.entries.size() >= 0xFFFF) return std::nullopt;
    ZipCopySource source;
    source.entryEnds.reserve(directory.entries.size());
    for (const ZipDirectoryEntry& entry : directory.entries) {
        std::uint64_t end = 0;
        // The comparisons with stated64 also refuse a value that was deferred but never resolved.
        // end is filled in only when the header agrees, so it is valid once this test is passed.
        if (entry.zip64 || entry.localHeaderOffset >= stated64 || entry.compressedSize >= stated64 ||
            entry.size >= stated64 || localHeaderDisagreement(zip, entry, &end))
            return std::nullopt;
        // Ends are kept in directory order, since assembleZip pairs entryEnds[i] with entry i.
        source.entryEnds.push_back(end);
    }
    const std::uint64_t at = directory.endRecordOffset;
    const std::uint16_t commentLength = bytes.u16(at + 20);
    if (!bytes.has(at + endRecordSize, commentLength)) return std::nullopt;
    source.comment = bytes.slice(at + endRecordSize, commentLength);
    return source;
}

// A flagged name is returned as stored, without checking that it is valid UTF-8. Other names are
// mapped byte by byte: 0x82 takes index 2 of the table, U+00E9, and becomes two bytes. The
// unicodePath field plays no part here.
std::string storedNameAsUtf8(const ZipDirectoryEntry& entry) {
    if (entry.utf8Name()) return entry.storedName;
    std::string name;
    name.reserve(entry.storedName.size());
    for (char c : entry.storedName) {
        const auto byte = static_cast<unsigned char>(c);
        appendUtf8(name, byte < 0x80 ? char32_t{byte} : char32_t{codePage437[byte - 0x80]});
    }
    return name;
}

// Returns nothing when the local header agrees with the directory's entry, otherwise a phrase
// naming what differs, to be put into a message. end may be null; it receives the position just
// past the entry's data, or past its descriptor, and is left untouched on disagreement.
std::optional<std::string> localHeaderDisagreement(std::string_view zip, const ZipDirectoryEntry& entry,
                                                   std::uint64_t* end) {
    const ZipBytes bytes(zip);
    const std::uint64_t at = entry.localHeaderOffset;
    if (!bytes.has(at, localHeaderSize) || bytes.u32(at) != localHeaderSignature) return "its local header is missing";
    const std::uint16_t flags = bytes.u16(at + 6);
    const std::uint16_t method = bytes.u16(at + 8);
    const std::uint32_t crc = bytes.u32(at + 14);
    std::uint64_t compressedSize = bytes.u32(at + 18);
    std::uint64_t size = bytes.u32(at + 22);
    const std::uint16_t nameLength = bytes.u16(at + 26);
    const std::uint16_t extraLength = bytes.u16(at + 28);
    if (!bytes.has(at + localHeaderSize, std::uint64_t{nameLength} + extraLength)) return "its local header is cut short";
    if (bytes.slice(at + localHeaderSize, nameLength) != entry.storedName) return "its name";
    if (method != entry.method) return "its compression method";
    if (compressedSize == stated64 || size == stated64) {
        // A local zip64 field holds both sizes, the inflated one first.
        forEachExtraField(bytes, at + localHeaderSize + nameLength, extraLength,
                          [&](std::uint16_t id, std::uint64_t field, std::uint16_t fieldSize) {
                              if (id != zip64ExtraField) return;
                              // Sixteen bytes or more replace both sizes, even if only one
                              // deferred. With 8 to 15 bytes there is a single value, which goes
                              // to the inflated size if that one deferred and to the compressed
                              // size otherwise.
                              if (fieldSize >= 16) {
                                  size = bytes.u64(field);
                                  compressedSize = bytes.u64(field + 8);
                              } else if (fieldSize >= 8) {
                                  (size == stated64 ? size : compressedSize) = bytes.u64(field);
                              }
                          });
    }
    const std::uint64_t data = at + localHeaderSize + nameLength + extraLength;
    // The directory's compressed size is used here because the local one may be zero when a
    // descriptor follows.
    if (!bytes.has(data, entry.compressedSize)) return "its data runs past the end of the file";

    // Bit 3: the header was written before the data, and the CRC-32 and the
    // sizes follow the data in a descriptor; the header's own are zero then.
    const bool described = (flags & 0x0008) != 0;
    // A zero in the local header is excused only when bit 3 is set; a nonzero value must match the
    // directory even then.
    const auto agrees = [&](std::uint64_t local, std::uint64_t central) { return local == central || (described && local == 0); };
    if (!agrees(crc, entry.crc)) return "its CRC-32";
    if (!agrees(compressedSize, entry.compressedSize)) return "its compressed size";
    if (!agrees(size, entry.size)) return "its uncompressed size";
    if (!described) {
        if (end) *end = data + entry.compressedSize;
        return std::nullopt;
    }

    // The descriptor: an optional signature, the CRC-32, then both sizes in
    // 4 bytes each, or 8 for a zip64 entry.
    std::uint64_t descriptor = data + entry.compressedSize;
    // The CRC-32 is looked for at the descriptor's start, then 4 bytes later if a signature comes
    // first. For a descriptor at 500, 4-byte sizes end it at 512 or, with the signature, 516;
    // 8-byte sizes end it at 520 or 524.
    for (std::uint64_t start : {descriptor, descriptor + 4}) {
        if (start != descriptor && !(bytes.has(descriptor, 4) && bytes.u32(descriptor) == dataDescriptorSignature)) continue;
        // A mismatch only moves on to the other start, since the first 4 bytes may be the
        // signature and not the CRC-32.
        if (!bytes.has(start, 4) || bytes.u32(start) != entry.crc) continue;
        if (bytes.has(start + 4, 8) && bytes.u32(start + 4) == entry.compressedSize && bytes.u32(start + 8) == entry.size) {
            if (end) *end = start + 12;
            return std::nullopt;
        }
        if (bytes.has(start + 4, 16) && bytes.u64(start + 4) == entry.compressedSize && bytes.u64(start + 12) == entry.size) {
            if (end) *end = start + 20;
            return std::nullopt;
        }
    }
    // Neither start gave the directory's CRC-32 and sizes in either width, so the entry's end is
    // unknown.
    return "its data descriptor";
}

} // namespace paperloom::ooxml
