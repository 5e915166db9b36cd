#pragma once

// The parse loop behind XmlParser::parse, as a template over the handler's
// type: a reader whose handler is a final class (or no XmlHandler at all)
// has its callbacks called directly from expat's, where they can be inlined,
// instead of through XmlHandler's virtual functions. Handler needs the three
// member functions of XmlHandler; the settings, names, positions, messages
// and exception handling are XmlParser::parse's.

#include "platform/ooxml/xml/XmlParser.h"

#include <expat.h>

#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace paperloom::ooxml {

namespace xmlparse {

struct ExpatDeleter {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};
using ExpatPointer = std::unique_ptr<XML_ParserStruct, ExpatDeleter>;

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
        if (local[layout.localSize] == xmlNameSeparator) result.prefix = std::string_view(local + layout.localSize + 1);
        return result;
    }

private:
    struct Layout {
        std::string_view uri;  // the kept copy
        std::size_t localSize;
    };

    XmlName split(const char* name) {
        const std::size_t uriSize = knownUri_.size();
        if (uriSize > 0 && std::strncmp(name, knownUri_.data(), uriSize) == 0 && name[uriSize] == xmlNameSeparator) {
            const char* local = name + uriSize + 1;
            std::size_t localSize = 0;
            while (local[localSize] != '\0' && local[localSize] != xmlNameSeparator) ++localSize;
            XmlName result{knownUri_, {local, localSize}, {}};
            if (local[localSize] == xmlNameSeparator) result.prefix = std::string_view(local + localSize + 1);
            return result;
        }
        return splitNew(name);
    }

    // A name outside the previous start tag's namespace.
    XmlName splitNew(const char* name);
    // The copy of uri kept for the parse; a part uses a handful of namespaces.
    std::string_view kept(std::string_view uri);

    std::deque<std::string> uris_;  // a deque, so that a kept URI never moves
    std::string_view knownUri_;     // the namespace of the previous start tag
    std::vector<Layout> open_;      // the elements open, innermost last
};

// How a parse ended, besides expat's status. Exceptions are caught in the
// callbacks and rethrown after XML_Parse returns, since they must not unwind
// through expat's C frames.
struct Outcome {
    XML_Parser expat = nullptr;
    std::exception_ptr failure;
    bool doctypeSeen = false;
};

template <typename Handler>
struct Session {
    Outcome outcome;
    Handler* handler = nullptr;
    const XmlParser* parser = nullptr;
    ElementNames names;

    // Calls call unless a handler has failed already; its exception is kept
    // and expat stopped.
    template <typename Call>
    void guarded(Call&& call) {
        if (outcome.failure) return;
        try {
            call();
        } catch (...) {
            outcome.failure = std::current_exception();
            XML_StopParser(outcome.expat, XML_FALSE);
        }
    }

    static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
        auto& session = *static_cast<Session*>(data);
        session.guarded([&] {
            session.handler->startElement(*session.parser, session.names.start(name), XmlAttributes(attributes));
        });
    }

    static void XMLCALL onEnd(void* data, const XML_Char* name) {
        auto& session = *static_cast<Session*>(data);
        session.guarded([&] { session.handler->endElement(*session.parser, session.names.end(name)); });
    }

    static void XMLCALL onCharacters(void* data, const XML_Char* text, int length) {
        auto& session = *static_cast<Session*>(data);
        session.guarded([&] {
            session.handler->characters(*session.parser, std::string_view(text, static_cast<std::size_t>(length)));
        });
    }

    static void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        auto& session = *static_cast<Session*>(data);
        session.outcome.doctypeSeen = true;
        XML_StopParser(session.outcome.expat, XML_FALSE);
    }
};

// The parser with XmlParser's settings; throws Failure for a part too large
// for expat or when out of memory.
ExpatPointer createExpat(std::string_view xml, std::string_view partDescription);
// Rethrows a handler's exception, or throws Failure for a DOCTYPE or malformed XML.
void finish(XML_Parser expat, XML_Status status, const Outcome& outcome, std::string_view partDescription);

} // namespace xmlparse

// XmlParser::parse with handler's callbacks called as Handler's.
template <typename Handler>
void parseXml(std::string_view xml, Handler& handler, std::string_view partDescription) {
    xmlparse::ExpatPointer expat = xmlparse::createExpat(xml, partDescription);
    const XmlParser parser(expat.get());
    xmlparse::Session<Handler> session;
    session.outcome.expat = expat.get();
    session.handler = &handler;
    session.parser = &parser;
    XML_SetUserData(expat.get(), &session);
    XML_SetElementHandler(expat.get(), xmlparse::Session<Handler>::onStart, xmlparse::Session<Handler>::onEnd);
    XML_SetCharacterDataHandler(expat.get(), xmlparse::Session<Handler>::onCharacters);
    XML_SetStartDoctypeDeclHandler(expat.get(), xmlparse::Session<Handler>::onDoctype);
    const XML_Status status = XML_Parse(expat.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE);
    xmlparse::finish(expat.get(), status, session.outcome, partDescription);
}

} // namespace paperloom::ooxml
