#pragma once

// Deflate streams as LZ77 tokens: reading a stream back into the literals and
// matches it is made of, and Huffman-coding a token list into a new stream.
// Both work on streams this program made itself; neither throws: the reader
// answers nothing for a stream it cannot follow, so callers fall back to
// compressing the text afresh.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paperloom::ooxml {

// A stretch of the uncompressed text starting at position: a match copies
// length bytes (3 to 258) from distance (1 to 32768) bytes back; distance 0
// stands for length literal bytes (none at all when length is 0), taken from
// the text itself.
struct DeflateToken {
    std::uint32_t position = 0;
    std::uint16_t length = 0;
    std::uint16_t distance = 0;
};

constexpr std::size_t maxMatchLength = 258;
constexpr std::size_t maxMatchDistance = 32768;

// The tokens of deflated, which must inflate to exactly text; nothing when the
// stream is malformed, ends early, or inflates to anything else.
std::optional<std::vector<DeflateToken>> readDeflateTokens(std::string_view deflated, std::string_view text);

// A complete deflate stream (Huffman-coded blocks, the last one final) of
// tokens, which cover text from its start to its end in order.
std::string writeDeflateTokens(const std::vector<DeflateToken>& tokens, std::string_view text);

} // namespace paperloom::ooxml
