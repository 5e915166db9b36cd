#include "platform/ooxml/deflate/DeflateSplicer.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace paperloom::ooxml {

namespace {

// The template is compressed once, so it gets libdeflate's thorough search.
constexpr int templateLevel = 10;

struct CompressorFree {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};
struct DecompressorFree {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

// A stretch of the original text kept in the edited one, from newBegin on.
struct KeptStretch {
    std::size_t oldBegin;
    std::size_t oldEnd;
    std::size_t newBegin;

    std::size_t newPosition(std::size_t oldPosition) const { return oldPosition - oldBegin + newBegin; }
};

// The stretches the splices leave untouched, each splice first narrowed to
// the bytes that really differ (a rewritten run mostly repeats its markup).
// Empty when the splices do not fit the two texts.
std::optional<std::vector<KeptStretch>> keptStretches(std::string_view original, std::string_view edited,
                                                      std::span<const TextSplice> splices) {
    std::vector<KeptStretch> kept;
    kept.reserve(splices.size() + 1);
    std::size_t oldAt = 0, newAt = 0;
    for (const TextSplice& splice : splices) {
        if (splice.oldBegin < oldAt || splice.oldEnd < splice.oldBegin || splice.oldEnd > original.size() ||
            splice.newBegin < newAt || splice.newEnd < splice.newBegin || splice.newEnd > edited.size() ||
            splice.oldBegin - oldAt != splice.newBegin - newAt)
            return std::nullopt;
        std::size_t oldBegin = splice.oldBegin, oldEnd = splice.oldEnd;
        std::size_t newBegin = splice.newBegin, newEnd = splice.newEnd;
        while (oldBegin < oldEnd && newBegin < newEnd && original[oldBegin] == edited[newBegin]) {
            ++oldBegin;
            ++newBegin;
        }
        while (oldBegin < oldEnd && newBegin < newEnd && original[oldEnd - 1] == edited[newEnd - 1]) {
            --oldEnd;
            --newEnd;
        }
        if (oldBegin > oldAt) kept.push_back({oldAt, oldBegin, newAt});
        oldAt = oldEnd;
        newAt = newEnd;
    }
    if (original.size() - oldAt != edited.size() - newAt) return std::nullopt;
    if (original.size() > oldAt) kept.push_back({oldAt, original.size(), newAt});
    return kept;
}

// Builds the edited text's tokens, in order, in edited-text positions.
class TokenSplicer {
public:
    TokenSplicer(const std::vector<DeflateToken>& tokens, const std::vector<KeptStretch>& kept, std::size_t originalSize)
        : tokens_(tokens), kept_(kept) {
        // For each page of the original text, the first stretch ending past
        // its start: finding a match's source stretch is then a short scan.
        pageFirst_.resize((originalSize >> pageBits) + 1);
        std::size_t stretch = 0;
        for (std::size_t page = 0; page < pageFirst_.size(); ++page) {
            while (stretch < kept_.size() && kept_[stretch].oldEnd <= page << pageBits) ++stretch;
            pageFirst_[page] = static_cast<std::uint32_t>(stretch);
        }
    }

    std::vector<DeflateToken> run(std::size_t editedSize) {
        out_.reserve(tokens_.size() + kept_.size() * 2);
        std::size_t newAt = 0;
        auto token = tokens_.begin();
        for (const KeptStretch& stretch : kept_) {
            literals(newAt, stretch.newBegin - newAt);
            while (token != tokens_.end() && token->position + token->length <= stretch.oldBegin) ++token;
            for (auto t = token; t != tokens_.end() && t->position < stretch.oldEnd; ++t) {
                const std::size_t begin = std::max<std::size_t>(t->position, stretch.oldBegin);
                const std::size_t end = std::min<std::size_t>(t->position + t->length, stretch.oldEnd);
                if (t->distance == 0) literals(stretch.newPosition(begin), end - begin);
                else match(begin, end, t->distance, stretch);
            }
            newAt = stretch.newPosition(stretch.oldEnd);
        }
        literals(newAt, editedSize - newAt);
        return std::move(out_);
    }

private:
    static constexpr unsigned pageBits = 8;

