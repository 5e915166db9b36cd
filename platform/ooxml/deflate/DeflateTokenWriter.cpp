// Huffman-codes a token list as deflate blocks: symbol frequencies per
// block, length-limited canonical codes, the code lengths run-length coded
// (or deflate's fixed codes where they come out smaller), and a 64-bit bit
// writer.

#include "platform/ooxml/deflate/CodeLengths.h"
#include "platform/ooxml/deflate/DeflateTokens.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>

namespace paperloom::ooxml {

namespace {

constexpr std::size_t literalSymbols = 286;
constexpr std::size_t fixedLiteralSymbols = 288; // two more that are never used
constexpr std::size_t distanceSymbols = 30;
constexpr std::size_t codeLengthSymbols = 19;
constexpr std::size_t endOfBlock = 256;
// Text per block: little enough that the codes follow the text's drift,
// enough that the code tables stay a small share.
constexpr std::size_t blockBytes = 128 * 1024;

constexpr std::array<std::uint8_t, 19> codeLengthOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Symbol and extra bits of every match length (3..258) and distance.
struct LengthCodes {
    std::array<std::uint16_t, maxMatchLength + 1> symbol{};
    std::array<std::uint8_t, maxMatchLength + 1> extraBits{};
    std::array<std::uint16_t, maxMatchLength + 1> extraValue{};

    constexpr LengthCodes() {
        constexpr std::array<std::uint8_t, 29> extra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        std::size_t base = 3;
        for (std::size_t code = 0; code < 28; ++code) {
            const std::size_t span = std::size_t{1} << extra[code];
            for (std::size_t i = 0; i < span; ++i) {
                symbol[base + i] = static_cast<std::uint16_t>(257 + code);
                extraBits[base + i] = extra[code];
                extraValue[base + i] = static_cast<std::uint16_t>(i);
            }
            base += span;
        }
        symbol[258] = 285; // 258 has its own code, without extra bits
        extraBits[258] = 0;
        extraValue[258] = 0;
    }
};

constexpr LengthCodes lengthCodes;

struct DistanceCode {
    std::uint16_t symbol;
    std::uint8_t extraBits;
    std::uint16_t extraValue;
};

// The distance symbol of d = distance - 1, looked up as zlib does: d itself
// below 256, d / 128 above (every symbol past 15 spans a multiple of 128).
struct DistanceCodes {
    std::array<std::uint8_t, 512> symbol{};
    std::array<std::uint16_t, 30> base{};
    std::array<std::uint8_t, 30> extraBits{};

    constexpr DistanceCodes() {
        std::size_t start = 0;
        for (std::size_t code = 0; code < 30; ++code) {
            extraBits[code] = static_cast<std::uint8_t>(code < 4 ? 0 : code / 2 - 1);
            base[code] = static_cast<std::uint16_t>(start);
            const std::size_t span = std::size_t{1} << extraBits[code];
            for (std::size_t d = start; d < start + span; ++d) {
                if (d < 256) symbol[d] = static_cast<std::uint8_t>(code);
                else symbol[256 + (d >> 7)] = static_cast<std::uint8_t>(code);
            }
            start += span;
        }
    }

