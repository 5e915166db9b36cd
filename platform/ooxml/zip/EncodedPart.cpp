/*
 * Turns part content into the bytes, size and checksum of a zip entry, and keeps the results by
 * part name. PartEncoder holds one libdeflate compressor and one scratch buffer that successive
 * calls reuse. EncodedPartCache looks an entry up by name and encodes again only when the content
 * or the stored flag differs; shared first tries to settle that by comparing pointers.
 */
#include "platform/ooxml/zip/EncodedPart.h"

#include "platform/util/Failure.h"

#include <libdeflate.h>

namespace paperloom::ooxml {

namespace {

// libdeflate's level 5 stays within a few percent of zlib's level 6 on
// WordprocessingML parts while taking well under half its time.
constexpr int deflateLevel = 5;

// Taken over the content before compression, as a zip entry records it; 0 is the starting value of
// a CRC-32.
std::uint32_t crcOf(std::string_view content) {
    return static_cast<std::uint32_t>(libdeflate_crc32(0, content.data(), content.size()));
}

} // namespace

struct PartEncoder::Compressor {
    struct Free {
        void operator()(libdeflate_compressor* owned) const { libdeflate_free_compressor(owned); }
    };
    std::unique_ptr<libdeflate_compressor, Free> compressor;
};

PartEncoder::PartEncoder() = default;

PartEncoder::~PartEncoder() = default;

EncodedPart PartEncoder::encode(std::string_view content) {
    if (!compressor_) {
        auto made = std::make_unique<Compressor>();
        made->compressor.reset(libdeflate_alloc_compressor(deflateLevel));
        if (!made->compressor) throw Failure("out of memory preparing the deflate compressor");
        // Kept only once the allocation has succeeded, so after a failure the next call tries
        // again.
        compressor_ = std::move(made);
    }
    EncodedPart part;
    part.size = content.size();
    part.crc = crcOf(content);
    // Content that deflate cannot shrink (pictures, mostly) is stored.
    buffer_.resize(content.size());
    // The buffer is no larger than the content, and libdeflate returns 0 when its output does not
    // fit. That 0, empty content and a result of equal length all lead to storing.
    const std::size_t deflated =
        content.empty() ? 0
                        : libdeflate_deflate_compress(compressor_->compressor.get(), content.data(), content.size(),
                                                      buffer_.data(), buffer_.size());
    if (deflated > 0 && deflated < content.size()) {
        part.stored.assign(buffer_.data(), deflated);
        part.deflated = true;
    } else {
        part.stored.assign(content);
    }
    return part;
}

EncodedPart PartEncoder::store(std::string_view content) {
    EncodedPart part;
    part.stored.assign(content);
    part.size = content.size();
    part.crc = crcOf(content);
    return part;
}

EncodedPartCache::EncodedPartCache() = default;

EncodedPartCache::~EncodedPartCache() = default;

const EncodedPart& EncodedPartCache::encode(std::string_view name, std::string_view content) {
    return cached(name, content, false).part;
}

const EncodedPart& EncodedPartCache::shared(std::string_view name, const std::shared_ptr<const std::string>& content,
                                            bool stored) {
    for (const Entry& entry : entries_)
        if (entry.name == name && entry.source == content && entry.stored == stored) return entry.part;
    Entry& entry = cached(name, *content, stored);
    // Holding the pointer also keeps the string alive, so its address cannot come to stand for
    // another string while the entry refers to it.
    entry.source = content;
    return entry.part;
}

EncodedPartCache::Entry& EncodedPartCache::cached(std::string_view name, std::string_view content, bool stored) {
    const auto made = [&] { return stored ? PartEncoder::store(content) : encoder_.encode(content); };
    for (Entry& entry : entries_) {
        if (entry.name != name) continue;
        // A stored entry keeps its content only in part.stored, so the comparison picks the copy
        // that is filled.
        if (entry.stored != stored || (stored ? entry.part.stored : entry.content) != content) {
            // The content is taken only once its encoding is made, so a
            // failure leaves the entry as it was.
            EncodedPart part = made();
            entry.content.assign(stored ? std::string_view() : content);
            entry.stored = stored;
            entry.part = std::move(part);
            // The pointer stood for the old content; left in place, it would let shared return
            // this new encoding for it.
            entry.source.reset();
        }
        return entry;
    }
    EncodedPart part = made();
    // Growing a deque at its end does not move its elements, so references handed out for other
    // names stay valid.
    return entries_.emplace_back(Entry{std::string(name), std::string(stored ? std::string_view() : content), stored, std::move(part), {}});
}

} // namespace paperloom::ooxml
