/*
 * Writes zip files field by field, so headers can state things a zip library would not write. The
 * entry helpers fill in data, checksum and size, and rawZip copies the checksum and size as they
 * stand, without checking them against the data. A finished zip can be changed further:
 * centralRecordField finds a position, which read32 and overwrite32 then take. zlib supplies only
 * the deflating and the CRC.
 */
#include "tests/support/RawZip.h"

#include <zlib.h>

#include <stdexcept>

namespace paperloom::test {

namespace {

void put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
// Low half first, so 0x04034b50 becomes 50 4B 03 04, the letters PK followed by 3 and 4.
void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}
void put64(std::string& out, std::uint64_t value) {
    put32(out, static_cast<std::uint32_t>(value));
    put32(out, static_cast<std::uint32_t>(value >> 32));
}

// Passing an earlier result as crc continues it: the CRC of "ab" is crcOf("b", crcOf("a")).
std::uint32_t crcOf(const std::string& bytes, std::uint32_t crc = 0) {
    return static_cast<std::uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

} // namespace

RawEntry storedEntry(std::string name, const std::string& content, std::string centralExtra) {
    RawEntry entry;
    entry.name = std::move(name);
    entry.data = content;
    entry.crc = crcOf(content);
    entry.size = content.size();
    entry.centralExtra = std::move(centralExtra);
    return entry;
}

// Calls produce until it returns nullopt, so large content never has to be in memory whole; only
// the compressed bytes pile up. An empty chunk adds nothing and does not end the entry.
RawEntry deflatedEntry(std::string name, const std::function<std::optional<std::string>()>& produce) {
    RawEntry entry;
    entry.name = std::move(name);
    entry.method = 8;
    z_stream stream{};
    // The negative window size -15 asks for bare deflate data, without zlib's header and trailer,
    // as zip's method 8 requires.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out(1 << 16, '\0');
    for (;;) {
        std::optional<std::string> chunk = produce();
        const int flush = chunk ? Z_NO_FLUSH : Z_FINISH;
        std::string data = chunk.value_or("");
        // Checksum and size describe the uncompressed bytes, so they are taken from each chunk
        // before it is deflated.
        entry.crc = crcOf(data, entry.crc);
        entry.size += data.size();
        stream.next_in = reinterpret_cast<Bytef*>(data.data());
        stream.avail_in = static_cast<uInt>(data.size());
        int status = Z_OK;
        // A full output buffer may mean more is waiting, so deflate runs again until room is left
        // over. After the last chunk it must also reach Z_STREAM_END, or the stream would lack its
        // end.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = static_cast<uInt>(out.size());
            status = deflate(&stream, flush);
            entry.data.append(out.data(), out.size() - stream.avail_out);
        } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
        if (!chunk) break;
    }
    deflateEnd(&stream);
    return entry;
}

// The first call hands over the whole content and the second ends the entry, so empty content
// still gives a valid deflate stream.
RawEntry deflatedEntry(std::string name, const std::string& content) {
    bool given = false;
    return deflatedEntry(std::move(name), [&]() -> std::optional<std::string> {
        if (given) return std::nullopt;
        given = true;
        return content;
    });
}

// Every part is deflated at the best level, whatever its storage and level say.
std::vector<RawEntry> deflatedEntries(const std::vector<Part>& parts) {
    std::vector<RawEntry> entries;
    for (const Part& part : parts) entries.push_back(deflatedEntry(part.name, part.content));
    return entries;
}

