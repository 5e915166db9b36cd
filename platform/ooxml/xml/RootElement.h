#pragma once

// One pass over a small package part ([Content_Types].xml, a .rels part) that
// reports each child of the root element and where new children can be
// spliced in before the root's end, so the part's own bytes stay as they are.

#include "platform/ooxml/xml/XmlParser.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace paperloom::ooxml {

struct RootElement {
    std::string prefix;         // the root's namespace prefix, for new children
    std::string local;
    std::size_t contentEnd = 0; // the root's end tag, or the end of <Root/>
    bool emptyElement = false;
};

using RootChildVisitor = std::function<void(const XmlName& name, const XmlAttributes& attributes)>;

// Throws paperloom::Failure, naming partDescription, for malformed XML.
RootElement scanRootElement(std::string_view xml, std::string_view partDescription, const RootChildVisitor& visitChild);

// xml with children inserted as the root's last children.
std::string appendToRoot(std::string_view xml, const RootElement& root, std::string_view children);

} // namespace paperloom::ooxml
