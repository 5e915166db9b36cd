#pragma once

// Builds a new zip package from a source package: entries nothing changed are
// copied as they are, compressed bytes included, in their original order;
// replaced entries keep their place; added entries follow, in the order added.
// The writer hands out the new package's bytes; saving them is the caller's.
// Entries are copied byte for byte, local header and data descriptor
// included, where the source allows (ZipAssembler.h); otherwise libzip copies
// them, with local headers rebuilt from the central directory.
//
// Every failure throws paperloom::Failure naming the package.

#include "platform/ooxml/zip/EncodedPart.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace paperloom::ooxml {

class ZipPackage;

class PackageWriter {
public:
    // source must outlive the writer.
    explicit PackageWriter(const ZipPackage& source);
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;
    ~PackageWriter();

    // Gives the source's entry name (found as ZipPackage::find finds it) new
    // content; fails when the source has no such entry. Replacing an entry
    // again, or an added one, keeps the last content.
    void replace(std::string_view name, std::string_view content);
    // As replace, with content already deflated: deflated is a raw deflate
    // stream of size bytes whose CRC-32 is crc, written as it is.
    void replaceDeflated(std::string_view name, std::string deflated, std::uint64_t size, std::uint32_t crc);
    // As replace, with content already in its entry's form (EncodedPart.h),
    // written as it is: for parts compressed once for many packages.
    void replaceEncoded(std::string_view name, EncodedPart part);
    // How an added entry's content is written.
    enum class Compression {
        deflate,  // deflated, or stored where deflate cannot shrink it
        store,    // stored as it is: for content already compressed (PNG, JPEG, GIF)
    };
    // Appends a new entry; fails when the name (ignoring ASCII case) is taken.
    void add(std::string_view name, std::string_view content, Compression compression = Compression::deflate);
    // As add, with content already in its entry's form, written as it is.
    void addEncoded(std::string_view name, EncodedPart part);
    // As addEncoded, without a copy: part is kept by reference and must stay
    // as it is until the writer is gone (for a picture encoded once per run).
    void addShared(std::string_view name, const EncodedPart& part);

    // The new package's zip bytes, laid out in one buffer (ZipAssembler.h)
    // or, where that declines, assembled by libzip.
    std::string toBytes() const;

private:
    std::string libzipBytes() const;
    struct Change;
    Change& changeFor(std::string_view name, std::int64_t sourceIndex);
    Change& replacedChange(std::string_view name);
    Change& addedChange(std::string_view name);
    PartEncoder& encoder();

    const ZipPackage& source_;
    std::vector<Change> changes_; // replacements and additions, additions in order
    std::unique_ptr<PartEncoder> encoder_; // made on the first part to compress
};

} // namespace paperloom::ooxml