// Local headers and data go straight into zip while the central records gather in directory,
// because the directory must follow the last entry yet needs each entry's offset, taken before its
// header is appended.
std::string rawZip(const std::vector<RawEntry>& entries) {
    std::string zip, directory;
    for (const RawEntry& entry : entries) {
        const auto offset = static_cast<std::uint32_t>(zip.size());
        const auto compressed = static_cast<std::uint32_t>(entry.data.size());
        const auto size = static_cast<std::uint32_t>(entry.size);
        const bool described = entry.sizes == SizesIn::descriptor || entry.sizes == SizesIn::signedDescriptor;
        const bool zip64 = entry.sizes == SizesIn::zip64Fields;
        const std::uint32_t flags = (entry.utf8Name ? 0x0800u : 0u) | (described ? 0x0008u : 0u);
        // The zip64 field holds two 64-bit sizes, hence length 16, uncompressed before compressed.
        // It is built for each entry but added only when zip64 is set.
        std::string zip64Field;
        put16(zip64Field, 0x0001);
        put16(zip64Field, 16);
        put64(zip64Field, entry.size);
        put64(zip64Field, entry.data.size());
        // Writes both kinds of header, which share their middle fields; centralExtra goes into the
        // central one alone, so the two can differ.
        const auto header = [&](std::string& out, bool central) {
            const std::string extra = (central ? entry.centralExtra : "") + (zip64 ? zip64Field : "");
            put32(out, central ? 0x02014b50 : 0x04034b50);
            if (central) put16(out, 45); // made by
            put16(out, zip64 ? 45 : 20); // needed to extract
            put16(out, flags);
            put16(out, entry.method);
            put16(out, 0);    // time
            put16(out, 0x21); // date
            // With a descriptor the local header has zeros for checksum and sizes, while the
            // central record still has the values. For zip64 both headers hold 0xFFFFFFFF as
            // sizes, which sends a reader to the extra field.
            const bool zeros = described && !central;
            put32(out, zeros ? 0 : entry.crc);
            put32(out, zip64 ? 0xFFFFFFFF : zeros ? 0 : compressed);
            put32(out, zip64 ? 0xFFFFFFFF : zeros ? 0 : size);
            put16(out, static_cast<std::uint32_t>(entry.name.size()));
            put16(out, static_cast<std::uint32_t>(extra.size()));
            if (central) {
                put16(out, 0); // comment
                put16(out, 0); // disk
                put16(out, 0); // internal attributes
                put32(out, 0); // external attributes
                put32(out, offset);
            }
            out += entry.name + extra;
        };
        header(zip, false);
        zip += entry.data;
        // The signature is optional in the format, so the descriptor takes 12 bytes without it and
        // 16 with it.
        if (entry.sizes == SizesIn::signedDescriptor) put32(zip, 0x08074b50);
        if (described) {
            put32(zip, entry.crc);
            put32(zip, compressed);
            put32(zip, size);
        }
        header(directory, true);
    }
    const auto directoryOffset = static_cast<std::uint32_t>(zip.size());
    zip += directory;
    put32(zip, 0x06054b50);
    put16(zip, 0); // this disk
    put16(zip, 0); // the directory's disk
    put16(zip, static_cast<std::uint32_t>(entries.size()));
    put16(zip, static_cast<std::uint32_t>(entries.size()));
    put32(zip, static_cast<std::uint32_t>(directory.size()));
    put32(zip, directoryOffset);
    put16(zip, 0); // comment
    return zip;
}

// The length counts a version byte, a four-byte CRC and the name: 5 + 2 = 7 for a name of two
// bytes. The CRC is of the name in the header, by which a reader can tell that the field still
// belongs to it.
std::string unicodePathField(const std::string& storedName, const std::string& name) {
    std::string field;
    put16(field, 0x7075);
    put16(field, static_cast<std::uint32_t>(5 + name.size()));
    field += '\x01';
    put32(field, crcOf(storedName));
    return field + name;
}

// field counts from the start of the record, for example 16 for the checksum or 42 for the local
// header's offset; the name itself starts at 46. Signature bytes that occur by chance are passed
// over when the name does not follow at that distance.
std::size_t centralRecordField(const std::string& zip, const std::string& name, std::size_t field) {
    for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 1))
        if (zip.compare(at + 46, name.size(), name) == 0) return at + field;
    throw std::runtime_error("no central directory record for " + name);
}

// Goes from the highest byte down, so 50 4B 01 02 gives 0x02014b50. The unsigned cast keeps bytes
// above 0x7F from turning negative, and at throws when the field runs past the end.
std::uint32_t read32(const std::string& zip, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(zip.at(at + static_cast<std::size_t>(i)));
    return value;
}

// Replaces four bytes in place, lowest first; the length stays the same, so offsets found earlier
// remain right.
void overwrite32(std::string& zip, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) zip.at(at + static_cast<std::size_t>(i)) = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace paperloom::test