    DistanceCode of(std::size_t distance) const {
        const std::size_t d = distance - 1;
        const std::uint8_t code = d < 256 ? symbol[d] : symbol[256 + (d >> 7)];
        return {code, extraBits[code], static_cast<std::uint16_t>(d - base[code])};
    }
};

constexpr DistanceCodes distanceCodes;

// Canonical codes for lengths, bit-reversed so they can be written least
// significant bit first.
void canonicalCodes(const std::uint8_t* lengths, std::size_t count, std::uint16_t* codes) {
    std::array<std::uint16_t, 16> perLength{};
    for (std::size_t i = 0; i < count; ++i) ++perLength[lengths[i]];
    perLength[0] = 0;
    std::array<std::uint16_t, 16> next{};
    std::uint32_t code = 0;
    for (std::size_t length = 1; length < 16; ++length) {
        code = (code + perLength[length - 1]) << 1;
        next[length] = static_cast<std::uint16_t>(code);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t length = lengths[i];
        if (length == 0) {
            codes[i] = 0;
            continue;
        }
        std::uint32_t value = next[length]++;
        std::uint32_t reversed = 0;
        for (std::uint8_t b = 0; b < length; ++b) {
            reversed = (reversed << 1) | (value & 1);
            value >>= 1;
        }
        codes[i] = static_cast<std::uint16_t>(reversed);
    }
}

// Bits least significant first, into memory the caller has made room in:
// eight bytes past the last whole byte written. Used as a local copy in the
// hot loops, so its state can live in registers.
class BitWriter {
public:
    explicit BitWriter(char* at) : at_(at) {}
    // Adds count bits without writing them: at most 56 bits may be added
    // between two flushes.
    void add(std::uint64_t value, unsigned count) {
        buffer_ |= value << filled_;
        filled_ += count;
    }
    // Writes out the whole bytes held, with one eight-byte store.
    void flush() {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(at_, &buffer_, 8);
        } else {
            for (int i = 0; i < 8; ++i) at_[i] = static_cast<char>(buffer_ >> (8 * i));
        }
        at_ += filled_ >> 3;
        buffer_ >>= filled_ & ~7u;
        filled_ &= 7;
    }
    // count is at most 32.
    void put(std::uint32_t value, unsigned count) {
        add(value, count);
        flush();
    }
    // Writes out the bits still held, the last byte padded with zeros.
    char* finish() {
        flush();
        if (filled_ > 0) {
            ++at_; // flush wrote that byte already
            buffer_ = 0;
            filled_ = 0;
        }
        return at_;
    }
    char* at() const { return at_; }
    void moveTo(char* at) { at_ = at; }

private:
    char* at_;
    std::uint64_t buffer_ = 0;
    unsigned filled_ = 0;
};

// The code lengths of both alphabets as code-length symbols: 16 repeats the
// previous length 3-6 times, 17 and 18 give 3-10 and 11-138 zeros.
struct LengthRun {
    std::uint8_t symbol;
    std::uint8_t extra;
};

std::vector<LengthRun> runLengthCoded(const std::uint8_t* lengths, std::size_t count) {
    std::vector<LengthRun> runs;
    for (std::size_t i = 0; i < count;) {
        const std::uint8_t value = lengths[i];
        std::size_t same = 1;
        while (i + same < count && lengths[i + same] == value) ++same;
        i += same;
        if (value == 0) {
            while (same >= 11) {
                const std::size_t take = std::min<std::size_t>(same, 138);
                runs.push_back({18, static_cast<std::uint8_t>(take - 11)});
                same -= take;
            }
            if (same >= 3) {
                runs.push_back({17, static_cast<std::uint8_t>(same - 3)});
                same = 0;
            }
        } else {
            runs.push_back({value, 0});
            --same;
            while (same >= 3) {
                const std::size_t take = std::min<std::size_t>(same, 6);
                runs.push_back({16, static_cast<std::uint8_t>(take - 3)});
                same -= take;
            }
        }
        while (same-- > 0) runs.push_back({value, 0});
    }
    return runs;
}

// The length of a literal or length symbol's code in deflate's fixed codes.
constexpr std::uint8_t fixedLiteralLength(std::size_t symbol) {
    return symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
}

// Appends one block to out, whose first used bytes are written and whose
// writer holds the bits not yet written.
void writeBlock(std::string& out, std::size_t& used, BitWriter& writer, const DeflateToken* first, const DeflateToken* last,
                std::string_view text, bool final) {
    std::vector<std::uint32_t> literalFrequencies(literalSymbols, 0), distanceFrequencies(distanceSymbols, 0);
    std::size_t literalBytes = 0, matches = 0;
    for (const DeflateToken* token = first; token != last; ++token) {
        if (token->distance == 0) {
            const char* byte = text.data() + token->position;
            for (const char* end = byte + token->length; byte != end; ++byte)
                ++literalFrequencies[static_cast<unsigned char>(*byte)];
            literalBytes += token->length;
        } else {
            ++literalFrequencies[lengthCodes.symbol[token->length]];
            ++distanceFrequencies[distanceCodes.of(token->distance).symbol];
            ++matches;
        }
    }
    ++literalFrequencies[endOfBlock];
    // At most 15 bits a literal, 48 a match, and some 600 bytes of code
    // tables and the writer's room.
    const std::size_t worstCase = (15 * literalBytes + 48 * matches) / 8 + 1024;
    if (out.size() - used < worstCase) out.resize(std::max(out.size() * 2, used + worstCase));
    BitWriter bits = writer;
    bits.moveTo(out.data() + used);

    std::array<std::uint8_t, literalSymbols + distanceSymbols> lengths{};
    limitedCodeLengths(literalFrequencies, 15, lengths.data());
    limitedCodeLengths(distanceFrequencies, 15, lengths.data() + literalSymbols);
    std::size_t literalCount = literalSymbols, distanceCount = distanceSymbols;
    while (literalCount > 257 && lengths[literalCount - 1] == 0) --literalCount;
    while (distanceCount > 1 && lengths[literalSymbols + distanceCount - 1] == 0) --distanceCount;
    // Both alphabets' lengths, back to back, are coded as one sequence.
    std::array<std::uint8_t, literalSymbols + distanceSymbols> sent{};
    std::copy_n(lengths.begin(), literalCount, sent.begin());
    std::copy_n(lengths.begin() + literalSymbols, distanceCount, sent.begin() + static_cast<std::ptrdiff_t>(literalCount));
    const std::vector<LengthRun> runs = runLengthCoded(sent.data(), literalCount + distanceCount);

    std::vector<std::uint32_t> runFrequencies(codeLengthSymbols, 0);
    for (const LengthRun& run : runs) ++runFrequencies[run.symbol];
    std::array<std::uint8_t, codeLengthSymbols> runLengths{};
    limitedCodeLengths(runFrequencies, 7, runLengths.data());
    std::array<std::uint16_t, codeLengthSymbols> runCodes{};
    canonicalCodes(runLengths.data(), codeLengthSymbols, runCodes.data());
    std::size_t orderCount = codeLengthSymbols;
    while (orderCount > 4 && runLengths[codeLengthOrder[orderCount - 1]] == 0) --orderCount;

    // A short block can cost less with deflate's fixed codes than with codes
    // of its own and their tables: whichever is smaller is written, as zlib
    // chooses, so a small part never loses to it for the tables. The extra
    // bits of lengths and distances are the same either way.
    std::size_t dynamicBits = 3 + 5 + 5 + 4 + 3 * orderCount, fixedBits = 3;
    for (const LengthRun& run : runs)
        dynamicBits += std::size_t{runLengths[run.symbol]} + (run.symbol == 16 ? 2u : run.symbol == 17 ? 3u : run.symbol == 18 ? 7u : 0u);
    for (std::size_t symbol = 0; symbol < literalSymbols; ++symbol) {
        dynamicBits += std::size_t{literalFrequencies[symbol]} * lengths[symbol];
        fixedBits += std::size_t{literalFrequencies[symbol]} * fixedLiteralLength(symbol);
    }
    for (std::size_t symbol = 0; symbol < distanceSymbols; ++symbol) {
        dynamicBits += std::size_t{distanceFrequencies[symbol]} * lengths[literalSymbols + symbol];
        fixedBits += std::size_t{distanceFrequencies[symbol]} * 5;
    }
    const bool fixed = fixedBits < dynamicBits;
    if (fixed) {
        for (std::size_t symbol = 0; symbol < literalSymbols; ++symbol) lengths[symbol] = fixedLiteralLength(symbol);
        std::fill_n(lengths.begin() + literalSymbols, distanceSymbols, std::uint8_t{5});
    }

    // The fixed codes are the canonical codes of their lengths too, over all
    // 288 symbols of the fixed alphabet: the two that never occur still take
    // their place among the 8-bit codes, before the 9-bit ones.
    std::array<std::uint16_t, fixedLiteralSymbols> literalCodes{};
    std::array<std::uint16_t, distanceSymbols> distanceHuffman{};
    if (fixed) {
        std::array<std::uint8_t, fixedLiteralSymbols> fixedLengths{};
        for (std::size_t symbol = 0; symbol < fixedLiteralSymbols; ++symbol) fixedLengths[symbol] = fixedLiteralLength(symbol);
        canonicalCodes(fixedLengths.data(), fixedLiteralSymbols, literalCodes.data());
    } else {
        canonicalCodes(lengths.data(), literalSymbols, literalCodes.data());
    }
    canonicalCodes(lengths.data() + literalSymbols, distanceSymbols, distanceHuffman.data());

    bits.put(final ? 1 : 0, 1);
    bits.put(fixed ? 1 : 2, 2);
    if (!fixed) {
        bits.put(static_cast<std::uint32_t>(literalCount - 257), 5);
        bits.put(static_cast<std::uint32_t>(distanceCount - 1), 5);
        bits.put(static_cast<std::uint32_t>(orderCount - 4), 4);
        for (std::size_t i = 0; i < orderCount; ++i) bits.put(runLengths[codeLengthOrder[i]], 3);
        for (const LengthRun& run : runs) {
            bits.put(runCodes[run.symbol], runLengths[run.symbol]);
            if (run.symbol == 16) bits.put(run.extra, 2);
            else if (run.symbol == 17) bits.put(run.extra, 3);
            else if (run.symbol == 18) bits.put(run.extra, 7);
        }
    }

    // A match's code and extra bits go out together: at most 20 and 28 bits.
    const std::uint8_t* distanceLengths = lengths.data() + literalSymbols;
    for (const DeflateToken* token = first; token != last; ++token) {
        if (token->distance == 0) {
            const char* byte = text.data() + token->position;
            // Two literals, at most 30 bits, between flushes.
            const char* end = byte + token->length;
            for (; end - byte >= 2; byte += 2) {
                const auto one = static_cast<unsigned char>(byte[0]), two = static_cast<unsigned char>(byte[1]);
                bits.add(literalCodes[one], lengths[one]);
                bits.add(literalCodes[two], lengths[two]);
                bits.flush();
            }
            if (byte != end) {
                const auto value = static_cast<unsigned char>(*byte);
                bits.put(literalCodes[value], lengths[value]);
            }
        } else {
            const std::uint16_t symbol = lengthCodes.symbol[token->length];
            bits.add(literalCodes[symbol] | std::uint32_t{lengthCodes.extraValue[token->length]} << lengths[symbol],
                     lengths[symbol] + unsigned{lengthCodes.extraBits[token->length]});
            const DistanceCode distance = distanceCodes.of(token->distance);
            bits.add(distanceHuffman[distance.symbol] | std::uint32_t{distance.extraValue} << distanceLengths[distance.symbol],
                     distanceLengths[distance.symbol] + unsigned{distance.extraBits});
            bits.flush();
        }
    }
    bits.put(literalCodes[endOfBlock], lengths[endOfBlock]);
    used = static_cast<std::size_t>(bits.at() - out.data());
    writer = bits;
}

} // namespace

std::string writeDeflateTokens(const std::vector<DeflateToken>& tokens, std::string_view text) {
    std::string out(text.size() / 4 + 1024, '\0');
    std::size_t used = 0;
    BitWriter writer(out.data());
    if (tokens.empty()) {
        writeBlock(out, used, writer, nullptr, nullptr, text, true);
    } else {
        // Blocks end at the first token past blockBytes of text.
        const DeflateToken* begin = tokens.data();
        const DeflateToken* end = begin + tokens.size();
        const DeflateToken* blockStart = begin;
        for (const DeflateToken* token = begin; token + 1 != end; ++token) {
            if (token->position - blockStart->position >= blockBytes) {
                writeBlock(out, used, writer, blockStart, token + 1, text, false);
                blockStart = token + 1;
            }
        }
        writeBlock(out, used, writer, blockStart, end, text, true);
    }
    out.resize(static_cast<std::size_t>(writer.finish() - out.data()));
    return out;
}

} // namespace paperloom::ooxml
