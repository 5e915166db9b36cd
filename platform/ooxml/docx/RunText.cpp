/*
 * Edits a run's text while two parallel buffers stay in step: the UTF-8 bytes and one origin per
 * byte. Text enters either from the template through assignOriginalText, where child spans give
 * the origins, or as new data, which writableText normalises or writableAsIs clears for use
 * unchanged. Replacing is a two-step affair: findAll collects byte positions, and replaceAt uses
 * them before anything else changes the text, since they describe it as it was. assignText instead
 * swaps the whole text and works out by comparison which bytes keep their origins.
 */
#include "platform/ooxml/docx/RunText.h"

#include "platform/util/Failure.h"
#include "platform/util/Utf8Decode.h"
#include "platform/util/Utf8Text.h"

#include <algorithm>
#include <array>

namespace paperloom::ooxml {

void assignOriginalText(RunTextEdit& edit, const DocumentIndex& index, const IndexedRun& run) {
    const std::string_view text = index.runText(run);
    edit.text.reserve(text.size() + editRoom);
    edit.text.assign(text);
    edit.origins.reserve(text.size() + editRoom);
    edit.origins.assign(text.size(), CharOrigin{});
    for (std::uint32_t c = 0; c < run.childCount; ++c) {
        const RunChild& child = index.children[run.firstChild + c];
        // Child spans are offsets into the run's text, so they index origins directly: child 1
        // spanning bytes 3 to 5 gives byte 3 the origin {1, 0} and byte 4 {1, 1}.
        for (std::uint32_t i = child.textBegin; i < child.textEnd; ++i) edit.origins[i] = {c, i - child.textBegin};
    }
}

namespace {

[[noreturn]] void refuseCharacter(std::string_view context, char32_t codePoint) {
    throw Failure(std::string(context) + " holds the character " + codePointName(codePoint) +
                  ", which a .docx document cannot hold; remove it from the data");
}

[[noreturn]] void refuseEncoding(std::string_view context) {
    throw Failure(std::string(context) + " is not valid UTF-8 text; save the data as Unicode text");
}

// Length of the UTF-8 sequence at text[i] and its code point; throws for a
// malformed, overlong or surrogate sequence.
std::size_t decode(std::string_view text, std::size_t i, char32_t& codePoint, std::string_view context) {
    const Utf8Decoded decoded = decodeUtf8At(text, i);
    // Length 0 is the decoder's sign of refusal. Throwing here also keeps writableText's loop from
    // standing still, since it advances by this length.
    if (decoded.length == 0) refuseEncoding(context);
    codePoint = decoded.codePoint;
    return decoded.length;
}

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace

std::string writableText(std::string_view text, std::string_view context) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t codePoint = 0;
        std::size_t length = decode(text, i, codePoint, context);
        // This comes before the XML check because XML 1.0 allows a carriage return, which would
        // otherwise be copied through. "a\r\r\nb" becomes "a\n\nb": the first '\r' stands alone,
        // the second takes its '\n' with it.
        if (codePoint == '\r') {
            result.push_back('\n');
            i += i + 1 < text.size() && text[i + 1] == '\n' ? std::size_t{2} : std::size_t{1};
            continue;
        }
        // The decoder has refused surrogates and code points past U+10FFFF.
        if (!isXmlCharacter(codePoint)) refuseCharacter(context, codePoint);
        result.append(text.substr(i, length));
        i += length;
    }
    return result;
}

namespace {

// Printable ASCII, tab and line feed: the bytes that are written as they are
// without decoding.
constexpr std::array<bool, 256> plainByte = [] {
    std::array<bool, 256> table{};
    for (int c = 0x20; c < 0x7F; ++c) table[static_cast<std::size_t>(c)] = true;
    // The carriage return is left out, so text holding one fails the quick test in writableAsIs
    // and is looked at in full.
    table['\t'] = table['\n'] = true;
    return table;
}();

} // namespace

bool writableAsIs(std::string_view text) {
    // Most values are plain; the whole text is looked at without a branch per byte.
    bool plain = true;
    for (char c : text) plain &= plainByte[static_cast<unsigned char>(c)];
    // A byte outside the table only means a closer look, not a refusal: accented letters end up
    // here and can still be writable.
    return plain || (text.find('\r') == std::string_view::npos && !findXmlInvalidCharacter(text));
}

std::size_t findAll(std::string_view text, std::string_view pattern, std::vector<std::size_t>& positions) {
    positions.clear();
    // An empty pattern must stop here: the loop steps by the pattern's size and would find the
    // same position forever.
    if (!findablePattern(pattern)) return 0;
    for (std::size_t found = text.find(pattern); found != std::string_view::npos;
         found = text.find(pattern, found + pattern.size()))
        positions.push_back(found);
    return positions.size();
}

