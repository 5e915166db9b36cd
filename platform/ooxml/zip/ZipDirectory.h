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
    std::uint64_t recordOffset = 0; // where the central record lies in the zip
    std::uint64_t recordLength = 0; // its fixed part, name, extra field and comment
    bool zip64 = false;             // the record has a zip64 extra field

    // Bit 11: the stored name is UTF-8; without it, code page 437.
    bool utf8Name() const { return (flags & 0x0800) != 0; }
};

struct ZipDirectory {
    std::vector<ZipDirectoryEntry> entries;
    std::uint64_t endRecordOffset = 0; // the end record (after the zip64 records, if any)
    bool zip64 = false;                // the end record defers to a zip64 end record
};

// The central directory's records in order, from the end record whose
// directory holds entryCount records; nothing when no end record leads to
// such a directory.
std::optional<ZipDirectory> readZipDirectory(std::string_view zip, std::uint64_t entryCount);

// Where a package's entries lie in its bytes, for a writer that copies them
// byte for byte: found once per package, and only for one whose records
// need no zip64 fields and whose local headers agree with them.
struct ZipCopySource {
    std::vector<std::uint64_t> entryEnds; // where each entry's data, or data descriptor, ends
    std::string_view comment;             // the package's comment, from the end record
    // The MS-DOS time and date a writer gives the entries it adds, set by the
    // package's owner once (a lookup of the local time per entry costs more
    // than the rest of a small package's writing).
    std::uint16_t newEntryTime = 0;
    std::uint16_t newEntryDate = (1 << 5) | 1; // 1980-01-01
};

// The copy source of zip, whose central directory is directory; nothing when
// an entry cannot be copied byte for byte (see ZipCopySource).
std::optional<ZipCopySource> zipCopySource(std::string_view zip, const ZipDirectory& directory);

// The stored name as a reader that ignores the Unicode Path field shows it:
// the bytes themselves when flagged UTF-8, else decoded from code page 437.
std::string storedNameAsUtf8(const ZipDirectoryEntry& entry);

// What of the entry's local header, data descriptor or data disagrees with
// its central record ("its CRC-32", "its compressed size", ...), or nothing
// when they agree and the data lies inside the file; end, when given, is set
// then to where the entry's bytes end (its data, or its data descriptor).
std::optional<std::string> localHeaderDisagreement(std::string_view zip, const ZipDirectoryEntry& entry,
                                                   std::uint64_t* end = nullptr);

} // namespace paperloom::ooxml
