// Reads a deflate stream into its tokens, in the manner of a plain inflater
// that keeps the literals and matches instead of only their output. Every
// read is bounds-checked; any anomaly ends the reading with no answer.

#include "platform/ooxml/deflate/DeflateTokens.h"

#include <array>
#include <cstring>

namespace paperloom::ooxml {

namespace {

// Decodes deflate blocks while checking the output against a text already known, and yields the
// literal runs and matches that make it up. readDeflateTokens drives a TokenReader, whose run loop
// sends each block to the stored, fixed or dynamic path; the two Huffman paths build their codes
// and share one symbol loop. The output rebuilt so far serves as the history that matches copy
// from and gives each token its position. Reads past the end only set a flag, so the callers test
// it before a result counts.
constexpr int maxCodeBits = 15;

// Indexed by symbol - 257, together with lengthExtra: symbol 266 is index 9, base 13 with one
// extra bit, so length 13 or 14.
constexpr std::array<std::uint16_t, 29> lengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> lengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Indexed by distance symbol, together with distanceExtra. The farthest distance is 24577 plus 13
// extra bits, 24577 + 8191 = 32768, which still fits the token's 16 bits.
constexpr std::array<std::uint16_t, 30> distanceBase = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                        33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> distanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block sends the lengths of its code-length code. A block may stop
// early, and the symbols it leaves out keep length 0.
constexpr std::array<std::uint8_t, 19> codeLengthOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Bits least significant first, as deflate packs them; reading past the end
// sets failed and yields zeros.
class BitReader {
public:
    explicit BitReader(std::string_view bytes) : bytes_(bytes) {}

    std::uint32_t bits(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) value |= static_cast<std::uint32_t>(bit()) << i;
        return value;
    }
    int bit() {
        if (position_ >= bytes_.size() * 8) {
            failed = true;
            return 0;
        }
        const auto byte = static_cast<unsigned char>(bytes_[position_ / 8]);
        const int value = (byte >> (position_ % 8)) & 1;
        ++position_;
        return value;
    }
    // Rounds up and leaves an aligned position alone: 3 becomes 8, 8 stays 8.
    void toByteBoundary() { position_ = (position_ + 7) / 8 * 8; }
    std::size_t bytePosition() const { return position_ / 8; }
    // Does no bounds check of its own; the caller must have made sure that count bytes remain.
    void skipBytes(std::size_t count) { position_ += count * 8; }
    std::string_view bytes() const { return bytes_; }

    // Once set it stays set, so one test after several reads covers them all.
    bool failed = false;

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

// A canonical Huffman code: how many codes of each length, and the symbols
// in code order.
struct HuffmanCode {
    std::array<std::uint16_t, maxCodeBits + 1> counts{};
    std::array<std::uint16_t, 288> symbols{};

    // False for lengths that oversubscribe the code space; an incomplete code
    // is accepted, as inflaters do, and fails only if an unused code turns up.
    bool build(const std::uint8_t* lengths, std::size_t count) {
        counts.fill(0);
        for (std::size_t i = 0; i < count; ++i) ++counts[lengths[i]];
        // The number of codes still free at the current length: it doubles with each further bit
        // and drops by the codes used. Below zero there are more codes than bit patterns; above
        // zero at the end, the code is incomplete.
        int left = 1;
        for (int length = 1; length <= maxCodeBits; ++length) {
            left = left * 2 - counts[static_cast<std::size_t>(length)];
            if (left < 0) return false;
        }
        // Where each length's symbols start in the table. Lengths {2, 1, 3, 3} for symbols 0 to 3
        // give starts 0, 1 and 2 for lengths 1, 2 and 3, and the table 1, 0, 2, 3.
        std::array<std::uint16_t, maxCodeBits + 2> offsets{};
        for (std::size_t length = 1; length <= maxCodeBits; ++length)
            offsets[length + 1] = static_cast<std::uint16_t>(offsets[length] + counts[length]);
        for (std::size_t i = 0; i < count; ++i)
            if (lengths[i] != 0) symbols[offsets[lengths[i]]++] = static_cast<std::uint16_t>(i);
        return true;
    }

