#include "platform/ooxml/deflate/DeflateSplicer.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>

namespace paperloom::ooxml {

namespace {

// The template is compressed once per run, so it gets libdeflate's thorough
// search: level 11 parses some 3% tighter than 10 on letters, in twice the
// time (about 0.1 s for a 400 KiB main part), while 12 adds little more. That
// search runs at about 3 MB/s, though, and the first document waits for it:
// a main part past 1 MiB gets level 9 instead, some five times as fast and
// about 2% larger (a 5.3 MB letter's first document comes after 0.35 s of the
// whole run instead of 1.5 s, its main part at 0.98 of zlib level 6's size
// instead of 0.96).
// Copies up to this size are compressed by zlib at level 6 as well; past
// it, zlib's time would pass the splicer's own several times over.
constexpr std::size_t checkedAgainstZlib = 32 * 1024;

bool quick(std::size_t textSize) { return textSize > (std::size_t{1} << 20); }
int templateLevel(std::size_t textSize) { return quick(textSize) ? 9 : 11; }

struct CompressorFree {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// Marks, while a row's tokens are put together, literal bytes the template's
// own parse did not choose: new text, and the pieces of template matches that
// an edit cut off from their source. Only these are searched for matches
// again; the template's literals had none worth taking.
constexpr std::uint16_t newLiteral = 0xFFFF;
static_assert(newLiteral > maxMatchDistance);

// A stretch of the original text kept in the edited one, from newBegin on.
struct KeptStretch {
    std::size_t oldBegin;
    std::size_t oldEnd;
    std::size_t newBegin;

    std::size_t newPosition(std::size_t oldPosition) const { return oldPosition - oldBegin + newBegin; }
};

// How many of the first most bytes of a and b agree: eight bytes at a time,
// the first difference found from the lowest differing bit.
std::size_t commonPrefix(const char* a, const char* b, std::size_t most) {
    std::size_t length = 0;
    while (length + 8 <= most) {
        std::uint64_t x, y;
        std::memcpy(&x, a + length, 8);
        std::memcpy(&y, b + length, 8);
        if (x != y) {
            if constexpr (std::endian::native == std::endian::little)
                return length + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
            break;
        }
        length += 8;
    }
    while (length < most && a[length] == b[length]) ++length;
    return length;
}

// How many of the most bytes before aEnd and bEnd agree, eight at a time.
std::size_t commonSuffix(const char* aEnd, const char* bEnd, std::size_t most) {
    std::size_t length = 0;
    while (length + 8 <= most) {
        std::uint64_t x, y;
        std::memcpy(&x, aEnd - length - 8, 8);
        std::memcpy(&y, bEnd - length - 8, 8);
        if (x != y) {
            if constexpr (std::endian::native == std::endian::little)
                return length + static_cast<std::size_t>(std::countl_zero(x ^ y) / 8);
            break;
        }
        length += 8;
    }
    while (length < most && aEnd[-1 - static_cast<std::ptrdiff_t>(length)] == bEnd[-1 - static_cast<std::ptrdiff_t>(length)])
        ++length;
    return length;
}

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
        const std::size_t same =
            commonPrefix(original.data() + oldBegin, edited.data() + newBegin, std::min(oldEnd - oldBegin, newEnd - newBegin));
        oldBegin += same;
        newBegin += same;
        const std::size_t sameEnd =
            commonSuffix(original.data() + oldEnd, edited.data() + newEnd, std::min(oldEnd - oldBegin, newEnd - newBegin));
        oldEnd -= sameEnd;
        newEnd -= sameEnd;
        if (oldBegin > oldAt) kept.push_back({oldAt, oldBegin, newAt});
        oldAt = oldEnd;
        newAt = newEnd;
    }
    if (original.size() - oldAt != edited.size() - newAt) return std::nullopt;
    if (original.size() > oldAt) kept.push_back({oldAt, original.size(), newAt});
    return kept;
}

// Where the original text's positions went: the kept stretches, and for each
// page of the original text the first stretch ending past its start, so that
// finding the stretch of a position is a short scan.
class KeptText {
public:
    KeptText(const std::vector<KeptStretch>& kept, std::size_t originalSize) : kept_(kept) {
        pageFirst_.resize((originalSize >> pageBits) + 1);
        std::size_t stretch = 0;
        for (std::size_t page = 0; page < pageFirst_.size(); ++page) {
            while (stretch < kept_.size() && kept_[stretch].oldEnd <= page << pageBits) ++stretch;
            pageFirst_[page] = static_cast<std::uint32_t>(stretch);
        }
    }

