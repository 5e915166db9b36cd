#pragma once

// Deflates edited copies of one text quickly: the text is compressed once,
// thoroughly, and kept as LZ77 tokens; a copy with a few stretches replaced
// reuses every match whose bytes and source lie in unchanged text (its
// distance worked out again), searches only the new bytes and the pieces of
// matches an edit cut for matches of their own (in the new text before them
// and in the kept text, through an index of the text's four-byte strings
// made once), and codes the whole afresh
// with Huffman tables made for the copy. Each result is inflated again and
// compared before it is handed out, so a fault here can only cost the fast
// path, never a wrong part.

#include "platform/ooxml/deflate/DeflateTokens.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct libdeflate_decompressor;
struct z_stream_s;

namespace paperloom::ooxml {

// Bytes [oldBegin, oldEnd) of the original text became bytes [newBegin,
// newEnd) of the edited one.
struct TextSplice {
    std::size_t oldBegin = 0;
    std::size_t oldEnd = 0;
    std::size_t newBegin = 0;
    std::size_t newEnd = 0;
};

struct DeflatedText {
    std::string bytes; // a raw deflate stream
    std::uint32_t crc = 0;
};

class DeflateSplicer {
public:
    // Compresses text and keeps its tokens; when that cannot be done, every
    // deflate() answers nothing. The splicer reads text as long as it lives:
    // text must outlive it, unchanged.
    explicit DeflateSplicer(std::string_view text);

    // edited deflated, when edited is the original text with splices applied
    // (sorted and not overlapping); nothing when the splices do not describe
    // edited, or the result would not inflate to edited: compress it afresh.
    // A copy of up to 32 KiB is also compressed by zlib at level 6 and the
    // smaller stream is answered: so small parts, where the code tables and
    // a few missed matches weigh most, are never larger than zlib makes them.
    std::optional<DeflatedText> deflate(std::string_view edited, std::span<const TextSplice> splices) const;

    // The text itself deflated, no larger than zlib at level 6 makes it up
    // to 64 KiB (past that, libdeflate's thorough parse, some 3-8% smaller
    // on letters); nothing when the splicer is not ready.
    const DeflatedText* original() const;

private:
    void indexFourByteStrings();
    std::optional<std::string> zlibSixOf(std::string_view edited) const;

    struct DecompressorFree {
        void operator()(libdeflate_decompressor* decompressor) const;
    };
    struct ZlibStreamEnd {
        void operator()(z_stream_s* stream) const;
    };

    std::string_view text_;
    // Inflates each result for its check; made once, as its tables take
    // longer to set up than a small part takes to inflate.
    std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor_;
    // zlib at level 6, for the parts it also compresses (see deflate()); set
    // up once, for a text small enough to have such copies.
    std::unique_ptr<z_stream_s, ZlibStreamEnd> zlibSix_;
    std::vector<DeflateToken> tokens_;
    DeflatedText original_;
    // The text's positions grouped by the hash of the four bytes there, for
    // new text to find its matches in the text kept around it; empty for a
    // text past 1 MiB.
    std::vector<std::uint32_t> bucketStart_;
    std::vector<std::uint32_t> positions_;
    bool ready_ = false;
};

} // namespace paperloom::ooxml
