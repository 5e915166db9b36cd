/*
 * Collects the numeric ids on docPr start tags across a package's XML parts and hands out numbers
 * that are not among them. scan gives the text of each XML part to addFrom, which finds the tags
 * by plain text search rather than by parsing and keeps used_ sorted and free of duplicates.
 * DrawingIdAllocator depends on that order: it starts above the last entry and does a binary
 * search once it has to look for gaps. It holds a pointer to the ids, so they must outlive it.
 */
#include "platform/ooxml/docx/DrawingIds.h"

#include "platform/util/Digits.h"
#include "platform/util/Failure.h"
#include "platform/util/XmlSpace.h"
#include "platform/ooxml/opc/ContentTypes.h"
#include "platform/ooxml/xml/XmlEncoding.h"
#include "platform/ooxml/zip/ZipPackage.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

namespace paperloom::ooxml {

namespace {

// An attribute value as XML Schema reads an unsigned integer: white space
// may stand around it (written as it is or as character references) and a
// plus sign before it. Nothing for any other value, or one past 32 bits.
std::optional<std::uint32_t> unsignedValue(std::string_view raw) {
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            value += raw[i];
            continue;
        }
        // Only a character reference can stand for a digit or white space.
        const std::size_t semicolon = raw.find(';', i);
        // A semicolon at least three places on makes raw[i + 1] and raw[i + 2] valid to read. A
        // named entity fails the test for the number sign.
        if (semicolon == std::string_view::npos || semicolon < i + 3 || raw[i + 1] != '#') return std::nullopt;
        const bool hex = raw[i + 2] == 'x';
        std::uint32_t codePoint = 0;
        for (std::size_t j = i + (hex ? 3 : 2); j < semicolon; ++j) {
            const char c = raw[j];
            const int digit = hex ? hexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
            // Testing the value before it is multiplied keeps a long reference from overflowing.
            // Hex 31 goes from 3 to 3 * 16 + 1 = 49, the character 1.
            if (digit < 0 || codePoint > 0x7F) return std::nullopt;
            codePoint = codePoint * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        }
        // Repeats the range test for the last digit and refuses a hex reference without digits.
        if (codePoint > 0x7F || (hex && semicolon == i + 3)) return std::nullopt;
        value += static_cast<char>(codePoint);
        i = semicolon;
    }
    std::string_view number = trimXmlSpace(value);
    if (number.starts_with('+')) number.remove_prefix(1);
    if (number.empty()) return std::nullopt;
    std::uint64_t result = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return std::nullopt;
        result = result * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so the 64-bit result cannot overflow however long the number
        // is. 4294967295 passes, 4294967296 does not.
        if (result > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(result);
}

// The id attribute of the tag whose attributes start at tag, if it is a number.
std::optional<std::uint32_t> idAttribute(std::string_view tag) {
    std::size_t i = 0;
    while (i < tag.size()) {
        while (i < tag.size() && isXmlSpace(tag[i])) ++i;
        if (i >= tag.size() || tag[i] == '/' || tag[i] == '>') return std::nullopt;
        std::size_t nameStart = i;
        while (i < tag.size() && tag[i] != '=' && !isXmlSpace(tag[i]) && tag[i] != '>') ++i;
        std::string_view name = tag.substr(nameStart, i - nameStart);
        while (i < tag.size() && isXmlSpace(tag[i])) ++i;
        if (i >= tag.size() || tag[i] != '=') return std::nullopt;
        ++i;
        while (i < tag.size() && isXmlSpace(tag[i])) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return std::nullopt;
        char quote = tag[i++];
        // The quoted value is stepped over as a whole, so text in it that looks like an attribute
        // or a tag end is not taken for one.
        std::size_t valueStart = i;
        while (i < tag.size() && tag[i] != quote) ++i;
        std::string_view value = tag.substr(valueStart, i - valueStart);
        ++i;
        if (name == "id") return unsignedValue(value);
    }
    return std::nullopt;
}

} // namespace

void DrawingIds::addFrom(std::string_view xml) {
    static constexpr std::string_view name = "docPr";
    for (std::size_t at = xml.find(name); at != std::string_view::npos; at = xml.find(name, at + name.size())) {
        // Only a start tag <docPr ...> or <prefix:docPr ...>.
        if (at == 0 || (xml[at - 1] != ':' && xml[at - 1] != '<')) continue;
        std::size_t after = at + name.size();
        if (after >= xml.size() || !isXmlSpace(xml[after])) continue;
        std::size_t open = xml.rfind('<', at);
        // Only a prefix such as wp: may stand between the opening bracket and the name. Any of
        // these characters there means an end tag, running text or part of an attribute.
        if (open == std::string_view::npos || xml.substr(open, at - open).find_first_of(" \t\r\n>/\"") != std::string_view::npos) continue;
        if (std::optional<std::uint32_t> id = idAttribute(xml.substr(after))) used_.push_back(*id);
    }
    std::sort(used_.begin(), used_.end());
    used_.erase(std::unique(used_.begin(), used_.end()), used_.end());
}

DrawingIds DrawingIds::scan(const ZipPackage& package, const ContentTypes& contentTypes) {
    DrawingIds ids;
    const std::vector<std::string>& names = package.entryNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!contentTypes.isXml(names[i])) continue;
        // A part in UTF-16 is scanned as UTF-8; one that cannot be turned
        // into UTF-8 is scanned as it is.
        const std::string xml = package.read(i);
        const Utf8Xml utf8 = toUtf8Xml(xml);
        // Both views point into locals that live until addFrom returns, and it keeps only the
        // numbers.
        ids.addFrom(utf8.text ? std::string_view(*utf8.text) : std::string_view(xml));
    }
    return ids;
}

// candidate_ is wider than an id, so a largest used id of 4294967295 gives 4294967296 instead of
// wrapping to 0, and next can tell that the top is reached. Without ids, counting starts at 1.
DrawingIdAllocator::DrawingIdAllocator(const DrawingIds& ids)
    : ids_(&ids), candidate_(ids.used().empty() ? 1 : std::uint64_t{ids.used().back()} + 1) {}

std::uint32_t DrawingIdAllocator::next(std::string_view who) {
    constexpr std::uint64_t largest = std::numeric_limits<std::uint32_t>::max();
    // No used id lies above the starting point, so no search is needed until the range runs out.
    if (!inGaps_ && candidate_ > largest) {
        inGaps_ = true;
        candidate_ = 1;
    }
    if (inGaps_) {
        // With 1, 2 and 4294967295 in use, the first call switches to gaps, skips 1 and 2 and
        // returns 3; the following call looks from 4.
        const std::vector<std::uint32_t>& used = ids_->used();
        while (candidate_ <= largest && std::binary_search(used.begin(), used.end(), static_cast<std::uint32_t>(candidate_)))
            ++candidate_;
        // candidate_ stays past the range, so later calls throw as well.
        if (candidate_ > largest)
            throw Failure(std::string(who) + " uses every drawing id there is; no picture can be added to it");
    }
    return static_cast<std::uint32_t>(candidate_++);
}

} // namespace paperloom::ooxml