    // The kept stretch holding old position at, or the first one after it.
    const KeptStretch* stretchFrom(std::size_t at) const {
        std::size_t stretch = pageFirst_[at >> pageBits];
        while (stretch < kept_.size() && kept_[stretch].oldEnd <= at) ++stretch;
        return stretch < kept_.size() ? &kept_[stretch] : nullptr;
    }

    // The part [begin, end) of a match whose destination lies in stretch:
    // kept where its source lies in kept text too, in pieces, each with its
    // distance worked out again; the rest becomes literals.
    void match(std::size_t begin, std::size_t end, std::size_t distance, const KeptStretch& stretch) {
        while (begin < end) {
            const std::size_t source = begin - distance;
            const KeptStretch* from = stretchFrom(source);
            if (from && from->oldBegin <= source) {
                const std::size_t pieceEnd = std::min(end, from->oldEnd + distance);
                const std::size_t newDistance = stretch.newPosition(begin) - from->newPosition(source);
                if (pieceEnd - begin >= 3 && newDistance >= 1 && newDistance <= maxMatchDistance)
                    out_.push_back({static_cast<std::uint32_t>(stretch.newPosition(begin)),
                                    static_cast<std::uint16_t>(pieceEnd - begin), static_cast<std::uint16_t>(newDistance)});
                else
                    literals(stretch.newPosition(begin), pieceEnd - begin);
                begin = pieceEnd;
            } else {
                const std::size_t pieceEnd = from ? std::min(end, from->oldBegin + distance) : end;
                literals(stretch.newPosition(begin), pieceEnd - begin);
                begin = pieceEnd;
            }
        }
    }

    void literals(std::size_t newPosition, std::size_t count) {
        while (count > 0) {
            DeflateToken* last = out_.empty() ? nullptr : &out_.back();
            if (last && last->distance == 0 && last->position + last->length == newPosition && last->length < 0xFFFF) {
                const std::size_t take = std::min<std::size_t>(count, 0xFFFFu - last->length);
                last->length = static_cast<std::uint16_t>(last->length + take);
                newPosition += take;
                count -= take;
            } else {
                const std::size_t take = std::min<std::size_t>(count, 0xFFFF);
                out_.push_back({static_cast<std::uint32_t>(newPosition), static_cast<std::uint16_t>(take), 0});
                newPosition += take;
                count -= take;
            }
        }
    }

