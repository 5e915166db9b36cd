#pragma once

// Zip files written byte by byte, for the damaged and unusual containers
// libzip will not write: two entries of one name, sizes after the data or in
// zip64 fields, Info-ZIP Unicode path fields, and (with the helpers at the
// end) records rewritten after the fact.

#include "tests/support/PackageBuilder.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace paperloom::test {

// Where an entry states its sizes and CRC-32.
enum class SizesIn {
    headers,          // both headers
    descriptor,       // a data descriptor after the data (the local header holds zeros)
    signedDescriptor, // the same, the descriptor led by its signature
    zip64Fields,      // zip64 extra fields, the headers holding 0xFFFFFFFF
};

struct RawEntry {
    std::string name;          // the stored name, in both headers
    std::string data;          // the entry's data exactly as stored
    std::uint32_t crc = 0;     // of the inflated content
    std::uint64_t size = 0;    // the inflated size
    std::uint16_t method = 0;  // 0 stored, 8 deflated
    std::string centralExtra;  // extra fields of the central-directory record
    bool utf8Name = true;      // general-purpose bit 11
    SizesIn sizes = SizesIn::headers;
};

// content stored uncompressed.
RawEntry storedEntry(std::string name, const std::string& content, std::string centralExtra = {});

// content deflated by zlib at its best compression.
RawEntry deflatedEntry(std::string name, const std::string& content);

// What produce hands out until it gives nothing, deflated chunk by chunk
// without holding it whole, for entries that inflate to far more than memory
// should hold.
RawEntry deflatedEntry(std::string name, const std::function<std::optional<std::string>()>& produce);

// Each part deflated, in the order given.
std::vector<RawEntry> deflatedEntries(const std::vector<Part>& parts);

// A zip file holding entries exactly as given, duplicate names included.
std::string rawZip(const std::vector<RawEntry>& entries);

// An Info-ZIP Unicode path extra field naming the entry stored as storedName.
std::string unicodePathField(const std::string& storedName, const std::string& name);

// ---- damaging a zip after the fact

// The offset of field (counted from the record's start) in the
// central-directory record of entry name.
std::size_t centralRecordField(const std::string& zip, const std::string& name, std::size_t field);

std::uint32_t read32(const std::string& zip, std::size_t at);
void overwrite32(std::string& zip, std::size_t at, std::uint32_t value);

} // namespace paperloom::test