    // The next symbol, or -1.
    int decode(BitReader& in) const {
        // code is the bits read so far, first the lowest code of the current length, index the
        // table place of that code's symbol. With lengths {2, 1, 3, 3}, bits 1 then 0 miss at
        // length 1, then give code 2, first 2, index 1, hence symbol 0.
        int code = 0, first = 0, index = 0;
        for (std::size_t length = 1; length <= maxCodeBits; ++length) {
            code |= in.bit();
            const int count = counts[length];
            if (code - first < count) return symbols[static_cast<std::size_t>(index + code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
            if (in.failed) return -1;
        }
        return -1;
    }
};

class TokenReader {
public:
    // Both views are kept, not copied, so the bytes behind them must outlive the reader.
    TokenReader(std::string_view deflated, std::string_view text) : in_(deflated), text_(text) {}

    bool run() {
        bool last = false;
        while (!last) {
            last = in_.bit() == 1;
            const std::uint32_t type = in_.bits(2);
            bool ok = false;
            if (type == 0) ok = stored();
            else if (type == 1) ok = fixedBlock();
            else if (type == 2) ok = dynamicBlock();
            if (!ok || in_.failed) return false;
        }
        // Each byte was compared as it was produced, so only a stream that ends short of the text
        // is left to catch.
        return out_.size() == text_.size();
    }
    // Empties the reader's list, so call it once, after run has succeeded.
    std::vector<DeflateToken> takeTokens() { return std::move(tokens_); }

private:
    bool stored() {
        in_.toByteBoundary();
        const std::size_t at = in_.bytePosition();
        const std::string_view bytes = in_.bytes();
        if (at + 4 > bytes.size()) return false;
        const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at + i])); };
        const unsigned length = byte(0) | byte(1) << 8;
        const unsigned complement = byte(2) | byte(3) << 8;
        // The length is followed by its ones' complement; a mismatch means this is no valid stored
        // block. The size test comes first so that the loop below can index the input directly.
        if ((length ^ 0xFFFFu) != complement || at + 4 + length > bytes.size()) return false;
        for (unsigned i = 0; i < length; ++i)
            if (!literal(bytes[at + 4 + i])) return false;
        // The loop read past the bit position without moving it, so header and data are skipped
        // here.
        in_.skipBytes(4 + length);
        return true;
    }