    const std::vector<KeptStretch>& stretches() const { return kept_; }

    // The kept stretch holding old position at, or the first one after it.
    const KeptStretch* from(std::size_t at) const {
        std::size_t stretch = pageFirst_[at >> pageBits];
        while (stretch < kept_.size() && kept_[stretch].oldEnd <= at) ++stretch;
        return stretch < kept_.size() ? &kept_[stretch] : nullptr;
    }

private:
    static constexpr unsigned pageBits = 8;

    const std::vector<KeptStretch>& kept_;
    std::vector<std::uint32_t> pageFirst_;
};

// The edited text's tokens, in order, in edited-text positions, and which of
// them are template matches an edit cut into (their source chosen for bytes
// that are gone, so a nearer one may now serve).
struct SplicedTokens {
    std::vector<DeflateToken> tokens;
    std::vector<std::uint32_t> cutMatches; // indexes into tokens, ascending
};

// Builds the edited text's tokens.
class TokenSplicer {
public:
    TokenSplicer(const std::vector<DeflateToken>& tokens, const KeptText& kept)
        : tokens_(tokens), keptText_(kept) {}

    SplicedTokens run(std::size_t editedSize) {
        const std::vector<KeptStretch>& kept = keptText_.stretches();
        out_.reserve(tokens_.size() + kept.size() * 2);
        std::size_t newAt = 0;
        auto token = tokens_.begin();
        for (const KeptStretch& stretch : kept) {
            literals(newAt, stretch.newBegin - newAt);
            while (token != tokens_.end() && token->position + token->length <= stretch.oldBegin) ++token;
            const std::size_t shift = stretch.newBegin - stretch.oldBegin; // modulo 2^64 when the text shrank
            for (auto t = token; t != tokens_.end() && t->position < stretch.oldEnd; ++t) {
                // Most tokens lie wholly in the stretch, their source too:
                // they move with it unchanged.
                if (t->position >= stretch.oldBegin && t->position + t->length <= stretch.oldEnd &&
                    (t->distance == 0 || t->position - t->distance >= stretch.oldBegin)) {
                    if (t->distance == 0) literals(t->position + shift, t->length, false);
                    else out_.push_back({static_cast<std::uint32_t>(t->position + shift), t->length, t->distance});
                    continue;
                }
                const std::size_t begin = std::max<std::size_t>(t->position, stretch.oldBegin);
                const std::size_t end = std::min<std::size_t>(t->position + t->length, stretch.oldEnd);
                if (t->distance == 0) literals(stretch.newPosition(begin), end - begin, false);
                else match(begin, end, t->distance, stretch, begin != t->position || end != t->position + t->length);
            }
            newAt = stretch.newPosition(stretch.oldEnd);
        }
        literals(newAt, editedSize - newAt);
        return {std::move(out_), std::move(cutMatches_)};
    }

private:
    // The part [begin, end) of a match whose destination lies in stretch:
    // kept where its source lies in kept text too, in pieces, each with its
    // distance worked out again; the rest becomes literals. cut tells that
    // the part is not the whole match.
    void match(std::size_t begin, std::size_t end, std::size_t distance, const KeptStretch& stretch, bool cut) {
        const std::size_t wholeBegin = begin, wholeEnd = end;
        while (begin < end) {
            const std::size_t source = begin - distance;
            const KeptStretch* from = keptText_.from(source);
            if (from && from->oldBegin <= source) {
                const std::size_t pieceEnd = std::min(end, from->oldEnd + distance);
                const std::size_t newDistance = stretch.newPosition(begin) - from->newPosition(source);
                if (pieceEnd - begin >= 3 && newDistance >= 1 && newDistance <= maxMatchDistance) {
                    out_.push_back({static_cast<std::uint32_t>(stretch.newPosition(begin)),
                                    static_cast<std::uint16_t>(pieceEnd - begin), static_cast<std::uint16_t>(newDistance)});
                    if (cut || begin != wholeBegin || pieceEnd != wholeEnd)
                        cutMatches_.push_back(static_cast<std::uint32_t>(out_.size() - 1));
                }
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

    // count literal bytes from newPosition on, joined to the literals just
    // before them; the joined run is new if either part is.
    void literals(std::size_t newPosition, std::size_t count, bool isNew = true) {
        const std::uint16_t kind = isNew ? newLiteral : 0;
        while (count > 0) {
            DeflateToken* last = out_.empty() ? nullptr : &out_.back();
            if (last && (last->distance == 0 || last->distance == newLiteral) &&
                last->position + last->length == newPosition && last->length < 0xFFFF) {
                const std::size_t take = std::min<std::size_t>(count, 0xFFFFu - last->length);
                last->length = static_cast<std::uint16_t>(last->length + take);
                if (isNew) last->distance = newLiteral;
                newPosition += take;
                count -= take;
            } else {
                const std::size_t take = std::min<std::size_t>(count, 0xFFFF);
                out_.push_back({static_cast<std::uint32_t>(newPosition), static_cast<std::uint16_t>(take), kind});
                newPosition += take;
                count -= take;
            }
        }
    }

    const std::vector<DeflateToken>& tokens_;
    const KeptText& keptText_;
    std::vector<DeflateToken> out_;
    std::vector<std::uint32_t> cutMatches_;
};

// Grows every match into the literals beside it while the bytes agree with
// those as far back: an edit leaves matches of the template ending or
// starting at its edge, and the value put there often begins or ends as the
// text copied from before does. Literals taken up whole stay, empty, which
// the token writer passes over.
void growIntoLiterals(std::vector<DeflateToken>& tokens, std::string_view text) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        DeflateToken& match = tokens[i];
        if (match.distance == 0) continue;
        if (i + 1 < tokens.size() && tokens[i + 1].distance == 0) {
            DeflateToken& after = tokens[i + 1];
            while (after.length > 0 && match.length < maxMatchLength &&
                   text[match.position + match.length] == text[match.position + match.length - match.distance]) {
                ++match.length;
                ++after.position;
                --after.length;
            }
        }
        if (i > 0 && tokens[i - 1].distance == 0) {
            DeflateToken& before = tokens[i - 1];
            while (before.length > 0 && match.length < maxMatchLength && match.position > match.distance &&
                   text[match.position - 1] == text[match.position - 1 - match.distance]) {
                --match.position;
                ++match.length;
                --before.length;
            }
        }
    }
}

// The hash of the four bytes from at, in bits bits.
std::uint32_t fourByteHash(std::string_view text, std::size_t at, unsigned bits) {
    std::uint32_t word;
    std::memcpy(&word, text.data() + at, 4);
    return (word * 2654435761u) >> (32 - bits);
}

constexpr unsigned originalHashBits = 14;

// The original text's positions grouped by the hash of their four bytes,
// ascending within each group: bucketStart[h] to bucketStart[h + 1] index
// positions.
struct OriginalIndex {
    std::span<const std::uint32_t> bucketStart;
    std::span<const std::uint32_t> positions;
};

// Looks for matches inside the new literals, in two places: in the new text
// before them, which mostly repeats itself (a value filled in at every
// occurrence of its tag) and the markup around it, through hash chains over
// the new literals' positions and the start of every other token; and, where
// those find nothing, in the kept text of the last 32 KiB, through the
// original text's index made once for the template, each candidate moved to
// where its stretch now stands. A few candidates each, and a short match put
// off by a byte when the next position starts a longer one. The cost follows
// the new text, not the whole part.
std::vector<DeflateToken> withNewLiteralsMatched(const SplicedTokens& spliced, std::string_view text,
                                                 const KeptText& kept, const OriginalIndex& original) {
    const std::vector<DeflateToken>& tokens = spliced.tokens;
    auto nextCut = spliced.cutMatches.begin();
    constexpr unsigned hashBits = 13;
    constexpr std::size_t minimum = 4;
    // Candidates tried on the new text's chains (more inside a long new
    // stretch, a note or a paragraph of a value, whose words repeat far
    // apart), and in the kept text when the chains had no match at all.
    // Against the values workload's 1,000 letters (names, notes of several
    // lines, text of a few hundred characters), 8 on the chains alone left
    // one letter in ten larger than zlib level 6 makes it, by up to 1.9%;
    // these leave none, for about 0.4 M more instructions a letter (2 M on
    // the large letter, whose short new stretches mostly find nothing).
    constexpr int candidates = 8;
    constexpr int candidatesInLongText = 48;
    constexpr std::size_t longText = 64;
    constexpr int originalCandidates = 4;
    constexpr std::size_t lazyBelow = 8;
    // Hash chains as zlib keeps them: the latest position of each hash, and
    // for each position of the last 32 KiB the one before it of the same
    // hash. A link overwritten by a later position is seen by its not
    // leading back, and ends the chain. Links are read only at positions
    // remembered, whose slots are written first, so they start unset.
    constexpr std::size_t window = maxMatchDistance;
    std::vector<std::uint32_t> head(std::size_t{1} << hashBits, 0);  // position + 1, 0 for none
    const auto previous = std::make_unique_for_overwrite<std::uint32_t[]>(window); // likewise
    const auto hashAt = [&](std::size_t at) { return fourByteHash(text, at, hashBits); };
    const auto remember = [&](std::size_t at) {
        if (at + minimum > text.size()) return;
        std::uint32_t& latest = head[hashAt(at)];
        previous[at % window] = latest;
        latest = static_cast<std::uint32_t>(at + 1);
    };
    // The candidate before from on its chain, + 1; 0 at the chain's end.
    const auto before = [&](std::size_t from) -> std::size_t {
        const std::size_t next = previous[from % window];
        return next != 0 && next - 1 < from ? next : 0;
    };
    // The kept stretch the positions looked up last lie in or after: they
    // only move forward.
    const std::vector<KeptStretch>& stretches = kept.stretches();
    std::size_t stretchAt = 0;
    // How far the kept text before new position at reaches in the original:
    // every original position below it that was kept now stands before at.
    const auto originalBound = [&](std::size_t at) -> std::size_t {
        while (stretchAt + 1 < stretches.size() && stretches[stretchAt + 1].newBegin <= at) ++stretchAt;
        if (stretches.empty() || stretches[stretchAt].newBegin > at) return 0;
        const KeptStretch& stretch = stretches[stretchAt];
        return std::min(stretch.oldEnd, stretch.oldBegin + (at - stretch.newBegin));
    };
    // The longest match for the bytes from at up to end, and its distance.
    int chainCandidates = candidates;
    const auto longest = [&](std::size_t at, std::size_t end, std::size_t& distance) {
        const std::size_t most = std::min(end - at, maxMatchLength);
        std::size_t best = 0;
        const auto consider = [&](std::size_t from) {
            // A candidate that differs just past the best so far cannot beat it.
            if (best >= minimum && text[from + best] != text[at + best]) return;
            const std::size_t length = commonPrefix(text.data() + from, text.data() + at, most);
            if (length > best || (length == best && at - from < distance)) {
                best = length;
                distance = at - from;
            }
        };
        int left = chainCandidates;
        for (std::size_t candidate = head[hashAt(at)]; candidate != 0 && left-- > 0 && best < most;
             candidate = before(candidate - 1)) {
            const std::size_t from = candidate - 1;
            if (at - from > maxMatchDistance) break;
            consider(from);
        }
        if (best >= minimum || original.bucketStart.empty()) return best;
        const std::size_t bound = originalBound(at);
        const std::uint32_t bucket = fourByteHash(text, at, originalHashBits);
        const std::uint32_t* const first = original.positions.data() + original.bucketStart[bucket];
        const std::uint32_t* candidate =
            std::lower_bound(first, original.positions.data() + original.bucketStart[bucket + 1], bound);
        for (left = originalCandidates; candidate != first && left-- > 0 && best < most;) {
            const std::size_t oldFrom = *--candidate;
            const KeptStretch* stretch = kept.from(oldFrom);
            if (!stretch || stretch->oldBegin > oldFrom) continue; // replaced in this copy
            const std::size_t from = stretch->newPosition(oldFrom);
            if (at - from > maxMatchDistance) break;
            consider(from);
        }
        return best;
    };
    // The distance of the nearest earlier copy of a match's bytes, nearer
    // than its own source; 0 for none. Candidates come nearest first, and
    // most are told apart by the match's last byte.
    const auto nearerSource = [&](const DeflateToken& match) -> std::size_t {
        if (match.length < minimum) return 0;
        const std::size_t at = match.position, last = match.length - std::size_t{1};
        int left = candidates;
        for (std::size_t candidate = head[hashAt(at)]; candidate != 0 && left-- > 0; candidate = before(candidate - 1)) {
            const std::size_t from = candidate - 1;
            if (at - from >= match.distance) break;
            if (text[from + last] == text[at + last] && std::memcmp(text.data() + from, text.data() + at, last) == 0)
                return at - from;
        }
        return 0;
    };
    std::vector<DeflateToken> out;
    out.reserve(tokens.size() + tokens.size() / 4);
    for (std::size_t index = 0; index < tokens.size(); ++index) {
        const DeflateToken& token = tokens[index];
        if (nextCut != spliced.cutMatches.end() && *nextCut == index) {
            // A nearer source of the same bytes costs fewer distance bits.
            ++nextCut;
            if (const std::size_t distance = nearerSource(token); distance != 0) {
                remember(token.position);
                out.push_back({token.position, token.length, static_cast<std::uint16_t>(distance)});
                continue;
            }
        }
        if (token.distance != newLiteral || token.length < minimum) {
            remember(token.position);
            out.push_back({token.position, token.length, token.distance == newLiteral ? std::uint16_t{0} : token.distance});
            continue;
        }
        const std::size_t end = token.position + std::size_t{token.length};
        chainCandidates = token.length >= longText ? candidatesInLongText : candidates;
        std::size_t literalStart = token.position;
        std::size_t at = token.position;
        // The match a put-off found at the next position, taken as it is:
        // nothing is remembered between, so a second search would find it again.
        std::size_t aheadLength = 0, aheadDistance = 0;
        while (at + minimum <= end) {
            std::size_t distance = 0, length = 0;
            if (aheadLength != 0) {
                length = std::exchange(aheadLength, 0);
                distance = aheadDistance;
            } else {
                length = longest(at, end, distance);
            }
            if (length < minimum) {
                remember(at++);
                continue;
            }
            remember(at);
            if (length < lazyBelow && at + 1 + minimum <= end) {
                std::size_t laterDistance = 0;
                if (const std::size_t later = longest(at + 1, end, laterDistance); later > length) {
                    ++at;
                    aheadLength = later;
                    aheadDistance = laterDistance;
                    continue;
                }
            }
            if (at > literalStart)
                out.push_back({static_cast<std::uint32_t>(literalStart), static_cast<std::uint16_t>(at - literalStart), 0});
            out.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint16_t>(length),
                           static_cast<std::uint16_t>(distance)});
            for (const std::size_t matchEnd = at + length; ++at < matchEnd;) remember(at);
            literalStart = at;
        }
        if (end > literalStart)
            out.push_back({static_cast<std::uint32_t>(literalStart), static_cast<std::uint16_t>(end - literalStart), 0});
    }
    growIntoLiterals(out, text);
    return out;
}

} // namespace

