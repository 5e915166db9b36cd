#include "platform/ooxml/zip/ZipAssembler.h"

#include "platform/ooxml/zip/ZipDirectory.h"
#include "platform/ooxml/zip/ZipFormat.h"
#include "platform/ooxml/zip/ZipPackage.h"

#include <cstdint>

namespace paperloom::ooxml {

namespace {

constexpr std::uint64_t largest32 = 0xFFFFFFFE; // 0xFFFFFFFF says "see the zip64 field"
constexpr std::uint16_t utf8NameFlag = 0x0800;
constexpr std::uint16_t deflateOptionFlags = 0x0006;
constexpr std::uint16_t deflateMethod = 8;
constexpr std::uint16_t storeMethod = 0;
// What libzip writes for the entries it makes, kept so that documents look
// the same whichever way they were written: "made by" Unix with zip 6.3, and
// a regular file readable and writable by all.
constexpr std::uint16_t madeByVersion = 63;
constexpr std::uint16_t madeByUnix = (3 << 8) | madeByVersion;
constexpr std::uint32_t regularFileAttributes = 0100666u << 16;

// An extra block without its zip64 field, which a header that states its
// sizes and offset in 32 bits must not carry; nothing for a block whose
// fields do not fit in it.
std::optional<std::string> withoutZip64(std::string_view extra) {
    std::string kept;
    const bool whole =
        forEachExtraField(ZipBytes(extra), 0, extra.size(), [&](std::uint16_t id, std::uint64_t field, std::uint16_t size) {
            if (id != zip64ExtraField) kept.append(extra.substr(field - 4, 4u + size));
        });
    if (!whole) return std::nullopt;
    return kept;
}

// One entry of the new package as laid out, to check the result against.
struct Placed {
    std::string_view storedName;
    std::uint16_t method;
    std::uint32_t crc;
    std::uint64_t compressedSize;
    std::uint64_t size;
    std::uint64_t offset;
};

// A new entry's fields; a replaced one takes the rest from its source record.
struct Header {
    std::uint16_t versionNeeded;
    std::uint16_t flags;
    std::uint16_t method;
    std::uint16_t time;
    std::uint16_t date;
    const EncodedPart* data;
    std::string_view name;
    std::string localExtra;
    std::string centralExtra;
};

// The fields both records share, from "version needed" to the extra
// field's length (the local header's or the central record's extra block).
void writeSharedFields(std::string& out, const Header& header, std::size_t extraLength) {
    put16(out, header.versionNeeded);
    put16(out, header.flags);
    put16(out, header.method);
    put16(out, header.time);
    put16(out, header.date);
    put32(out, header.data->crc);
    put32(out, header.data->stored.size());
    put32(out, header.data->size);
    put16(out, header.name.size());
    put16(out, extraLength);
}

void writeLocalHeader(std::string& out, const Header& header) {
    put32(out, localHeaderSignature);
    writeSharedFields(out, header, header.localExtra.size());
    out.append(header.name);
    out.append(header.localExtra);
}

// The central record's fields after its signature and "made by", to the
// comment's length.
void writeCentralFields(std::string& out, const Header& header, std::size_t commentLength) {
    writeSharedFields(out, header, header.centralExtra.size());
    put16(out, commentLength);
}

std::uint16_t versionNeeded(const EncodedPart& data) { return data.deflated ? 20 : 10; }

bool isAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Whether bytes read back as the package laid out: the same records in the
// same order, each pointing at a local header that agrees with it.
bool readsBackAs(std::string_view bytes, const std::vector<Placed>& placed) {
    const std::optional<ZipDirectory> directory = readZipDirectory(bytes, placed.size());
    if (!directory || directory->zip64 || directory->entries.size() != placed.size()) return false;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const ZipDirectoryEntry& entry = directory->entries[i];
        const Placed& expected = placed[i];
        if (entry.storedName != expected.storedName || entry.method != expected.method || entry.crc != expected.crc ||
            entry.compressedSize != expected.compressedSize || entry.size != expected.size ||
            entry.localHeaderOffset != expected.offset || localHeaderDisagreement(bytes, entry))
            return false;
    }
    return true;
}

} // namespace

