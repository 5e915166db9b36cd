// Length-limited Huffman code lengths:
// 1. the symbols that occur, sorted by frequency, least frequent first;
// 2. their minimum-redundancy lengths by A. Moffat and J. Katajainen's
//    in-place method ("In-place calculation of minimum-redundancy codes",
//    WADS 1995), which works in one array of the sorted frequencies, with
//    no tree and no heap;
// 3. only when one of those is longer than the limit, the optimal lengths
//    under the limit instead, by L. L. Larmore and D. S. Hirschberg's
//    package-merge ("A fast algorithm for optimal length-limited Huffman
//    codes", JACM 1990). Deflate caps literal and distance codes at 15 bits
//    and the code-length code at 7; skewed counts pass 7 bits often.

#include "platform/ooxml/deflate/CodeLengths.h"

#include <algorithm>
#include <cstddef>

namespace paperloom::ooxml {

namespace {

// Moffat and Katajainen's method on a, the frequencies in ascending order
// (at least two of them): afterwards a[i] is the code length of the symbol
// whose frequency a[i] was. The array is used three ways in turn.
void minimumRedundancyLengths(std::vector<std::size_t>& a) {
    const std::size_t n = a.size();

    // Phase 1: the Huffman merges, smallest two weights first. The merged
    // (internal) nodes are written from the front: a[next] becomes the
    // weight of the next-th merged node, and a node that is merged into a
    // later one is replaced by that node's index, its parent. root is the
    // oldest merged node not yet merged again, leaf the next unmerged symbol;
    // both queues are ascending, so each step takes the smaller of their heads.
    a[0] += a[1];
    std::size_t root = 0, leaf = 2;
    for (std::size_t next = 1; next + 1 < n; ++next) {
        if (leaf >= n || a[root] < a[leaf]) { // first child: a merged node
            a[next] = a[root];
            a[root++] = next;
        } else { // first child: a symbol
            a[next] = a[leaf++];
        }
        if (leaf >= n || (root < next && a[root] < a[leaf])) { // second child
            a[next] += a[root];
            a[root++] = next;
        } else {
            a[next] += a[leaf++];
        }
    }

    // Phase 2: the depth of every merged node, from the root (the last one,
    // a[n - 2]) down, each one deeper than its parent.
    a[n - 2] = 0;
    for (std::size_t next = n - 2; next-- > 0;) a[next] = a[a[next]] + 1;

    // Phase 3: the depth of every symbol. At each depth, the available
    // places are taken first by the merged nodes at that depth (counted in
    // taken); the rest are leaves, given to the symbols from the most
    // frequent (the back of the array) on. Each merged node opens two places
    // one level deeper.
    std::size_t available = 1, taken = 0, depth = 0;
    std::ptrdiff_t merged = static_cast<std::ptrdiff_t>(n) - 2;
    std::ptrdiff_t symbol = static_cast<std::ptrdiff_t>(n) - 1;
    while (available > 0) {
        while (merged >= 0 && a[static_cast<std::size_t>(merged)] == depth) {
            ++taken;
            --merged;
        }
        while (available > taken) {
            a[static_cast<std::size_t>(symbol--)] = depth;
            --available;
        }
        available = 2 * taken;
        ++depth;
        taken = 0;
    }
}

// Optimal code lengths of at most limit bits for the symbols of order
// (ascending frequency, 2 <= n <= 2^limit), longest first. Each symbol is a
// coin of its frequency at every depth 1..limit; the cheapest 2n - 2 coins
// of total face value n - 1 (in units of the top depth) give the code, a
// symbol's length being the number of its coins taken. The lists are built
// from the deepest level up: each level is the level below's items paired
// off ("packages"), merged with the symbols. Leaves come out of every list
// in ascending order, so the first k items of a level hold its p packages
// and the k - p least frequent symbols, and the packages stand for the
// first 2p items of the level below.
std::vector<std::size_t> packageMergeLengths(const std::vector<std::uint16_t>& order,
                                             const std::vector<std::uint32_t>& frequencies, std::size_t limit) {
    const std::size_t n = order.size();
    // isPackage[level][i]: whether the i-th item of the level's list is a package.
    std::vector<std::vector<bool>> isPackage(limit);
    std::vector<std::size_t> weights(n), merged;
    for (std::size_t i = 0; i < n; ++i) weights[i] = frequencies[order[i]];
    isPackage[limit - 1].assign(n, false);
    std::vector<std::size_t> level = weights;
    for (std::size_t depth = limit - 1; depth-- > 0;) {
        merged.clear();
        std::vector<bool>& packages = isPackage[depth];
        packages.clear();
        std::size_t leaf = 0, pair = 0;
        const std::size_t pairs = level.size() / 2;
        while (leaf < n || pair < pairs) {
            if (pair >= pairs || (leaf < n && weights[leaf] <= level[2 * pair] + level[2 * pair + 1])) {
                merged.push_back(weights[leaf++]);
                packages.push_back(false);
            } else {
                merged.push_back(level[2 * pair] + level[2 * pair + 1]);
                packages.push_back(true);
                ++pair;
            }
        }
        level.swap(merged);
    }
    std::vector<std::size_t> lengths(n, 0);
    std::size_t take = 2 * n - 2;
    for (std::size_t depth = 0; depth < limit && take > 0; ++depth) {
        const std::vector<bool>& packages = isPackage[depth];
        const auto packaged = static_cast<std::size_t>(std::count(packages.begin(), packages.begin() + static_cast<std::ptrdiff_t>(take), true));
        for (std::size_t i = 0; i < take - packaged; ++i) ++lengths[i];
        take = 2 * packaged;
    }
    return lengths;
}

} // namespace

void limitedCodeLengths(std::vector<std::uint32_t>& frequencies, int maxBits, std::uint8_t* lengths) {
    const std::size_t count = frequencies.size();
    std::fill(lengths, lengths + count, std::uint8_t{0});
    std::size_t used = 0;
    for (std::uint32_t f : frequencies) used += f != 0;
    for (std::size_t i = 0; used < 2 && i < count; ++i)
        if (frequencies[i] == 0) {
            frequencies[i] = 1;
            ++used;
        }

    // Step 1: the symbols that occur, least frequent first (ties in symbol
    // order, so the result does not depend on the sort's whims).
    std::vector<std::uint16_t> order;
    order.reserve(used);
    for (std::size_t i = 0; i < count; ++i)
        if (frequencies[i] != 0) order.push_back(static_cast<std::uint16_t>(i));
    std::stable_sort(order.begin(), order.end(), [&](std::uint16_t a, std::uint16_t b) { return frequencies[a] < frequencies[b]; });
    std::vector<std::size_t> a(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) a[i] = frequencies[order[i]];

    // Step 2: unlimited lengths, longest first along order.
    minimumRedundancyLengths(a);

    const auto limit = static_cast<std::size_t>(maxBits);
    if (*std::max_element(a.begin(), a.end()) > limit) {
        // Step 3: the Huffman code is too deep; the optimum under the limit.
        a = packageMergeLengths(order, frequencies, limit);
    }
    for (std::size_t i = 0; i < order.size(); ++i) lengths[order[i]] = static_cast<std::uint8_t>(a[i]);
}

} // namespace paperloom::ooxml
