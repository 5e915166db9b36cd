#include "platform/ooxml/opc/ContentTypes.h"

#include "platform/util/AsciiCase.h"
#include "platform/ooxml/xml/XmlParser.h"

#include <algorithm>

namespace paperloom::ooxml {

ContentTypes::ContentTypes(std::string xml, std::string_view partDescription) : xml_(std::move(xml)) {
    root_ = scanRootElement(xml_, partDescription, [&](const XmlName& name, const XmlAttributes& attributes) {
        const char* type = attributes.find("", "ContentType");
        if (!type) return;
        if (name.local == "Default") {
            if (const char* extension = attributes.find("", "Extension")) defaults_.emplace_back(asciiLower(extension), type);
        } else if (name.local == "Override") {
            if (const char* part = attributes.find("", "PartName")) {
                std::string_view named = part;
                if (named.starts_with('/')) named.remove_prefix(1);
                overrides_.emplace(asciiLower(named), type); // the first Override for a part counts
            }
        }
    });
}

std::string_view ContentTypes::contentTypeOf(std::string_view part) const {
    // Part names and extensions compare without regard to ASCII case.
    std::string lower = asciiLower(part);
    if (auto found = overrides_.find(lower); found != overrides_.end()) return found->second;
    std::size_t dot = lower.rfind('.');
    std::size_t slash = lower.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string_view extension = std::string_view(lower).substr(dot + 1);
    for (const auto& [name, type] : defaults_)
        if (name == extension) return type;
    return {};
}

bool ContentTypes::isXml(std::string_view part) const {
    // Media types compare without regard to case, parameters aside.
    std::string type = asciiLower(contentTypeOf(part));
    type.erase(std::min(type.find(';'), type.size()));
    // The white space a media type allows before its parameters is spaces
    // and tabs only (RFC 9110), not XML's four characters: a type with a
    // line break in it is no XML type.
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
    return type == "application/xml" || type == "text/xml" || type.ends_with("+xml");
}

bool ContentTypes::hasDefault(std::string_view extension) const {
    std::string lower = asciiLower(extension);
    for (const auto& entry : defaults_)
        if (entry.first == lower) return true;
    return false;
}

std::string ContentTypes::withEntries(const Entries& defaults, const Entries& overrides) const {
    std::string children;
    const auto append = [&](std::string_view element, std::string_view key, std::string_view value, std::string_view type) {
        appendTagStart(children, root_.prefix, element);
        children.append(" ").append(key).append("=\"");
        appendEscapedAttribute(children, value);
        children.append("\" ContentType=\"");
        appendEscapedAttribute(children, type);
        children.append("\"/>");
    };
    for (const auto& [extension, type] : defaults) append("Default", "Extension", extension, type);
    for (const auto& [part, type] : overrides) append("Override", "PartName", "/" + part, type);
    return appendToRoot(xml_, root_, children);
}

} // namespace paperloom::ooxml
