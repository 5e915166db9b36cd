#pragma once

// The package's [Content_Types].xml: the content type of a part (its
// Override, else the Default for its extension), and the part with new
// Default and Override entries spliced in before its end, its own bytes
// otherwise kept.

#include "platform/ooxml/xml/RootElement.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace paperloom::ooxml {

class ContentTypes {
public:
    inline static const std::string partName = "[Content_Types].xml";

    // Throws paperloom::Failure, naming partDescription, for malformed XML.
    ContentTypes(std::string xml, std::string_view partDescription);

    // The content type of partName (without a leading slash), or "" when none applies.
    std::string_view contentTypeOf(std::string_view part) const;
    // True when part's content type is an XML one: application/xml, text/xml
    // or any type ending in +xml.
    bool isXml(std::string_view part) const;
    // True when a Default entry covers extension, comparing without regard to ASCII case.
    bool hasDefault(std::string_view extension) const;

    using Entries = std::vector<std::pair<std::string, std::string>>;
    // The part's text with a Default entry for each (extension, content type)
    // and an Override for each (part name without a leading slash, content type) added.
    std::string withEntries(const Entries& defaults, const Entries& overrides = {}) const;

private:
    std::string xml_;
    RootElement root_;
    std::vector<std::pair<std::string, std::string>> defaults_;  // extension in lower case, type
    // Part name in lower case to type: looked up once for every part of a package.
    std::unordered_map<std::string, std::string> overrides_;
};

} // namespace paperloom::ooxml