// Positions must ascend without overlap, as findAll leaves them, or the unsigned stretch lengths
// below would wrap around. The replacement must not view edit.text, whose bytes move before it is
// copied.
void replaceAt(RunTextEdit& edit, const std::vector<std::size_t>& positions, std::size_t patternSize,
               std::string_view replacement) {
    if (positions.empty()) return;

    // Done in place: the kept stretches between occurrences move by the
    // change in length so far, front to back when the text shrinks and back
    // to front when it grows, so no stretch is overwritten before it moves.
    std::pmr::string& text = edit.text;
    std::pmr::vector<CharOrigin>& origins = edit.origins;
    const std::size_t oldSize = text.size();
    // All bytes of a replacement take the anchor of the occurrence's first byte, even when the
    // occurrence spans several children, which keeps anchors from decreasing.
    auto putReplacement = [&](std::size_t at, std::uint32_t anchor) {
        std::copy(replacement.begin(), replacement.end(), text.begin() + static_cast<std::ptrdiff_t>(at));
        std::fill_n(origins.begin() + static_cast<std::ptrdiff_t>(at), replacement.size(), CharOrigin{anchor, insertedCharacter});
    };
    auto moveStretch = [&](std::size_t from, std::size_t to, std::size_t length) {
        auto textFrom = text.begin() + static_cast<std::ptrdiff_t>(from);
        auto originsFrom = origins.begin() + static_cast<std::ptrdiff_t>(from);
        const auto count = static_cast<std::ptrdiff_t>(length);
        if (to == from || length == 0) return;
        if (to < from) {
            std::copy(textFrom, textFrom + count, text.begin() + static_cast<std::ptrdiff_t>(to));
            std::copy(originsFrom, originsFrom + count, origins.begin() + static_cast<std::ptrdiff_t>(to));
        } else {
            std::copy_backward(textFrom, textFrom + count, text.begin() + static_cast<std::ptrdiff_t>(to) + count);
            std::copy_backward(originsFrom, originsFrom + count, origins.begin() + static_cast<std::ptrdiff_t>(to) + count);
        }
    };

    if (replacement.size() <= patternSize) {
        // With "a{x}b{x}c", positions 1 and 5 and replacement "Z", Z goes to 1, b moves from 4 to
        // 2, Z goes to 3, c moves from 8 to 4, and the size drops from 9 to 5.
        std::size_t written = positions.front();
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const std::size_t found = positions[i];
            putReplacement(written, origins[found].anchor);
            written += replacement.size();
            const std::size_t keptBegin = found + patternSize;
            const std::size_t keptEnd = i + 1 < positions.size() ? positions[i + 1] : oldSize;
            moveStretch(keptBegin, written, keptEnd - keptBegin);
            written += keptEnd - keptBegin;
        }
        text.resize(written);
        origins.resize(written);
    } else {
        // The buffers must grow before any stretch moves. For the same text and a five-byte
        // replacement the new size is 9 + 2 * 2 = 13; c moves to 12, the second replacement starts
        // at 7, b moves to 6 and the first starts at 1.
        const std::size_t newSize = oldSize + positions.size() * (replacement.size() - patternSize);
        text.resize(newSize);
        origins.resize(newSize);
        std::size_t keptEnd = oldSize;
        std::size_t written = newSize; // everything from here on is in place
        for (std::size_t i = positions.size(); i-- > 0;) {
            const std::size_t found = positions[i];
            const std::size_t keptBegin = found + patternSize;
            written -= keptEnd - keptBegin;
            moveStretch(keptBegin, written, keptEnd - keptBegin);
            // Read before putReplacement, whose bytes may cover this position; the stretch just
            // moved landed after it.
            const std::uint32_t anchor = origins[found].anchor;
            written -= replacement.size();
            putReplacement(written, anchor);
            keptEnd = found;
        }
    }
}

void assignText(RunTextEdit& edit, std::string_view text) {
    const std::pmr::string& old = edit.text;
    std::size_t shorter = std::min(old.size(), text.size());
    std::size_t prefix = 0;
    while (prefix < shorter && old[prefix] == text[prefix]) ++prefix;
    // Keep whole characters on both sides, so no UTF-8 sequence is split.
    while (prefix > 0 && prefix < text.size() && isContinuation(text[prefix])) --prefix;
    // The suffix may use only what the prefix left of the shorter text, so the two never overlap:
    // from "aa" to "aaa" the prefix is 2, the suffix 0, and one byte is new.
    std::size_t suffix = 0;
    while (suffix < shorter - prefix && old[old.size() - 1 - suffix] == text[text.size() - 1 - suffix]) ++suffix;
    while (suffix > 0 && isContinuation(text[text.size() - suffix])) --suffix;

    std::size_t removedEnd = old.size() - suffix;
    // New text takes the anchor of the first byte it replaces. A pure insertion takes that of the
    // byte before it, or of the first byte when it goes at the start; an empty run gives endOfRun,
    // which writeChangedRun writes after all children.
    std::uint32_t anchor = prefix < removedEnd ? edit.origins[prefix].anchor
                         : prefix > 0          ? edit.origins[prefix - 1].anchor
                         : !old.empty()        ? edit.origins[0].anchor
                                               : endOfRun;
    // A child that is no text cannot be written as text, so it is never
    // removed: those in the replaced stretch stay, after the new text.
    std::pmr::string result(edit.text.get_allocator());
    // Using the edit's own allocators lets the moves at the end hand over the buffers, since a pmr
    // container copies its elements when the memory resources differ.
    std::pmr::vector<CharOrigin> origins(edit.origins.get_allocator());
    result.reserve(old.size() + text.size());
    origins.reserve(old.size() + text.size());
    result.append(text.substr(0, text.size() - suffix));
    origins.insert(origins.end(), edit.origins.begin(), edit.origins.begin() + static_cast<std::ptrdiff_t>(prefix));
    origins.insert(origins.end(), text.size() - prefix - suffix, CharOrigin{anchor, insertedCharacter});
    for (std::size_t i = prefix; i < removedEnd; ++i) {
        // Replacing the whole of 'a', object, 'b' by "xy" gives 'x', 'y', object: the object's
        // byte keeps its origin, so its element is still written.
        if (old[i] != objectCharacter) continue;
        result.push_back(objectCharacter);
        origins.push_back(edit.origins[i]);
    }
    result.append(text.substr(text.size() - suffix));
    origins.insert(origins.end(), edit.origins.begin() + static_cast<std::ptrdiff_t>(removedEnd), edit.origins.end());
    // The moves come last because old refers to edit.text and the loop above still reads both old
    // buffers.
    edit.text = std::move(result);
    edit.origins = std::move(origins);
}

} // namespace paperloom::ooxml