    const std::vector<DeflateToken>& tokens_;
    const std::vector<KeptStretch>& kept_;
    std::vector<std::uint32_t> pageFirst_;
    std::vector<DeflateToken> out_;
};

// Looks for matches inside the literal runs: the new text of a document
// mostly repeats itself (a value filled in at every occurrence of its tag).
// Greedy, one candidate per hash of four bytes, and only literal positions
// are hashed, so the cost follows the new text, not the whole part.
std::vector<DeflateToken> withLiteralMatches(const std::vector<DeflateToken>& tokens, std::string_view text) {
    constexpr unsigned hashBits = 12;
    constexpr std::size_t minimum = 4;
    std::vector<std::uint32_t> head(std::size_t{1} << hashBits, 0); // position + 1, 0 for none
    const auto hashAt = [&](std::size_t at) {
        std::uint32_t word;
        std::memcpy(&word, text.data() + at, 4);
        return (word * 2654435761u) >> (32 - hashBits);
    };
    std::vector<DeflateToken> out;
    out.reserve(tokens.size() + tokens.size() / 4);
    for (const DeflateToken& token : tokens) {
        if (token.distance != 0 || token.length < minimum) {
            // A kept match's start is a likely source for new text too.
            if (token.position + minimum <= text.size()) head[hashAt(token.position)] = token.position + 1;
            out.push_back(token);
            continue;
        }
        const std::size_t end = token.position + std::size_t{token.length};
        std::size_t literalStart = token.position;
        std::size_t at = token.position;
        while (at + minimum <= end) {
            const std::uint32_t hash = hashAt(at);
            const std::size_t candidate = head[hash];
            head[hash] = static_cast<std::uint32_t>(at + 1);
            std::size_t length = 0;
            if (candidate != 0 && at - (candidate - 1) <= maxMatchDistance) {
                const std::size_t from = candidate - 1;
                const std::size_t most = std::min(end - at, maxMatchLength);
                // Eight bytes at a time while they agree, then byte by byte.
                while (length + 8 <= most) {
                    std::uint64_t a, b;
                    std::memcpy(&a, text.data() + from + length, 8);
                    std::memcpy(&b, text.data() + at + length, 8);
                    if (a != b) break;
                    length += 8;
                }
                while (length < most && text[from + length] == text[at + length]) ++length;
            }
            if (length < minimum) {
                ++at;
                continue;
            }
            if (at > literalStart)
                out.push_back({static_cast<std::uint32_t>(literalStart), static_cast<std::uint16_t>(at - literalStart), 0});
            out.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint16_t>(length),
                           static_cast<std::uint16_t>(at - (candidate - 1))});
            for (std::size_t i = at + 1; i < at + length && i + minimum <= text.size(); ++i)
                head[hashAt(i)] = static_cast<std::uint32_t>(i + 1);
            at += length;
            literalStart = at;
        }
        if (end > literalStart)
            out.push_back({static_cast<std::uint32_t>(literalStart), static_cast<std::uint16_t>(end - literalStart), 0});
    }
    return out;
}

} // namespace

DeflateSplicer::DeflateSplicer(std::string text) : text_(std::move(text)) {
    if (text_.empty() || text_.size() > 0xFFFFFFFFu) return;
    std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(templateLevel));
    if (!compressor) return;
    std::string deflated(libdeflate_deflate_compress_bound(compressor.get(), text_.size()), '\0');
    const std::size_t size =
        libdeflate_deflate_compress(compressor.get(), text_.data(), text_.size(), deflated.data(), deflated.size());
    if (size == 0) return;
    deflated.resize(size);
    std::optional<std::vector<DeflateToken>> tokens = readDeflateTokens(deflated, text_);
    if (!tokens) return;
    tokens_ = std::move(*tokens);
    ready_ = true;
}

std::optional<DeflatedText> DeflateSplicer::deflate(std::string_view edited, std::span<const TextSplice> splices) const {
    if (!ready_ || edited.size() > 0xFFFFFFFFu) return std::nullopt;
    const std::optional<std::vector<KeptStretch>> kept = keptStretches(text_, edited, splices);
    if (!kept) return std::nullopt;
    const std::vector<DeflateToken> tokens =
        withLiteralMatches(TokenSplicer(tokens_, *kept, text_.size()).run(edited.size()), edited);

    DeflatedText result;
    result.bytes = writeDeflateTokens(tokens, edited);

    // The proof: the stream inflates to exactly the edited text.
    std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor) return std::nullopt;
    std::unique_ptr<char[]> inflated(new char[edited.size() + 1]);
    std::size_t inflatedSize = 0;
    if (libdeflate_deflate_decompress(decompressor.get(), result.bytes.data(), result.bytes.size(), inflated.get(),
                                      edited.size() + 1, &inflatedSize) != LIBDEFLATE_SUCCESS ||
        inflatedSize != edited.size() || std::memcmp(inflated.get(), edited.data(), edited.size()) != 0)
        return std::nullopt;
    result.crc = static_cast<std::uint32_t>(libdeflate_crc32(0, edited.data(), edited.size()));
    return result;
}

} // namespace paperloom::ooxml
