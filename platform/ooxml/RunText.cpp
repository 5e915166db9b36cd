/*
 * Edits a run's text while remembering for each byte which child of the run it came from.
 * originalRunText makes the starting state from the index; replaceAll and assignText then change
 * it, keeping origins exactly as long as text and marking new bytes as inserted. writableText
 * works apart from any edit: it checks outside data and returns it in a form a document can hold,
 * or throws a Failure that begins with the caller's context.
 */
#include "platform/ooxml/RunText.h"

#include "platform/Failure.h"

#include <algorithm>
#include <cstdio>

namespace paperloom::ooxml {

// An origin is the child's number within the run and the byte's offset in that child. Hidden
// children are numbered too: with run properties, the text "ab" and a tab, the origins are {1,0},
// {1,1} and {2,0}.
RunTextEdit originalRunText(const DocumentIndex& index, const IndexedRun& run) {
    RunTextEdit edit;
    edit.text = index.runText(run);
    edit.origins.resize(edit.text.size());
    for (std::uint32_t c = 0; c < run.childCount; ++c) {
        const RunChild& child = index.children[run.firstChild + c];
        for (std::uint32_t i = child.textBegin; i < child.textEnd; ++i) edit.origins[i] = {c, i - child.textBegin};
    }
    return edit;
}

namespace {

[[noreturn]] void refuseCharacter(std::string_view context, unsigned long codePoint) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04lX", codePoint);
    throw Failure(std::string(context) + " holds the character " + code +
                  ", which a .docx document cannot hold; remove it from the data");
}

[[noreturn]] void refuseEncoding(std::string_view context) {
    throw Failure(std::string(context) + " is not valid UTF-8 text; save the data as Unicode text");
}

// Length of the UTF-8 sequence at text[i] and its code point; throws for a
// malformed, overlong or surrogate sequence.
std::size_t decode(std::string_view text, std::size_t i, unsigned long& codePoint, std::string_view context) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    // C0, C1 and bytes from F5 up get length 0, as do stray continuation bytes: they could only
    // begin an overlong form or a code point past U+10FFFF, or begin nothing.
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4                    ? 4
                                                                         : 0;
    // The length test also keeps the loop below from reading past the end of the text.
    if (length == 0 || i + length > text.size()) refuseEncoding(context);
    if (length == 1) {
        codePoint = lead;
        return 1;
    }
    // Keeps only the lead byte's own data bits: the mask is 0x1F for two bytes, 0x0F for three and
    // 0x07 for four.
    codePoint = lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) refuseEncoding(context);
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3Fu);
    }
    // Indexed by sequence length. E0 80 80 passes the lead byte test but decodes to 0, below
    // 0x800, and is refused here.
    static constexpr unsigned long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < smallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        refuseEncoding(context);
    return length;
}

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace

std::string writableText(std::string_view text, std::string_view context) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        unsigned long codePoint = 0;
        std::size_t length = decode(text, i, codePoint, context);
        // Line ends are made uniform: "a\r\nb\rc" becomes "a\nb\nc". A pair is skipped as a whole,
        // so that it does not give two line feeds.
        if (codePoint == '\r') {
            result.push_back('\n');
            i += i + 1 < text.size() && text[i + 1] == '\n' ? std::size_t{2} : std::size_t{1};
            continue;
        }
        // XML 1.0 cannot hold these characters even as references, so they are refused rather than
        // escaped.
        if ((codePoint < 0x20 && codePoint != '\t' && codePoint != '\n') || codePoint == 0xFFFE || codePoint == 0xFFFF)
            refuseCharacter(context, codePoint);
        result.append(text.substr(i, length));
        i += length;
    }
    return result;
}

std::size_t replaceAll(RunTextEdit& edit, std::string_view pattern, std::string_view replacement) {
    // An empty pattern would be found again at the same place without end.
    if (pattern.empty()) return 0;
    std::size_t found = edit.text.find(pattern);
    if (found == std::string::npos) return 0;

    RunTextEdit result;
    result.text.reserve(edit.text.size() + replacement.size());
    result.origins.reserve(edit.text.size() + replacement.size());
    std::size_t count = 0;
    std::size_t done = 0;
    // The search goes on in the old text behind the match, so a replacement that contains the
    // pattern is not replaced again.
    for (; found != std::string::npos; found = edit.text.find(pattern, done)) {
        result.text.append(edit.text, done, found - done);
        result.origins.insert(result.origins.end(), edit.origins.begin() + static_cast<std::ptrdiff_t>(done),
                              edit.origins.begin() + static_cast<std::ptrdiff_t>(found));
        result.text.append(replacement);
        // Inserted bytes take the child in which the match begins, even when the match runs on
        // into later children. An empty replacement adds none.
        result.origins.insert(result.origins.end(), replacement.size(), CharOrigin{edit.origins[found].anchor, insertedCharacter});
        done = found + pattern.size();
        ++count;
    }
    result.text.append(edit.text, done);
    result.origins.insert(result.origins.end(), edit.origins.begin() + static_cast<std::ptrdiff_t>(done), edit.origins.end());
    // Text and origins change together and only once the result is complete; with no match, edit
    // is left as it was.
    edit = std::move(result);
    return count;
}

// Keeps the origins of the unchanged start and end and marks only the middle as inserted. From
// "Dear NAME," to "Dear Ana," the prefix is 5 bytes and the suffix 1, so 3 bytes are new and 6
// keep their origins.
void assignText(RunTextEdit& edit, std::string_view text) {
    const std::string& old = edit.text;
    std::size_t shorter = std::min(old.size(), text.size());
    std::size_t prefix = 0;
    while (prefix < shorter && old[prefix] == text[prefix]) ++prefix;
    // Keep whole characters on both sides, so no UTF-8 sequence is split.
    while (prefix > 0 && prefix < text.size() && isContinuation(text[prefix])) --prefix;
    // Limited to what the prefix left over, so the two never claim the same byte: going from "aa"
    // to "aaa" has prefix 2, suffix 0 and one inserted byte.
    std::size_t suffix = 0;
    while (suffix < shorter - prefix && old[old.size() - 1 - suffix] == text[text.size() - 1 - suffix]) ++suffix;
    while (suffix > 0 && isContinuation(text[text.size() - suffix])) --suffix;

    std::size_t removedEnd = old.size() - suffix;
    // New text belongs to the child of the first byte it replaces. If nothing is removed, it joins
    // the byte before it, or the first byte when inserted at the very start; a run without text
    // has no byte to follow, hence endOfRun.
    std::uint32_t anchor = prefix < removedEnd ? edit.origins[prefix].anchor
                         : prefix > 0          ? edit.origins[prefix - 1].anchor
                         : !old.empty()        ? edit.origins[0].anchor
                                               : endOfRun;
    std::vector<CharOrigin> origins;
    origins.reserve(text.size());
    origins.insert(origins.end(), edit.origins.begin(), edit.origins.begin() + static_cast<std::ptrdiff_t>(prefix));
    origins.insert(origins.end(), text.size() - prefix - suffix, CharOrigin{anchor, insertedCharacter});
    origins.insert(origins.end(), edit.origins.begin() + static_cast<std::ptrdiff_t>(removedEnd), edit.origins.end());
    // old refers to edit.text itself, so this assignment must come after its last use.
    edit.text.assign(text);
    edit.origins = std::move(origins);
}

} // namespace paperloom::ooxml
