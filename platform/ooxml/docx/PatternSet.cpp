#include "platform/ooxml/docx/PatternSet.h"

#include "platform/ooxml/docx/DocumentIndex.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace paperloom::ooxml {

PatternSet::PatternSet() : nodes_(1) {}

PatternSet::PatternSet(const std::vector<std::string>& patterns) : patternCount_(patterns.size()) {
    // The trie of the patterns: each node's edges, and the patterns ending there.
    std::vector<std::vector<std::pair<unsigned char, std::uint32_t>>> edges(1);
    std::vector<std::vector<std::uint32_t>> ending(1);
    for (std::size_t index = 0; index < patterns.size(); ++index) {
        const std::string& pattern = patterns[index];
        if (!findablePattern(pattern)) continue;
        longest_ = std::max(longest_, pattern.size());
        std::uint32_t node = 0;
        for (char c : pattern) {
            const auto byte = static_cast<unsigned char>(c);
            auto& out = edges[node];
            auto found = std::find_if(out.begin(), out.end(), [&](const auto& edge) { return edge.first == byte; });
            if (found != out.end()) {
                node = found->second;
                continue;
            }
            const auto child = static_cast<std::uint32_t>(edges.size());
            out.emplace_back(byte, child);
            edges.emplace_back(); // after out's last use: it may move the vectors
            ending.emplace_back();
            node = child;
        }
        ending[node].push_back(static_cast<std::uint32_t>(index));
    }

    nodes_.resize(edges.size());
    for (std::size_t node = 0; node < edges.size(); ++node) {
        std::sort(edges[node].begin(), edges[node].end());
        Node& n = nodes_[node];
        n.firstEdge = static_cast<std::uint32_t>(edgeBytes_.size());
        n.edgeCount = static_cast<std::uint32_t>(edges[node].size());
        for (const auto& [byte, child] : edges[node]) {
            edgeBytes_.push_back(byte);
            edgeTargets_.push_back(child);
        }
        n.firstPattern = static_cast<std::uint32_t>(patternIds_.size());
        n.patternCount = static_cast<std::uint32_t>(ending[node].size());
        patternIds_.insert(patternIds_.end(), ending[node].begin(), ending[node].end()); // ascending: added in order
    }
    for (const auto& [byte, child] : edges[0]) rootNext_[byte] = child;
    if (edges[0].size() == 1) onlyStart_ = edges[0].front().first;

    // Fail links, shallowest nodes first: a node's fail is shallower than
    // itself, so it is complete by the time the node's children need it.
    std::vector<std::uint32_t> queue;
    queue.reserve(nodes_.size());
    for (const auto& [byte, child] : edges[0]) {
        nodes_[child].output = nodes_[child].patternCount > 0 ? child : 0;
        queue.push_back(child);
    }
    for (std::size_t at = 0; at < queue.size(); ++at) {
        const std::uint32_t parent = queue[at];
        for (const auto& [byte, child] : edges[parent]) {
            Node& n = nodes_[child];
            n.fail = next(nodes_[parent].fail, byte);
            n.output = n.patternCount > 0 ? child : nodes_[n.fail].output;
            queue.push_back(child);
        }
    }
}

inline std::uint32_t PatternSet::next(std::uint32_t node, unsigned char byte) const {
    while (node != 0) {
        const Node& n = nodes_[node];
        const unsigned char* bytes = edgeBytes_.data() + n.firstEdge;
        const unsigned char* found = std::lower_bound(bytes, bytes + n.edgeCount, byte);
        if (found != bytes + n.edgeCount && *found == byte) return edgeTargets_[n.firstEdge + static_cast<std::size_t>(found - bytes)];
        node = n.fail;
    }
    return rootNext_[byte];
}

// The first byte from at on that some pattern starts with, or end. Most of a
// run's text is no pattern's start, so this is where a search spends its time.
inline const char* PatternSet::nextStart(const char* at, const char* end) const {
    if (onlyStart_ >= 0) {
        const void* found = std::memchr(at, onlyStart_, static_cast<std::size_t>(end - at));
        return found ? static_cast<const char*>(found) : end;
    }
    while (at != end && rootNext_[static_cast<unsigned char>(*at)] == 0) ++at;
    return at;
}

// Calls found(node) with the first node along the fail chain that ends a
// pattern, after every byte of text where some pattern ends; stops when it
// returns false.
template <class Found>
void PatternSet::scan(std::string_view text, Found&& found) const {
    if (nodes_.size() == 1) return;
    const char* at = text.data();
    const char* const end = at + text.size();
    std::uint32_t node = 0;
    while (at != end) {
        if (node == 0) {
            at = nextStart(at, end);
            if (at == end) return;
        }
        node = next(node, static_cast<unsigned char>(*at++));
        if (nodes_[node].output != 0 && !found(nodes_[node].output)) return;
    }
}

std::optional<std::size_t> PatternSet::firstHeld(std::string_view text, std::size_t from) const {
    std::optional<std::size_t> first;
    if (from >= patternCount_) return first;
    scan(text, [&](std::uint32_t output) {
        // Every pattern ending here: this node's and those along its fail chain.
        for (std::uint32_t out = output; out != 0; out = nodes_[nodes_[out].fail].output) {
            const std::uint32_t* ids = patternIds_.data() + nodes_[out].firstPattern;
            const std::uint32_t* last = ids + nodes_[out].patternCount;
            const std::uint32_t* at = std::lower_bound(ids, last, from);
            if (at == last || (first && *at >= *first)) continue;
            first = *at;
            if (*first == from) return false; // none can come before it
        }
        return true;
    });
    return first;
}

void PatternSet::appendHeld(std::string_view text, std::vector<std::uint32_t>& held) const {
    scan(text, [&](std::uint32_t output) {
        for (std::uint32_t out = output; out != 0; out = nodes_[nodes_[out].fail].output) {
            const auto first = patternIds_.begin() + nodes_[out].firstPattern;
            held.insert(held.end(), first, first + nodes_[out].patternCount);
        }
        return true;
    });
}

HeldPatterns PatternSet::heldBy(const std::vector<std::string_view>& texts) const {
    HeldPatterns held;
    held.start.reserve(texts.size() + 1);
    // The text, counted from 1, whose patterns already include a node's and
    // those along its fail chain: each is given once per text, and the chain
    // is not walked again.
    std::vector<std::size_t> givenFor(nodes_.size(), 0);
    for (std::size_t text = 0; text < texts.size(); ++text) {
        const std::size_t start = held.patterns.size();
        held.start.push_back(start);
        scan(texts[text], [&](std::uint32_t output) {
            for (std::uint32_t out = output; out != 0 && givenFor[out] != text + 1; out = nodes_[nodes_[out].fail].output) {
                givenFor[out] = text + 1;
                const auto first = patternIds_.begin() + nodes_[out].firstPattern;
                held.patterns.insert(held.patterns.end(), first, first + nodes_[out].patternCount);
            }
            return true;
        });
        std::sort(held.patterns.begin() + static_cast<std::ptrdiff_t>(start), held.patterns.end());
    }
    held.start.push_back(held.patterns.size());
    return held;
}

} // namespace paperloom::ooxml
