#include "platform/ooxml/docx/PatternSet.h"

#include "platform/ooxml/docx/DocumentIndex.h"

#include <algorithm>
#include <utility>

namespace paperloom::ooxml {

PatternSet::PatternSet() : nodes_(1) {}

PatternSet::PatternSet(const std::vector<std::string>& patterns) : patternCount_(patterns.size()) {
    // The trie of the patterns: each node's edges, and the patterns ending there.
    std::vector<std::vector<std::pair<unsigned char, std::uint32_t>>> edges(1);
    std::vector<std::vector<std::uint32_t>> ending(1);
    for (std::size_t index = 0; index < patterns.size(); ++index) {
        const std::string& pattern = patterns[index];
        if (pattern.empty() || pattern.find(objectCharacter) != std::string::npos) continue;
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

std::uint32_t PatternSet::next(std::uint32_t node, unsigned char byte) const {
    while (node != 0) {
        const Node& n = nodes_[node];
        const unsigned char* bytes = edgeBytes_.data() + n.firstEdge;
        const unsigned char* found = std::lower_bound(bytes, bytes + n.edgeCount, byte);
        if (found != bytes + n.edgeCount && *found == byte) return edgeTargets_[n.firstEdge + static_cast<std::size_t>(found - bytes)];
        node = n.fail;
    }
    return rootNext_[byte];
}

std::optional<std::size_t> PatternSet::firstHeld(std::string_view text, std::size_t from) const {
    std::optional<std::size_t> first;
    if (from >= patternCount_ || nodes_.size() == 1) return first;
    std::uint32_t node = 0;
    for (char c : text) {
        node = next(node, static_cast<unsigned char>(c));
        // Every pattern ending here: this node's and those along its fail chain.
        for (std::uint32_t out = nodes_[node].output; out != 0; out = nodes_[nodes_[out].fail].output) {
            const std::uint32_t* ids = patternIds_.data() + nodes_[out].firstPattern;
            const std::uint32_t* end = ids + nodes_[out].patternCount;
            const std::uint32_t* at = std::lower_bound(ids, end, from);
            if (at == end || (first && *at >= *first)) continue;
            first = *at;
            if (*first == from) return first; // none can come before it
        }
    }
    return first;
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
        if (nodes_.size() == 1) continue;
        std::uint32_t node = 0;
        for (char c : texts[text]) {
            node = next(node, static_cast<unsigned char>(c));
            for (std::uint32_t out = nodes_[node].output; out != 0 && givenFor[out] != text + 1;
                 out = nodes_[nodes_[out].fail].output) {
                givenFor[out] = text + 1;
                const auto first = patternIds_.begin() + nodes_[out].firstPattern;
                held.patterns.insert(held.patterns.end(), first, first + nodes_[out].patternCount);
            }
        }
        std::sort(held.patterns.begin() + static_cast<std::ptrdiff_t>(start), held.patterns.end());
    }
    held.start.push_back(held.patterns.size());
    return held;
}

} // namespace paperloom::ooxml
