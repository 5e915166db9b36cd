#pragma once

// The encoding of an XML part, for the parts the program rewrites: new text
// is spliced into them as UTF-8, so a part in another encoding is turned into
// UTF-8 first, once, with its declaration saying so. The encodings read are
// those the XML parser reads: UTF-8, UTF-16 (either byte order, by its byte
// order mark, its first bytes or its declaration), ISO-8859-1 and US-ASCII.

#include <optional>
#include <string>
#include <string_view>

namespace paperloom::ooxml {

struct Utf8Xml {
    std::optional<std::string> text; // the part in UTF-8, when it was in another encoding
    std::string problem;             // why it cannot be read: "declares the encoding 'EBCDIC'..."
};

// The part in UTF-8, or nothing in text when it is UTF-8 already (or has a
// problem, which is then said).
Utf8Xml toUtf8Xml(std::string_view xml);

// As toUtf8Xml, failing with partDescription and the problem where there is one.
std::optional<std::string> utf8XmlOrFail(std::string_view xml, std::string_view partDescription);

} // namespace paperloom::ooxml