std::optional<std::string> assembleZip(const ZipPackage& source, const std::vector<const EncodedPart*>& replaced,
                                       const std::vector<AddedEntry>& added) {
    const ZipCopySource* copy = source.copySource();
    const std::vector<ZipDirectoryEntry>& directory = source.directory();
    if (!copy || replaced.size() != directory.size() || directory.size() + added.size() >= 0xFFFF) return std::nullopt;
    const std::string_view bytes = source.bytes();
    const ZipBytes zip(bytes);

    // The headers of replaced and added entries, and the package's size.
    std::vector<Header> headers;
    headers.reserve(added.size() + 4);
    std::uint64_t localSize = 0;
    std::uint64_t centralSize = 0;
    for (std::size_t i = 0; i < directory.size(); ++i) {
        const ZipDirectoryEntry& entry = directory[i];
        if (!replaced[i]) {
            localSize += copy->entryEnds[i] - entry.localHeaderOffset;
            centralSize += entry.recordLength;
            continue;
        }
        const std::uint64_t record = entry.recordOffset;
        const std::uint64_t local = entry.localHeaderOffset;
        const std::size_t nameLength = entry.storedName.size();
        std::optional<std::string> localExtra =
            withoutZip64(bytes.substr(local + localHeaderSize + zip.u16(local + 26), zip.u16(local + 28)));
        std::optional<std::string> centralExtra =
            withoutZip64(bytes.substr(record + centralRecordSize + nameLength, zip.u16(record + 30)));
        if (!localExtra || !centralExtra) return std::nullopt;
        const EncodedPart& data = *replaced[i];
        if (data.size > largest32) return std::nullopt;
        // The name's encoding stays, and so do deflate's option bits (1 and
        // 2) as libzip keeps them; the sizes are known, so no descriptor follows.
        const std::uint16_t flags = entry.flags & (utf8NameFlag | (data.deflated ? deflateOptionFlags : 0));
        headers.push_back(Header{versionNeeded(data), flags,
                                 data.deflated ? deflateMethod : storeMethod, zip.u16(record + 12),
                                 zip.u16(record + 14), &data, entry.storedName, std::move(*localExtra),
                                 std::move(*centralExtra)});
        const std::uint64_t commentLength = zip.u16(record + 32);
        localSize += localHeaderSize + nameLength + headers.back().localExtra.size() + data.stored.size();
        centralSize += centralRecordSize + nameLength + headers.back().centralExtra.size() + commentLength;
    }
    for (const AddedEntry& entry : added) {
        const EncodedPart& data = *entry.data;
        if (data.size > largest32 || entry.name.size() > 0xFFFF) return std::nullopt;
        headers.push_back(Header{versionNeeded(data), isAscii(entry.name) ? std::uint16_t{0} : utf8NameFlag,
                                 data.deflated ? deflateMethod : storeMethod, copy->newEntryTime, copy->newEntryDate,
                                 &data, entry.name, {}, {}});
        localSize += localHeaderSize + entry.name.size() + data.stored.size();
        centralSize += centralRecordSize + entry.name.size();
    }
    const std::uint64_t total = localSize + centralSize + endRecordSize + copy->comment.size();
    if (total > largest32) return std::nullopt;

    std::string out;
    out.reserve(static_cast<std::size_t>(total));
    std::vector<Placed> placed;
    placed.reserve(directory.size() + added.size());
    std::size_t nextHeader = 0;
    for (std::size_t i = 0; i < directory.size(); ++i) {
        const ZipDirectoryEntry& entry = directory[i];
        const std::uint64_t offset = out.size();
        if (!replaced[i]) {
            out.append(bytes.substr(entry.localHeaderOffset, copy->entryEnds[i] - entry.localHeaderOffset));
            placed.push_back({entry.storedName, entry.method, entry.crc, entry.compressedSize, entry.size, offset});
            continue;
        }
        const Header& header = headers[nextHeader++];
        writeLocalHeader(out, header);
        out.append(header.data->stored);
        placed.push_back({header.name, header.method, header.data->crc, header.data->stored.size(), header.data->size,
                          offset});
    }
    for (std::size_t i = 0; i < added.size(); ++i) {
        const Header& header = headers[nextHeader++];
        const std::uint64_t offset = out.size();
        writeLocalHeader(out, header);
        out.append(header.data->stored);
        placed.push_back({header.name, header.method, header.data->crc, header.data->stored.size(), header.data->size,
                          offset});
    }

    const std::uint64_t centralOffset = out.size();
    nextHeader = 0;
    for (std::size_t i = 0; i < directory.size(); ++i) {
        const ZipDirectoryEntry& entry = directory[i];
        const std::uint64_t record = entry.recordOffset;
        if (!replaced[i]) {
            const std::size_t at = out.size();
            out.append(bytes.substr(record, entry.recordLength));
            out[at + 34] = out[at + 35] = '\0'; // the disk it starts on: this one
            set32(out, at + 42, placed[i].offset);
            continue;
        }
        const Header& header = headers[nextHeader++];
        const std::uint16_t commentLength = zip.u16(record + 32);
        put32(out, centralRecordSignature);
        put16(out, (zip.u16(record + 4) & 0xFF00) | madeByVersion);
        writeCentralFields(out, header, commentLength);
        put16(out, 0);                        // the disk it starts on
        put16(out, zip.u16(record + 36)); // internal attributes
        put32(out, zip.u32(record + 38)); // external attributes
        put32(out, placed[i].offset);
        out.append(header.name);
        out.append(header.centralExtra);
        out.append(bytes.substr(record + centralRecordSize + header.name.size() + zip.u16(record + 30), commentLength));
    }
    for (std::size_t i = 0; i < added.size(); ++i) {
        const Header& header = headers[nextHeader++];
        put32(out, centralRecordSignature);
        put16(out, madeByUnix);
        writeCentralFields(out, header, 0);
        put16(out, 0); // the disk it starts on
        put16(out, 0); // internal attributes
        put32(out, regularFileAttributes);
        put32(out, placed[directory.size() + i].offset);
        out.append(header.name);
    }

    const std::uint64_t count = placed.size();
    const std::uint64_t centralLength = out.size() - centralOffset;
    put32(out, endRecordSignature);
    put16(out, 0); // this disk
    put16(out, 0); // the disk the directory starts on
    put16(out, count);
    put16(out, count);
    put32(out, centralLength);
    put32(out, centralOffset);
    put16(out, copy->comment.size());
    out.append(copy->comment);

    // A fault here would reach every document, so the layout is read back
    // (its records and local headers, not its data) before it is used.
    if (out.size() != total || !readsBackAs(out, placed)) return std::nullopt;
    return out;
}

} // namespace paperloom::ooxml
