#include "platform/ooxml/docx/RunWriter.h"

#include "platform/ooxml/xml/XmlParser.h"

#include <algorithm>

namespace paperloom::ooxml {

namespace {

// The characters [from, to) of text as w:t elements with preserved spaces;
// a tab or line feed at a position breaksAt accepts becomes w:tab or w:br
// between them, as Word writes such characters.
template <typename BreaksAt>
void appendTextElements(std::string& out, std::string_view prefix, std::string_view text, std::size_t from,
                        std::size_t to, BreaksAt breaksAt) {
    std::size_t start = from;
    auto flush = [&](std::size_t end) {
        if (end == start) return;
        appendTagStart(out, prefix, "t");
        out.append(" xml:space=\"preserve\">");
        appendEscapedText(out, text.substr(start, end - start));
        appendEndTag(out, prefix, "t");
    };
    for (std::size_t k = from; k < to; ++k) {
        if ((text[k] != '\t' && text[k] != '\n') || !breaksAt(k)) continue;
        flush(k);
        appendTagStart(out, prefix, text[k] == '\t' ? "tab" : "br");
        out.append("/>");
        start = k + 1;
    }
    flush(to);
}

// New text: every tab and line feed becomes w:tab or w:br.
void appendNewText(std::string& out, std::string_view prefix, std::string_view text) {
    appendTextElements(out, prefix, text, 0, text.size(), [](std::size_t) { return true; });
}

// The characters [from, to) of a changed w:t in w:t elements. A tab or line
// feed a replacement brought in becomes w:tab or w:br; one the w:t held itself
// (Word shows it as a space) stays a character of the w:t, as do its carriage
// returns, written as "&#13;" as they must have been.
void appendTextChildText(std::string& out, std::string_view prefix, const RunTextEdit& edit, std::size_t from, std::size_t to) {
    appendTextElements(out, prefix, edit.text, from, to,
                       [&](std::size_t k) { return edit.origins[k].offset == insertedCharacter; });
}

// The characters [from, to) of the edited text that belong to child c:
// the child's own bytes when they are exactly its original characters, else
// a w:t's characters rewritten, and for any other child its element in the
// place of its own character, with new text as new text around it.
void appendChildText(std::string& out, std::string_view part, const RunChild& child, const RunTextEdit& edit, std::size_t from, std::size_t to, std::string_view prefix) {
    std::size_t length = child.textEnd - child.textBegin;
    bool untouched = to - from == length;
    for (std::size_t k = from; untouched && k < to; ++k) untouched = edit.origins[k].offset == k - from;
    if (untouched) {
        out.append(part.substr(child.begin, child.end - child.begin));
        return;
    }
    if (child.kind == RunChildKind::text) {
        appendTextChildText(out, prefix, edit, from, to);
        return;
    }
    std::size_t start = from;
    for (std::size_t k = from; k < to; ++k) {
        if (edit.origins[k].offset == insertedCharacter) continue;
        appendNewText(out, prefix, std::string_view(edit.text).substr(start, k - start));
        out.append(part.substr(child.begin, child.end - child.begin));
        start = k + 1;
    }
    appendNewText(out, prefix, std::string_view(edit.text).substr(start, to - start));
}

} // namespace

void writeChangedRun(std::string& out, std::string_view part, const DocumentIndex& index, const IndexedRun& run,
                     const RunTextEdit* text, const std::vector<std::string>& drawings) {
    std::string_view prefix = run.prefix;
    std::size_t position = run.begin;
    std::size_t k = 0; // next character of the edited text
    if (text) {
        for (std::uint32_t c = 0; c < run.childCount; ++c) {
            const RunChild& child = index.children[run.firstChild + c];
            if (!child.holdsText()) continue;
            out.append(part.substr(position, child.begin - position));
            // Anchors never decrease along the text, and those before k belong
            // to earlier children: the child's characters are those up to the
            // first anchor past c.
            std::size_t from = k;
            k = static_cast<std::size_t>(std::partition_point(text->origins.begin() + static_cast<std::ptrdiff_t>(k), text->origins.end(),
                                                              [c](const CharOrigin& origin) { return origin.anchor == c; }) -
                                         text->origins.begin());
            appendChildText(out, part, child, *text, from, k, prefix);
            position = child.end;
        }
    }
    std::string_view trailing = text ? std::string_view(text->text).substr(k) : std::string_view();
    bool adds = !trailing.empty() || !drawings.empty();
    if (run.emptyElement && adds) {
        // <w:r .../> becomes <w:r ...>...</w:r>.
        out.append(part.substr(position, run.end - 2 - position));
        out.push_back('>');
    } else {
        out.append(part.substr(position, run.contentEnd - position));
    }
    appendNewText(out, prefix, trailing);
    for (const std::string& drawing : drawings) out.append(drawing);
    if (run.emptyElement && adds) appendEndTag(out, prefix, "r");
    else out.append(part.substr(run.contentEnd, run.end - run.contentEnd));
}

void writeNewRun(std::string& out, std::string_view prefix, std::string_view text,
                 const std::vector<std::string>& drawings) {
    appendTagStart(out, prefix, "r");
    if (text.empty() && drawings.empty()) {
        out.append("/>");
        return;
    }
    out.push_back('>');
    appendNewText(out, prefix, text);
    for (const std::string& drawing : drawings) out.append(drawing);
    appendEndTag(out, prefix, "r");
}

namespace {

// "<p:t xml:space=\"preserve\">" and "</p:t>".
std::uint64_t textElementBound(std::string_view prefix) { return 32 + 2 * std::uint64_t{prefix.size()}; }

} // namespace

std::uint64_t writtenSizeBound(std::string_view prefix, std::string_view text) {
    // A break closes the w:t, writes "<p:br/>" and opens another.
    const std::uint64_t perBreak = textElementBound(prefix) + 8 + std::uint64_t{prefix.size()};
    std::uint64_t size = 0;
    for (char c : text) {
        switch (c) {
        case '\t':
        case '\n': size += perBreak; break;
        case '&':
        case '<':
        case '>':
        case '"':
        case '\r': size += 6; break; // "&amp;", "&#13;" and the like
        default: ++size; break;
        }
    }
    return size;
}

std::uint64_t rewrittenRunBound(std::string_view prefix, std::size_t childCount) {
    return (std::uint64_t{childCount} + 1) * textElementBound(prefix);
}

} // namespace paperloom::ooxml
