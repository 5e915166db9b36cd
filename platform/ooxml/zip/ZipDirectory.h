#pragma once

// The zip structure as a package's bytes state it: each entry's record in the
// central directory, read here rather than through libzip because the checks
// that need it must see what libzip hides. libzip names an entry by its
// Info-ZIP Unicode Path field where it has one, and it copies an unchanged
// entry raw by its central record alone, writing a new local header from it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paperloom::ooxml {

struct ZipDirectoryEntry {
    std::string storedName;                 // the name's bytes as the record stores them
    std::optional<std::string> unicodePath; // an Info-ZIP Unicode Path (0x7075) that applies to storedName
    std::uint16_t flags = 0;                // general-purpose bits
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t localHeaderOffset = 0;

    // Bit 11: the stored name is UTF-8; without it, code page 437.
    bool utf8Name() const { return (flags & 0x0800) != 0; }
};

// The central directory's records in order, from the end record whose
// directory holds entryCount records; nothing when no end record leads to
// such a directory.
std::optional<std::vector<ZipDirectoryEntry>> readZipDirectory(std::string_view zip, std::uint64_t entryCount);

// The stored name as a reader that ignores the Unicode Path field shows it:
// the bytes themselves when flagged UTF-8, else decoded from code page 437.
std::string storedNameAsUtf8(const ZipDirectoryEntry& entry);

// What of the entry's local header, data descriptor or data disagrees with
// its central record ("its CRC-32", "its compressed size", ...), or nothing
// when they agree and the data lies inside the file.
std::optional<std::string> localHeaderDisagreement(std::string_view zip, const ZipDirectoryEntry& entry);

} // namespace paperloom::ooxml
