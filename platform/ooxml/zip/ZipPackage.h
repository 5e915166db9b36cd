#pragma once

// Read access to a zip package (.docx, .xlsx) with limits that keep hostile
// input from crashing the program or exhausting memory.
//
// Every failure throws paperloom::Failure naming the file.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paperloom::ooxml {

struct ZipDirectoryEntry;
struct ZipCopySource;

struct ZipLimits {
    std::uint64_t maxEntrySize = 256ull << 20;   // inflated bytes of one entry
    std::uint64_t maxPackageSize = 1ull << 30;   // inflated bytes read from one package
};

class ZipPackage {
public:
    // Opens the package held in bytes, read by the caller; displayName names
    // it in messages (the file's path as given). Bytes that are not a zip, a
    // truncated one, an OLE compound file (encrypted or binary Office file),
    // a package with two entries whose names are equal ignoring ASCII case,
    // and one with an entry whose Unicode path field names it otherwise than
    // its header are refused.
    static ZipPackage fromBytes(std::string bytes, std::string displayName, ZipLimits limits = {});

    ZipPackage(ZipPackage&&) noexcept;
    ZipPackage& operator=(ZipPackage&&) noexcept;
    ~ZipPackage();

    // The name used in messages (the file's path as given).
    const std::string& displayName() const;

    // Entry names in the order of the central directory.
    const std::vector<std::string>& entryNames() const;

    // Index of the entry whose name equals name without regard to ASCII case
    // (there is at most one).
    std::optional<std::size_t> find(std::string_view name) const;

    // Inflates an entry, enforcing the limits whatever the headers claim.
    std::string read(std::size_t index) const;
    // read(find(name)), failing with a message naming the part when it is absent.
    std::string read(std::string_view name) const;

    // The package's zip bytes as they were read, for the package writer,
    // which copies untouched entries from them raw.
    std::string_view bytes() const;
    // For a package whose entries are copied raw: fails, naming the entry,
    // unless every entry's local header (and data descriptor) states the
    // name, compression method, CRC-32 and sizes of the central directory,
    // and its data lies inside the file. libzip copies an entry by the
    // central directory alone, so a lie there would reach every copy.
    void checkLocalHeaders() const;

    // For the package writer, which copies entries byte for byte where it
    // can: the central directory's records, in the order of entryNames, and
    // where the entries lie (ZipDirectory.h), found when the package was
    // opened; no copy source for a package that cannot be copied that way
    // (zip64 records, a local header that disagrees with its record). The
    // copy source's time for new entries is the moment the package was opened.
    const std::vector<ZipDirectoryEntry>& directory() const;
    const ZipCopySource* copySource() const;

    struct Impl;
    // For the package writer: the underlying archive, to copy entries raw.
    Impl& impl() const;

private:
    explicit ZipPackage(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace paperloom::ooxml
