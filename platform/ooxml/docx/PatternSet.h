#pragma once

// Many patterns looked for in a run's text at once: one pass over the text
// finds every occurrence of every pattern (an Aho-Corasick automaton), so a
// search costs the text's length plus the occurrences, whatever the number of
// patterns. Built once; searching never changes it.
//
// Patterns are named by their place in the list given. An empty pattern, and
// one holding objectCharacter (DocumentIndex.h), is never found: nothing
// matches across a run child that is no text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paperloom::ooxml {

// For each of several texts, the patterns it holds: text i holds
// patterns[start[i]] to patterns[start[i + 1] - 1], ascending, each once.
struct HeldPatterns {
    std::vector<std::size_t> start;
    std::vector<std::uint32_t> patterns;
};

class PatternSet {
public:
    PatternSet(); // no patterns: nothing is ever found
    explicit PatternSet(const std::vector<std::string>& patterns);

    std::size_t size() const { return patternCount_; }
    // The length of the longest pattern that can be found; 0 when none can.
    std::size_t longest() const { return longest_; }

    // The first pattern, from index `from` on, that text holds.
    std::optional<std::size_t> firstHeld(std::string_view text, std::size_t from) const;
    // The patterns each of texts holds.
    HeldPatterns heldBy(const std::vector<std::string_view>& texts) const;
    // Appends to held every pattern text holds, in no order, some perhaps more than once.
    void appendHeld(std::string_view text, std::vector<std::uint32_t>& held) const;

private:
    struct Node {
        std::uint32_t firstEdge = 0; // edgeBytes_/edgeTargets_[firstEdge, firstEdge + edgeCount), by byte
        std::uint32_t edgeCount = 0;
        std::uint32_t fail = 0;   // the node of the longest proper suffix that is in the trie
        std::uint32_t output = 0; // this node or the nearest along fail that ends a pattern; 0: none
        std::uint32_t firstPattern = 0; // patternIds_[firstPattern, firstPattern + patternCount): ending here
        std::uint32_t patternCount = 0;
    };

    std::uint32_t next(std::uint32_t node, unsigned char byte) const;
    const char* nextStart(const char* at, const char* end) const;
    template <class Found>
    void scan(std::string_view text, Found&& found) const;

    std::size_t patternCount_ = 0;
    std::size_t longest_ = 0;
    std::vector<Node> nodes_; // node 0 is the root, the empty prefix
    std::vector<unsigned char> edgeBytes_;
    std::vector<std::uint32_t> edgeTargets_;
    std::array<std::uint32_t, 256> rootNext_{}; // the root's move for every byte; 0 for one no pattern starts with
    int onlyStart_ = -1; // the byte every pattern starts with, when they share one
    std::vector<std::uint32_t> patternIds_;     // ascending within each node
};

} // namespace paperloom::ooxml