void DeflateSplicer::DecompressorFree::operator()(libdeflate_decompressor* decompressor) const {
    libdeflate_free_decompressor(decompressor);
}

void DeflateSplicer::ZlibStreamEnd::operator()(z_stream_s* stream) const {
    deflateEnd(stream);
    delete stream;
}

DeflateSplicer::DeflateSplicer(std::string_view text) : text_(text), decompressor_(libdeflate_alloc_decompressor()) {
    if (!decompressor_ || text_.empty() || text_.size() > 0xFFFFFFFFu) return;
    if (text_.size() <= 2 * checkedAgainstZlib) {
        auto stream = std::make_unique<z_stream_s>();
        if (deflateInit2(stream.get(), 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK) zlibSix_.reset(stream.release());
    }
    if (text_.size() >= 4 && !quick(text_.size())) indexFourByteStrings();
    std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(templateLevel(text_.size())));
    if (!compressor) return;
    std::string deflated(libdeflate_deflate_compress_bound(compressor.get(), text_.size()), '\0');
    const std::size_t size =
        libdeflate_deflate_compress(compressor.get(), text_.data(), text_.size(), deflated.data(), deflated.size());
    if (size == 0) return;
    deflated.resize(size);
    std::optional<std::vector<DeflateToken>> tokens = readDeflateTokens(deflated, text_);
    if (!tokens) return;
    tokens_ = std::move(*tokens);
    // The stream for a copy nothing changed: the one just read back, which
    // inflates to the text, or zlib's where that is smaller.
    original_.bytes = std::move(deflated);
    if (zlibSix_) {
        if (std::optional<std::string> zlib = zlibSixOf(text_); zlib && zlib->size() < original_.bytes.size())
            original_.bytes = std::move(*zlib);
    }
    original_.crc = static_cast<std::uint32_t>(libdeflate_crc32(0, text_.data(), text_.size()));
    ready_ = true;
}

