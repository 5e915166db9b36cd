#include "platform/ooxml/xml/XmlParser.h"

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

struct ParserDeleter {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

// Splits element names. A part names nearly all its elements in one or two
// namespaces, so a start tag's name is first compared with the namespace of
// the previous one instead of searched for the separator along its whole URI.
// An end tag's name is the same string as its start tag's (the same prefix,
// local name and binding), so it is cut where the start tag's name was cut.
// Every URI is kept once for the whole parse and element names point at that
// copy, so a handler can tell a namespace it has seen by its address.
class ElementNames {
public:
    XmlName start(const char* name) {
        XmlName result = split(name);
        open_.push_back({result.uri, result.local.size()});
        return result;
    }

    XmlName end(const char* name) {
        const Layout layout = open_.back();
        open_.pop_back();
        if (layout.uri.empty()) return {{}, {name, layout.localSize}, {}};
        const char* local = name + layout.uri.size() + 1;
        XmlName result{layout.uri, {local, layout.localSize}, {}};
        if (local[layout.localSize] == nameSeparator) result.prefix = std::string_view(local + layout.localSize + 1);
        return result;
    }

private:
    struct Layout {
        std::string_view uri;  // the kept copy
        std::size_t localSize;
    };

    XmlName split(const char* name) {
        const std::size_t uriSize = knownUri_.size();
        if (uriSize > 0 && std::strncmp(name, knownUri_.data(), uriSize) == 0 && name[uriSize] == nameSeparator) {
            const char* local = name + uriSize + 1;
            std::size_t localSize = 0;
            while (local[localSize] != '\0' && local[localSize] != nameSeparator) ++localSize;
            XmlName result{knownUri_, {local, localSize}, {}};
            if (local[localSize] == nameSeparator) result.prefix = std::string_view(local + localSize + 1);
            return result;
        }
        XmlName result = splitXmlName(name);
        if (!result.uri.empty()) {
            result.uri = kept(result.uri);
            knownUri_ = result.uri;
        }
        return result;
    }

    // The copy of uri kept for the parse; a part uses a handful of namespaces.
    std::string_view kept(std::string_view uri) {
        for (const std::string& seen : uris_)
            if (seen == uri) return seen;
        return uris_.emplace_back(uri);
    }

    std::deque<std::string> uris_;  // a deque, so that a kept URI never moves
    std::string_view knownUri_;     // the namespace of the previous start tag
    std::vector<Layout> open_;      // the elements open, innermost last
};

// What the expat callbacks need; exceptions are caught here and rethrown after
// XML_Parse returns, since they must not unwind through expat's C frames.
struct ParseState {
    XML_Parser expat = nullptr;
    XmlHandler* handler = nullptr;
    XmlParser* parser = nullptr;
    ElementNames names;
    std::exception_ptr failure;
    bool doctypeSeen = false;
};

template <typename Call>
void guarded(ParseState& state, Call&& call) {
    if (state.failure) return;
    try {
        call();
    } catch (...) {
        state.failure = std::current_exception();
        XML_StopParser(state.expat, XML_FALSE);
    }
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& state = *static_cast<ParseState*>(data);
    guarded(state, [&] {
        state.handler->startElement(*state.parser, state.names.start(name), XmlAttributes(attributes));
    });
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
    auto& state = *static_cast<ParseState*>(data);
    guarded(state, [&] { state.handler->endElement(*state.parser, state.names.end(name)); });
}

void XMLCALL onCharacters(void* data, const XML_Char* text, int length) {
    auto& state = *static_cast<ParseState*>(data);
    guarded(state, [&] {
        state.handler->characters(*state.parser,
                                  std::string_view(text, static_cast<std::size_t>(length)));
    });
}

void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto& state = *static_cast<ParseState*>(data);
    state.doctypeSeen = true;
    XML_StopParser(state.expat, XML_FALSE);
}

} // namespace

void XmlParser::parse(std::string_view xml, XmlHandler& handler, std::string_view partDescription) {
    std::unique_ptr<XML_ParserStruct, ParserDeleter> expat(XML_ParserCreateNS(nullptr, nameSeparator));
    if (!expat) throw Failure(std::string(partDescription) + ": out of memory creating the XML parser");
    XML_SetReturnNSTriplet(expat.get(), XML_TRUE);

    XmlParser parser(expat.get());
    ParseState state;
    state.expat = expat.get();
    state.handler = &handler;
    state.parser = &parser;
    XML_SetUserData(expat.get(), &state);
    XML_SetElementHandler(expat.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(expat.get(), onCharacters);
    XML_SetStartDoctypeDeclHandler(expat.get(), onDoctype);

    if (xml.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw Failure(std::string(partDescription) + " is too large to read (over 2 GiB)");
    XML_Status status = XML_Parse(expat.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE);
    if (state.failure) std::rethrow_exception(state.failure);
    if (state.doctypeSeen)
        throw Failure(std::string(partDescription) +
                      " holds a DOCTYPE declaration, which Office files never contain; the file is "
                      "damaged or was not written by an Office program");
    if (status != XML_STATUS_OK) {
        throw Failure(std::string(partDescription) + " is not well-formed XML (" +
                      XML_ErrorString(XML_GetErrorCode(expat.get())) + " at line " +
                      std::to_string(XML_GetCurrentLineNumber(expat.get())) + ")");
    }
}

std::size_t XmlParser::currentByteIndex() const {
    return static_cast<std::size_t>(XML_GetCurrentByteIndex(static_cast<XML_Parser>(parser_)));
}

std::size_t XmlParser::currentByteCount() const {
    return static_cast<std::size_t>(XML_GetCurrentByteCount(static_cast<XML_Parser>(parser_)));
}

unsigned long XmlParser::currentLine() const {
    return XML_GetCurrentLineNumber(static_cast<XML_Parser>(parser_));
}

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
