// The length-limited code builder against the optimum, found by searching
// every code tree of small alphabets at the 15-bit limit of literals and
// distances and the 7-bit limit of the code-length code.

#include "platform/ooxml/deflate/CodeLengths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <tuple>
#include <vector>

namespace paperloom::ooxml {
namespace {

using Cost = std::uint64_t;

// The least total of frequency times length over all complete or incomplete
// prefix codes whose lengths are at most limit. Every code tree is searched:
// at each depth, some of the available nodes become leaves (which take the
// most frequent symbols not placed yet: shorter codes never go to rarer
// symbols in an optimum) and the rest branch into two nodes one level deeper.
Cost optimalCost(std::vector<std::uint32_t> frequencies, int limit) {
    std::erase(frequencies, 0u);
    std::sort(frequencies.rbegin(), frequencies.rend());
    const std::size_t n = frequencies.size();
    std::map<std::tuple<int, std::size_t, std::size_t>, Cost> known;
    const Cost none = std::numeric_limits<Cost>::max();
    // Best cost of placing symbols placed.. with available nodes at depth.
    std::function<Cost(int, std::size_t, std::size_t)> best = [&](int depth, std::size_t placed, std::size_t available) {
        if (placed == n) return Cost{0};
        if (depth > limit || available == 0) return none;
        available = std::min(available, n - placed);
        const auto key = std::make_tuple(depth, placed, available);
        if (auto found = known.find(key); found != known.end()) return found->second;
        Cost result = none;
        Cost leaves = 0;
        for (std::size_t take = 0; take <= available; ++take) {
            if (take > 0) leaves += Cost{frequencies[placed + take - 1]} * static_cast<Cost>(depth);
            const Cost rest = best(depth + 1, placed + take, 2 * (available - take));
            if (rest != none) result = std::min(result, leaves + rest);
        }
        known[key] = result;
        return result;
    };
    return best(0, 0, 1);
}

struct Built {
    Cost cost = 0;
    int longest = 0;
    double kraft = 0;
};

Built build(std::vector<std::uint32_t> frequencies, int limit) {
    std::vector<std::uint8_t> lengths(frequencies.size());
    limitedCodeLengths(frequencies, limit, lengths.data());
    Built built;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        EXPECT_EQ(lengths[i] == 0, frequencies[i] == 0) << "symbol " << i;
        built.cost += Cost{frequencies[i]} * lengths[i];
        built.longest = std::max<int>(built.longest, lengths[i]);
        if (lengths[i] != 0) built.kraft += 1.0 / static_cast<double>(1u << lengths[i]);
    }
    return built;
}

// Frequencies that grow like the Fibonacci numbers give the deepest Huffman
// trees: n symbols need n - 1 bits, so these pass any limit below that.
std::vector<std::uint32_t> fibonacci(std::size_t n) {
    std::vector<std::uint32_t> f{1, 1};
    while (f.size() < n) f.push_back(f[f.size() - 1] + f[f.size() - 2]);
    f.resize(n);
    return f;
}

TEST(CodeLengths, AreCompleteWithinTheLimitAndAsCheapAsTheBestCodeTree) {
    std::mt19937 random(7);
    struct Case {
        int limit;
        std::size_t largestAlphabet;
    };
    for (const Case c : {Case{7, 19}, Case{15, 24}}) {
        std::size_t bound = 0;
        for (int round = 0; round < 400; ++round) {
            const std::size_t n = 2 + random() % (c.largestAlphabet - 1);
            std::vector<std::uint32_t> frequencies(n);
            // Skewed frequencies, some zero, now and then Fibonacci-like.
            if (round % 5 == 0) {
                frequencies = fibonacci(n);
                std::shuffle(frequencies.begin(), frequencies.end(), random);
            } else {
                for (auto& f : frequencies) f = random() % 4 == 0 ? 0 : static_cast<std::uint32_t>(1 + (random() % 1000) * (random() % 1000) / (1 + random() % 50));
            }
            if (std::count_if(frequencies.begin(), frequencies.end(), [](std::uint32_t f) { return f != 0; }) < 2)
                continue; // the case of the test below
            const Cost unlimited = optimalCost(frequencies, 64);
            const Cost optimum = optimalCost(frequencies, c.limit);
            const Built built = build(frequencies, c.limit);
            SCOPED_TRACE(testing::Message() << "limit " << c.limit << ", round " << round << ", " << n << " symbols");
            ASSERT_LE(built.longest, c.limit);
            EXPECT_DOUBLE_EQ(built.kraft, 1.0) << "the code is not complete";
            EXPECT_EQ(built.cost, optimum);
            bound += unlimited != optimum;
        }
        EXPECT_GT(bound, 20u) << "too few cases where the limit binds at " << c.limit << " bits";
    }
}

TEST(CodeLengths, GiveTwoCodesWhenOnlyOneSymbolOrNoneOccurs) {
    for (const std::vector<std::uint32_t>& given : {std::vector<std::uint32_t>{0, 0, 5, 0}, std::vector<std::uint32_t>{0, 0, 0}}) {
        std::vector<std::uint32_t> frequencies = given;
        std::vector<std::uint8_t> lengths(frequencies.size());
        limitedCodeLengths(frequencies, 15, lengths.data());
        EXPECT_EQ(std::count(lengths.begin(), lengths.end(), std::uint8_t{1}), 2);
        EXPECT_EQ(std::count(lengths.begin(), lengths.end(), std::uint8_t{0}), static_cast<std::ptrdiff_t>(given.size() - 2));
    }
}

} // namespace
} // namespace paperloom::ooxml
