#pragma once

// A streaming, namespace-aware XML parser over one whole part held in memory,
// with the options every part of the program needs set on purpose: namespace
// processing with prefixes kept, no DOCTYPE (OOXML forbids DTDs, and refusing
// them closes the entity-expansion door), and byte positions of every event
// relative to the start of the part.
//
// parse() throws paperloom::Failure naming the part and the line for malformed
// XML; an exception thrown by a handler passes through parse() unchanged.

#include <cstddef>
#include <string>
#include <string_view>

namespace paperloom::ooxml {

// An element or attribute name split into its parts.
struct XmlName {
    // Empty when the name is in no namespace. Of an element, it points at one
    // copy of the URI kept for the whole parse: elements in the same
    // namespace have the same uri.data().
    std::string_view uri;
    std::string_view local;
    std::string_view prefix;  // empty for the default namespace or none
};

// Separates the URI, local name and prefix in the names expat reports.
inline constexpr char xmlNameSeparator = '\x01';

// The attributes of a start tag, as expat hands them over.
class XmlAttributes {
public:
    explicit XmlAttributes(const char** attributes) : attributes_(attributes) {}
    std::size_t size() const;
    XmlName name(std::size_t i) const;
    std::string_view value(std::size_t i) const;
    // The value of the attribute with this namespace URI and local name, or nullptr.
    const char* find(std::string_view uri, std::string_view local) const;

    // Calls visit(local, value) for each attribute in no namespace, in
    // order: one pass for a reader that wants several of them.
    template <typename Visit>
    void forEachUnqualified(Visit&& visit) const {
        for (const char** attribute = attributes_; *attribute; attribute += 2) {
            const char* name = attribute[0];
            std::size_t size = 0;
            while (name[size] != '\0' && name[size] != xmlNameSeparator) ++size;
            if (name[size] == '\0') visit(std::string_view(name, size), attribute[1]);
        }
    }

private:
    const char** attributes_;
};

class XmlParser;

// XmlParser::parse for a handler of a known type (platform/ooxml/xml/XmlParse.h).
template <typename Handler>
void parseXml(std::string_view xml, Handler& handler, std::string_view partDescription);

class XmlHandler {
public:
    virtual void startElement(const XmlParser& parser, const XmlName& name, const XmlAttributes& attributes) = 0;
    virtual void endElement(const XmlParser& parser, const XmlName& name) = 0;
    // Decoded character data, possibly in several pieces for one text node.
    virtual void characters(const XmlParser& parser, std::string_view text) = 0;

protected:
    ~XmlHandler() = default;
};

class XmlParser {
public:
    // Parses xml in one pass. partDescription names the part in messages
    // ("template 'Offer.docx': word/document.xml").
    static void parse(std::string_view xml, XmlHandler& handler, std::string_view partDescription);

    // Offset in the part of the first byte of the event being reported.
    std::size_t currentByteIndex() const;
    // Length in bytes of the event being reported (the whole tag for a start or
    // end tag; an empty-element tag is reported as a start and an end of zero length).
    std::size_t currentByteCount() const;
    unsigned long currentLine() const;

private:
    template <typename Handler>
    friend void parseXml(std::string_view xml, Handler& handler, std::string_view partDescription);

    explicit XmlParser(void* expatParser) : parser_(expatParser) {}
    void* parser_;
};

// Splits an expat name "uri\x01local\x01prefix" (or "local").
XmlName splitXmlName(const char* name);

// Escapes text for element content (&, <, >) or attribute values (also ").
void appendEscapedText(std::string& out, std::string_view text);
void appendEscapedAttribute(std::string& out, std::string_view text);

// "<prefix:local" or "<local".
void appendTagStart(std::string& out, std::string_view prefix, std::string_view local);
// "</prefix:local>".
void appendEndTag(std::string& out, std::string_view prefix, std::string_view local);

} // namespace paperloom::ooxml
