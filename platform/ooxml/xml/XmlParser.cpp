/*
 * Sets up expat for namespace-aware parsing, turns the ways a parse can fail into exceptions, and
 * splits expat's joined names into URI, local name and prefix. Names and attribute values are
 * handed out as views or pointers into expat's own buffers, so a handler must copy what it wants
 * to keep after its callback; element URIs are the exception, being kept for the whole parse. The
 * second half is the writing side, which appends tags and escaped text to a string.
 */
#include "platform/ooxml/xml/XmlParser.h"

#include "platform/ooxml/xml/XmlParse.h"

#include "platform/util/Failure.h"

#include <expat.h>

#include <array>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <vector>

namespace paperloom::ooxml {

namespace {

constexpr char nameSeparator = xmlNameSeparator;

} // namespace

void XmlParser::parse(std::string_view xml, XmlHandler& handler, std::string_view partDescription) {
    // Handler is XmlHandler itself here, so callbacks go through its virtual functions.
    parseXml(xml, handler, partDescription);
}

namespace xmlparse {

ExpatPointer createExpat(std::string_view xml, std::string_view partDescription) {
    ExpatPointer expat(XML_ParserCreateNS(nullptr, xmlNameSeparator));
    if (!expat) throw Failure(std::string(partDescription) + ": out of memory creating the XML parser");
    // Makes expat add the prefix as a third part of a name that has one; without it prefixes would
    // be lost.
    XML_SetReturnNSTriplet(expat.get(), XML_TRUE);
    // XML_Parse takes the length as an int, so this check must come before the caller's cast.
    // Throwing here still frees the parser, which expat already owns.
    if (xml.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw Failure(std::string(partDescription) + " is too large to read (over 2 GiB)");
    return expat;
}

// The order of the checks matters. A handler's exception and a DOCTYPE both stop expat, which then
// returns an error status as well, so testing the status first would report either of them as
// malformed XML.
void finish(XML_Parser expat, XML_Status status, const Outcome& outcome, std::string_view partDescription) {
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    if (outcome.doctypeSeen)
        throw Failure(std::string(partDescription) +
                      " holds a DOCTYPE declaration, which Office files never contain; the file is "
                      "damaged or was not written by an Office program");
    if (status != XML_STATUS_OK) {
        throw Failure(std::string(partDescription) + " is not well-formed XML (" +
                      XML_ErrorString(XML_GetErrorCode(expat)) + " at line " +
                      std::to_string(XML_GetCurrentLineNumber(expat)) + ")");
    }
}

XmlName ElementNames::splitNew(const char* name) {
    XmlName result = splitXmlName(name);
    // A name without a namespace leaves knownUri_ alone, so the next element in the earlier
    // namespace still takes the quick path. Otherwise the URI is swapped for the kept copy,
    // because open_ and knownUri_ hold it beyond this callback, when expat may reuse the name's
    // buffer.
    if (!result.uri.empty()) {
        result.uri = kept(result.uri);
        knownUri_ = result.uri;
    }
    return result;
}

std::string_view ElementNames::kept(std::string_view uri) {
    for (const std::string& seen : uris_)
        if (seen == uri) return seen;
    return uris_.emplace_back(uri);
}

} // namespace xmlparse

std::size_t XmlParser::currentByteIndex() const {
    return static_cast<std::size_t>(XML_GetCurrentByteIndex(static_cast<XML_Parser>(parser_)));
}

std::size_t XmlParser::currentByteCount() const {
    return static_cast<std::size_t>(XML_GetCurrentByteCount(static_cast<XML_Parser>(parser_)));
}

unsigned long XmlParser::currentLine() const {
    return XML_GetCurrentLineNumber(static_cast<XML_Parser>(parser_));
}

// Handles the three forms expat gives: "local", "uri\x01local" and "uri\x01local\x01prefix". The
// parts are views into name and live no longer than it does.
XmlName splitXmlName(const char* name) {
    std::string_view all(name);
    std::size_t first = all.find(nameSeparator);
    if (first == std::string_view::npos) return {{}, all, {}};
    std::size_t second = all.find(nameSeparator, first + 1);
    XmlName result;
    result.uri = all.substr(0, first);
    if (second == std::string_view::npos) {
        result.local = all.substr(first + 1);
    } else {
        result.local = all.substr(first + 1, second - first - 1);
        result.prefix = all.substr(second + 1);
    }
    return result;
}

std::size_t XmlAttributes::size() const {
    // Names and values alternate in the array, and a null name ends it, so the count is found by
    // walking the pairs. The index given to name and value must be below this count, as neither
    // checks it.
    std::size_t count = 0;
    while (attributes_[2 * count]) ++count;
    return count;
}

XmlName XmlAttributes::name(std::size_t i) const { return splitXmlName(attributes_[2 * i]); }

std::string_view XmlAttributes::value(std::size_t i) const { return attributes_[2 * i + 1]; }

namespace {

// Whether text starts with prefix; on a match, text is moved past it. Stops
// at text's terminating zero, so it never reads past the end of a short name.
bool skipPrefix(const char*& text, std::string_view prefix) {
    // On a mismatch text may already have moved part of the way, so the caller must not go on
    // using it.
    for (char c : prefix) {
        if (*text != c) return false;
        ++text;
    }
    return true;
}

} // namespace

const char* XmlAttributes::find(std::string_view uri, std::string_view local) const {
    // Compared in place against the expat form "uri\x01local[\x01prefix]" or
    // "local", without splitting every name first.
    for (std::size_t i = 0; attributes_[2 * i]; ++i) {
        const char* name = attributes_[2 * i];
        if (!uri.empty() && !(skipPrefix(name, uri) && *name++ == nameSeparator)) continue;
        if (!skipPrefix(name, local)) continue;
        // The name has to end here, or "id" would also match "identity". With an empty uri a
        // following separator is refused, so only attributes outside any namespace match.
        if (*name == '\0' || (!uri.empty() && *name == nameSeparator)) return attributes_[2 * i + 1];
    }
    return nullptr;
}

namespace {

// The characters that may need escaping: in text, attribute values or both.
constexpr std::array<bool, 256> mayNeedEscape = [] {
    std::array<bool, 256> table{};
    for (char c : std::string_view("&<>\"\n\t\r")) table[static_cast<unsigned char>(c)] = true;
    return table;
}();

// Copies unchanged runs in one piece, start being the first byte not yet copied. For "a<b" it
// appends "a", then "&lt;", sets start to 2 and appends "b" after the loop. A character that needs
// no escape in this context, such as a quote in text, just stays in the current run.
void appendEscaped(std::string& out, std::string_view text, bool attribute) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!mayNeedEscape[static_cast<unsigned char>(text[i])]) continue;
        const char* replacement = nullptr;
        switch (text[i]) {
        case '&': replacement = "&amp;"; break;
        case '<': replacement = "&lt;"; break;
        case '>': replacement = "&gt;"; break;
        case '"': replacement = attribute ? "&quot;" : nullptr; break;
        // A parser turns a literal newline or tab in an attribute value into a space, so they are
        // written as references there. A carriage return is escaped in text too, since line-end
        // handling would make it a newline.
        case '\n': replacement = attribute ? "&#10;" : nullptr; break;
        case '\t': replacement = attribute ? "&#9;" : nullptr; break;
        case '\r': replacement = "&#13;"; break;
        default: break;
        }
        if (!replacement) continue;
        out.append(text.substr(start, i - start));
        out.append(replacement);
        start = i + 1;
    }
    out.append(text.substr(start));
}

// "prefix:local", or "local" without a prefix.
void appendQualifiedName(std::string& out, std::string_view prefix, std::string_view local) {
    if (!prefix.empty()) {
        out.append(prefix);
        out.push_back(':');
    }
    out.append(local);
}

} // namespace

void appendEscapedText(std::string& out, std::string_view text) { appendEscaped(out, text, false); }

void appendEscapedAttribute(std::string& out, std::string_view text) { appendEscaped(out, text, true); }

// Leaves the tag open, so the caller can add attributes before closing it.
void appendTagStart(std::string& out, std::string_view prefix, std::string_view local) {
    out.push_back('<');
    appendQualifiedName(out, prefix, local);
}

void appendEndTag(std::string& out, std::string_view prefix, std::string_view local) {
    out.append("</");
    appendQualifiedName(out, prefix, local);
    out.push_back('>');
}

} // namespace paperloom::ooxml
