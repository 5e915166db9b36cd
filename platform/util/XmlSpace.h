#pragma once

// XML's own white space: the four characters the XML 1.0 grammar calls S
// (space, tab, line feed, carriage return). Numbers, references, indexes and
// flags in markup are trimmed of these only; a no-break space or another
// Unicode space around such a value is part of it, and makes it unreadable
// rather than silently accepted.

#include <string_view>

namespace paperloom {

inline bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline std::string_view trimXmlSpace(std::string_view text) {
    while (!text.empty() && isXmlSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isXmlSpace(text.back())) text.remove_suffix(1);
    return text;
}

} // namespace paperloom