    bool fixedBlock() {
        std::array<std::uint8_t, 288 + 30> lengths{};
        // Symbols 286 and 287 get lengths because the canonical codes depend on them, though
        // codes() refuses both.
        for (std::size_t i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
        // Thirty of the 32 five-bit codes are assigned; the other two make decode return -1.
        for (std::size_t i = 288; i < lengths.size(); ++i) lengths[i] = 5;
        HuffmanCode literals, distances;
        if (!literals.build(lengths.data(), 288) || !distances.build(lengths.data() + 288, 30)) return false;
        return codes(literals, distances);
    }

    bool dynamicBlock() {
        const std::size_t literalCount = in_.bits(5) + 257;
        const std::size_t distanceCount = in_.bits(5) + 1;
        const std::size_t lengthCodeCount = in_.bits(4) + 4;
        // The five-bit fields can reach 288 and 32, more than the lengths array below holds.
        if (literalCount > 286 || distanceCount > 30) return false;
        std::array<std::uint8_t, 19> codeLengths{};
        for (std::size_t i = 0; i < lengthCodeCount; ++i) codeLengths[codeLengthOrder[i]] = static_cast<std::uint8_t>(in_.bits(3));
        HuffmanCode lengthCode;
        if (!lengthCode.build(codeLengths.data(), codeLengths.size())) return false;

        std::array<std::uint8_t, 286 + 30> lengths{};
        std::size_t filled = 0;
        // Literal and distance lengths form one sequence, so a repeat may run across the border
        // between them.
        while (filled < literalCount + distanceCount) {
            const int symbol = lengthCode.decode(in_);
            if (symbol < 0) return false;
            if (symbol < 16) {
                lengths[filled++] = static_cast<std::uint8_t>(symbol);
                continue;
            }
            std::uint8_t value = 0;
            std::size_t repeat = 0;
            if (symbol == 16) {
                // Symbol 16 repeats the previous length, and at the start there is none.
                if (filled == 0) return false;
                value = lengths[filled - 1];
                repeat = 3 + in_.bits(2);
            } else if (symbol == 17) {
                repeat = 3 + in_.bits(3);
            } else {
                repeat = 11 + in_.bits(7);
            }
            if (filled + repeat > literalCount + distanceCount) return false;
            while (repeat-- > 0) lengths[filled++] = value;
        }
        // Without a code for 256 the block could never end.
        if (lengths[256] == 0) return false;
        HuffmanCode literals, distances;
        if (!literals.build(lengths.data(), literalCount) || !distances.build(lengths.data() + literalCount, distanceCount))
            return false;
        return codes(literals, distances);
    }

    bool codes(const HuffmanCode& literals, const HuffmanCode& distances) {
        for (;;) {
            const int symbol = literals.decode(in_);
            if (symbol < 0) return false;
            if (symbol < 256) {
                if (!literal(static_cast<char>(symbol))) return false;
                continue;
            }
            if (symbol == 256) return true;
            const auto lengthSymbol = static_cast<std::size_t>(symbol - 257);
            // Turns away 286 and 287, which would index past the length tables.
            if (lengthSymbol >= lengthBase.size()) return false;
            const std::size_t length = lengthBase[lengthSymbol] + in_.bits(lengthExtra[lengthSymbol]);
            const int distanceSymbol = distances.decode(in_);
            if (distanceSymbol < 0 || static_cast<std::size_t>(distanceSymbol) >= distanceBase.size()) return false;
            const auto d = static_cast<std::size_t>(distanceSymbol);
            const std::size_t distance = distanceBase[d] + in_.bits(distanceExtra[d]);
            // A match may not reach back before the start of the output, nor run past the text;
            // the second test also keeps the memcmp below within bounds.
            if (in_.failed || distance > out_.size() || out_.size() + length > text_.size()) return false;
            tokens_.push_back({static_cast<std::uint32_t>(out_.size()), static_cast<std::uint16_t>(length),
                               static_cast<std::uint16_t>(distance)});
            // Byte by byte: a match may overlap the bytes it is copying.
            for (std::size_t i = 0; i < length; ++i) out_.push_back(out_[out_.size() - distance]);
            if (std::memcmp(out_.data() + out_.size() - length, text_.data() + out_.size() - length, length) != 0)
                return false;
        }
    }

    // Accepts a byte only if it is the next one of the text. Neighbouring literals grow one token
    // with distance 0, even across block borders, until its 16-bit length is full: 70000 literals
    // in a row become tokens of 65535 and 4465.
    bool literal(char byte) {
        if (out_.size() >= text_.size() || text_[out_.size()] != byte) return false;
        DeflateToken* last = tokens_.empty() ? nullptr : &tokens_.back();
        if (last && last->distance == 0 && last->length < 0xFFFF) ++last->length;
        else tokens_.push_back({static_cast<std::uint32_t>(out_.size()), 1, 0});
        out_.push_back(byte);
        return true;
    }

    BitReader in_;
    std::string_view text_;
    std::string out_;
    std::vector<DeflateToken> tokens_;
};

} // namespace

std::optional<std::vector<DeflateToken>> readDeflateTokens(std::string_view deflated, std::string_view text) {
    // Token positions are 32-bit offsets into the text.
    if (text.size() > 0xFFFFFFFFu) return std::nullopt;
    TokenReader reader(deflated, text);
    if (!reader.run()) return std::nullopt;
    return reader.takeTokens();
}

} // namespace paperloom::ooxml
