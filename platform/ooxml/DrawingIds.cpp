/*
 * Collects the numeric ids that docPr elements already use in a package and hands out further ones
 * for new pictures. DrawingIds gathers them by searching the raw text of the XML entries rather
 * than parsing it, and leaves them sorted and without duplicates. DrawingIdAllocator depends on
 * that order: it reads the largest id from the back of the list and uses binary search to find
 * gaps.
 */
#include "platform/ooxml/DrawingIds.h"

#include "platform/Failure.h"
#include "platform/ooxml/ZipPackage.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

namespace paperloom::ooxml {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Setting bit 0x20 turns ASCII capitals into small letters, so ".XML" matches as well.
bool endsWithXml(std::string_view name) {
    if (name.size() < 4) return false;
    std::string_view tail = name.substr(name.size() - 4);
    return tail[0] == '.' && (tail[1] | 0x20) == 'x' && (tail[2] | 0x20) == 'm' && (tail[3] | 0x20) == 'l';
}

// The id attribute of the tag whose attributes start at tag, if it is a number.
std::optional<std::uint32_t> idAttribute(std::string_view tag) {
    std::size_t i = 0;
    while (i < tag.size()) {
        while (i < tag.size() && isSpace(tag[i])) ++i;
        if (i >= tag.size() || tag[i] == '/' || tag[i] == '>') return std::nullopt;
        std::size_t nameStart = i;
        while (i < tag.size() && tag[i] != '=' && !isSpace(tag[i]) && tag[i] != '>') ++i;
        std::string_view name = tag.substr(nameStart, i - nameStart);
        while (i < tag.size() && isSpace(tag[i])) ++i;
        if (i >= tag.size() || tag[i] != '=') return std::nullopt;
        ++i;
        while (i < tag.size() && isSpace(tag[i])) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return std::nullopt;
        char quote = tag[i++];
        std::size_t valueStart = i;
        while (i < tag.size() && tag[i] != quote) ++i;
        std::string_view value = tag.substr(valueStart, i - valueStart);
        ++i;
        // Other attributes are passed over together with their quoted values, so name="id=5"
        // id="7" gives 7. A prefixed name such as r:id does not count as id.
        if (name != "id") continue;
        std::uint64_t number = 0;
        if (value.empty()) return std::nullopt;
        for (char c : value) {
            if (c < '0' || c > '9') return std::nullopt;
            number = number * 10 + static_cast<std::uint64_t>(c - '0');
            // Tested after each digit, so number stays far below what 64 bits hold, however long
            // the value is.
            if (number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        }
        return static_cast<std::uint32_t>(number);
    }
    return std::nullopt;
}

} // namespace

// Can be called for one text after another: new ids join those already held, and the list is
// sorted again at the end.
void DrawingIds::addFrom(std::string_view xml) {
    static constexpr std::string_view name = "docPr";
    for (std::size_t at = xml.find(name); at != std::string_view::npos; at = xml.find(name, at + name.size())) {
        // Only a start tag <docPr ...> or <prefix:docPr ...>.
        if (at == 0 || (xml[at - 1] != ':' && xml[at - 1] != '<')) continue;
        std::size_t after = at + name.size();
        // White space must follow, which rules out longer names that merely begin with docPr, and
        // tags without attributes.
        if (after >= xml.size() || !isSpace(xml[after])) continue;
        // Only a bare prefix may stand between the '<' and the name. In "<wp:docPr " that is
        // "wp:"; a space, slash or quote there means a closing tag, an attribute or plain text.
        std::size_t open = xml.rfind('<', at);
        if (open == std::string_view::npos || xml.substr(open, at - open).find_first_of(" \t\r\n>/\"") != std::string_view::npos) continue;
        if (std::optional<std::uint32_t> id = idAttribute(xml.substr(after))) used_.push_back(*id);
    }
    std::sort(used_.begin(), used_.end());
    used_.erase(std::unique(used_.begin(), used_.end()), used_.end());
}

DrawingIds DrawingIds::scan(const ZipPackage& package) {
    DrawingIds ids;
    const std::vector<std::string>& names = package.entryNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (endsWithXml(names[i])) ids.addFrom(package.read(i));
    }
    return ids;
}

// Starts just past the largest id in use, or at 1 when there are none. The sum is made in 64 bits,
// so 4294967295 leads to 4294967296 and not to 0. Only a pointer to ids is kept, so ids must
// outlive the allocator and stay unchanged.
DrawingIdAllocator::DrawingIdAllocator(const DrawingIds& ids)
    : ids_(&ids), candidate_(ids.used().empty() ? 1 : std::uint64_t{ids.used().back()} + 1) {}

std::uint32_t DrawingIdAllocator::next(std::string_view who) {
    constexpr std::uint64_t largest = std::numeric_limits<std::uint32_t>::max();
    // Once the numbers above the largest used id run out, the search turns to the gaps from 1 up.
    // With 3 and 4294967295 in use, the calls give 1, 2 and then 4.
    if (!inGaps_ && candidate_ > largest) {
        inGaps_ = true;
        candidate_ = 1;
    }
    if (inGaps_) {
        const std::vector<std::uint32_t>& used = ids_->used();
        while (candidate_ <= largest && std::binary_search(used.begin(), used.end(), static_cast<std::uint32_t>(candidate_)))
            ++candidate_;
        if (candidate_ > largest)
            throw Failure(std::string(who) + " uses every drawing id there is; no picture can be added to it");
    }
    // Moves past the id just given, so the next call begins behind it.
    return static_cast<std::uint32_t>(candidate_++);
}

} // namespace paperloom::ooxml
