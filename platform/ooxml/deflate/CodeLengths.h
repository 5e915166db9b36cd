#pragma once

// The code lengths of a Huffman code with a length limit, as deflate's
// dynamic blocks need them: 15 bits for literals, lengths and distances,
// 7 bits for the code that sends the code lengths themselves.

#include <cstdint>
#include <vector>

namespace paperloom::ooxml {

// Writes into lengths[0..frequencies.size()) the code length of every symbol,
// 0 for a symbol of frequency 0, none longer than maxBits (1 to 15), with
// the code complete (its Kraft sum exactly 1). When fewer than two symbols
// occur, the first unused ones are given frequency 1 in frequencies, so that
// at least two get a code (inflaters refuse an incomplete code of one
// symbol). frequencies.size() must be at most 2^maxBits.
//
// The lengths are the least costly under the limit (the sum of frequency
// times length is the smallest any prefix code of lengths up to maxBits
// reaches): minimum-redundancy (Huffman) lengths whenever those fit, the
// optimum that package-merge finds under the limit otherwise.
void limitedCodeLengths(std::vector<std::uint32_t>& frequencies, int maxBits, std::uint8_t* lengths);

} // namespace paperloom::ooxml