const DeflatedText* DeflateSplicer::original() const { return ready_ ? &original_ : nullptr; }

// The text's positions grouped by the hash of their four bytes, by counting
// sort. Four bytes of index a byte of text: a main part past 1 MiB, which is
// compressed the quicker way too, goes without.
void DeflateSplicer::indexFourByteStrings() {
    const std::size_t indexed = text_.size() - 3;
    bucketStart_.assign((std::size_t{1} << originalHashBits) + 1, 0);
    for (std::size_t at = 0; at < indexed; ++at) ++bucketStart_[fourByteHash(text_, at, originalHashBits) + 1];
    for (std::size_t bucket = 1; bucket < bucketStart_.size(); ++bucket) bucketStart_[bucket] += bucketStart_[bucket - 1];
    positions_.resize(indexed);
    std::vector<std::uint32_t> next(bucketStart_.begin(), bucketStart_.end() - 1);
    for (std::size_t at = 0; at < indexed; ++at)
        positions_[next[fourByteHash(text_, at, originalHashBits)]++] = static_cast<std::uint32_t>(at);
}

std::optional<DeflatedText> DeflateSplicer::deflate(std::string_view edited, std::span<const TextSplice> splices) const {
    if (!ready_ || edited.size() > 0xFFFFFFFFu) return std::nullopt;
    const std::optional<std::vector<KeptStretch>> kept = keptStretches(text_, edited, splices);
    if (!kept) return std::nullopt;
    const KeptText keptText(*kept, text_.size());
    const std::vector<DeflateToken> tokens = withNewLiteralsMatched(
        TokenSplicer(tokens_, keptText).run(edited.size()), edited, keptText, {bucketStart_, positions_});

    DeflatedText result;
    result.bytes = writeDeflateTokens(tokens, edited);

    // The proof: the stream inflates to exactly the edited text.
    std::unique_ptr<char[]> inflated(new char[edited.size() + 1]);
    std::size_t inflatedSize = 0;
    if (libdeflate_deflate_decompress(decompressor_.get(), result.bytes.data(), result.bytes.size(), inflated.get(),
                                      edited.size() + 1, &inflatedSize) != LIBDEFLATE_SUCCESS ||
        inflatedSize != edited.size() || std::memcmp(inflated.get(), edited.data(), edited.size()) != 0)
        return std::nullopt;
    result.crc = static_cast<std::uint32_t>(libdeflate_crc32(0, edited.data(), edited.size()));
    if (zlibSix_ && edited.size() <= checkedAgainstZlib) {
        if (std::optional<std::string> zlib = zlibSixOf(edited); zlib && zlib->size() < result.bytes.size())
            result.bytes = std::move(*zlib);
    }
    return result;
}

// edited as zlib compresses it at level 6 into a raw deflate stream, through
// the stream made once; nothing if zlib fails.
std::optional<std::string> DeflateSplicer::zlibSixOf(std::string_view edited) const {
    z_stream_s& stream = *zlibSix_;
    if (deflateReset(&stream) != Z_OK) return std::nullopt;
    std::string out(deflateBound(&stream, static_cast<uLong>(edited.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(edited.data()));
    stream.avail_in = static_cast<uInt>(edited.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (::deflate(&stream, Z_FINISH) != Z_STREAM_END) return std::nullopt;
    out.resize(stream.total_out);
    return out;
}

} // namespace paperloom::ooxml
