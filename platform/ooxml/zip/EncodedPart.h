#pragma once

// A part's content in the form its zip entry holds it: deflated, or stored
// where deflate cannot shrink it, with the inflated size and CRC-32 the entry
// records. PartEncoder makes that form; EncodedPartCache keeps it for parts
// that come out the same in package after package, so each distinct content
// is compressed once rather than once per package.
//
// Failures throw paperloom::Failure.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace paperloom::ooxml {

struct EncodedPart {
    std::string stored;     // the bytes that go into the zip
    std::uint64_t size = 0; // inflated size
    std::uint32_t crc = 0;
    bool deflated = false;  // false: stored uncompressed
};

class PartEncoder {
public:
    PartEncoder();
    PartEncoder(const PartEncoder&) = delete;
    PartEncoder& operator=(const PartEncoder&) = delete;
    ~PartEncoder();

    // content deflated at the writer's level, or stored as it is where
    // deflate cannot shrink it (pictures, mostly).
    EncodedPart encode(std::string_view content);
    // content stored as it is: for content compressed already (PNG, JPEG, GIF).
    static EncodedPart store(std::string_view content);

private:
    struct Compressor;
    std::unique_ptr<Compressor> compressor_; // made on the first encode
    std::string buffer_;
};

class EncodedPartCache {
public:
    EncodedPartCache();
    EncodedPartCache(const EncodedPartCache&) = delete;
    EncodedPartCache& operator=(const EncodedPartCache&) = delete;
    ~EncodedPartCache();

    // PartEncoder::encode(content), from the cache when the last content
    // given for name was the same; otherwise encoded and kept for name in
    // place of the last. Valid until encode or shared is next called for name.
    const EncodedPart& encode(std::string_view name, std::string_view content);
    // As encode, or with PartEncoder::store(content) when stored (a picture),
    // for content the caller shares between packages: the same pointer as
    // last time for name stands for the same content, which is then not
    // compared again (a photo of megabytes).
    const EncodedPart& shared(std::string_view name, const std::shared_ptr<const std::string>& content, bool stored);

private:
    struct Entry {
        std::string name;
        std::string content; // empty for a stored part, whose content is part.stored
        bool stored = false;
        EncodedPart part;
        std::shared_ptr<const std::string> source; // the shared content last given, if any
    };
    // The entry for name, holding content's encoding, made anew when it held other content.
    Entry& cached(std::string_view name, std::string_view content, bool stored);
    std::deque<Entry> entries_; // one per name: a package has few parts that repeat
    PartEncoder encoder_;
};

} // namespace paperloom::ooxml
