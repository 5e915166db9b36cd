// The XML parser's names and attributes: element names split into URI, local
// name and prefix whichever namespaces follow one another, each URI at an
// address of its own, and attributes found by namespace and local name; the
// same parse for a handler of a known type, which needs no XmlHandler base.

#include "platform/ooxml/xml/XmlParse.h"
#include "platform/ooxml/xml/XmlParser.h"

#include "platform/util/Failure.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace paperloom::ooxml {
namespace {

std::string describe(const XmlName& name) {
    return std::string(name.uri) + "|" + std::string(name.local) + "|" + std::string(name.prefix);
}

// Records every element as "start uri|local|prefix" or "end uri|local|prefix".
class NameRecorder final : public XmlHandler {
public:
    void startElement(const XmlParser&, const XmlName& name, const XmlAttributes&) override {
        events.push_back("start " + describe(name));
        uriAddresses[std::string(name.uri)].insert(name.uri.data());
    }
    void endElement(const XmlParser&, const XmlName& name) override {
        events.push_back("end " + describe(name));
        uriAddresses[std::string(name.uri)].insert(name.uri.data());
    }
    void characters(const XmlParser&, std::string_view) override {}

    std::vector<std::string> events;
    std::map<std::string, std::set<const char*>> uriAddresses;
};

TEST(XmlParserTest, SplitsElementNamesWhicheverNamespacesFollowOneAnother) {
    // urn:a is the start of urn:ab, and each namespace follows each other
    // one, with and without prefixes, in start and end tags.
    const std::string xml =
        R"(<root xmlns="urn:a" xmlns:b="urn:ab" xmlns:c="urn:a">)"
        R"(<b:one><two/><c:three></c:three></b:one>)"
        R"(<plain xmlns=""><b:four/><five/></plain>)"
        R"(<inner xmlns="urn:other"><six/></inner></root>)";
    NameRecorder recorder;
    XmlParser::parse(xml, recorder, "test part");
    const std::vector<std::string> expected = {
        "start urn:a|root|",  "start urn:ab|one|b", "start urn:a|two|", "end urn:a|two|",
        "start urn:a|three|c", "end urn:a|three|c", "end urn:ab|one|b", "start |plain|",
        "start urn:ab|four|b", "end urn:ab|four|b", "start |five|",     "end |five|",
        "end |plain|",         "start urn:other|inner|", "start urn:other|six|", "end urn:other|six|",
        "end urn:other|inner|", "end urn:a|root|",
    };
    EXPECT_EQ(recorder.events, expected);
    // Readers tell a namespace by the address of its URI: one address for
    // each URI, and no two URIs at the same one.
    std::set<const char*> all;
    for (const auto& [uri, addresses] : recorder.uriAddresses) {
        if (uri.empty()) continue;
        EXPECT_EQ(addresses.size(), 1u) << uri;
        all.insert(addresses.begin(), addresses.end());
    }
    EXPECT_EQ(all.size(), 3u);
}

// Keeps what find and forEachUnqualified give for the root's attributes.
class AttributeRecorder final : public XmlHandler {
public:
    void startElement(const XmlParser&, const XmlName&, const XmlAttributes& attributes) override {
        if (done) return;
        done = true;
        for (const auto& [uri, local] : wanted) {
            const char* value = attributes.find(uri, local);
            found.push_back(value ? value : "(none)");
        }
        attributes.forEachUnqualified([&](std::string_view local, const char* value) {
            unqualified.push_back(std::string(local) + "=" + value);
        });
    }
    void endElement(const XmlParser&, const XmlName&) override {}
    void characters(const XmlParser&, std::string_view) override {}

    std::vector<std::pair<std::string, std::string>> wanted;
    std::vector<std::string> found;
    std::vector<std::string> unqualified;
    bool done = false;
};

TEST(XmlParserTest, FindsAttributesByNamespaceAndLocalName) {
    const std::string xml =
        R"(<root xmlns:x="urn:x" xmlns:xy="urn:xy" ref="1" x:r="2" r="3" xy:r="4" rr="5" x:ref="6"/>)";
    AttributeRecorder recorder;
    recorder.wanted = {
        {"", "r"}, {"", "ref"}, {"", "re"}, {"", "rr"}, {"urn:x", "r"}, {"urn:xy", "r"},
        {"urn:x", "ref"}, {"urn:x", "re"}, {"urn:", "r"}, {"", "x"}, {"urn:x", "rr"},
    };
    XmlParser::parse(xml, recorder, "test part");
    const std::vector<std::string> expected = {"3", "1", "(none)", "5", "2", "4", "6", "(none)", "(none)",
                                               "(none)", "(none)"};
    EXPECT_EQ(recorder.found, expected);
    EXPECT_EQ(recorder.unqualified, (std::vector<std::string>{"ref=1", "r=3", "rr=5"}));
}

// Records the text and stops at an element named "stop"; no XmlHandler.
struct TextUntilStop {
    void startElement(const XmlParser&, const XmlName& name, const XmlAttributes&) {
        if (name.local == "stop") throw std::runtime_error("stop");
        ++starts;
    }
    void endElement(const XmlParser&, const XmlName&) {}
    void characters(const XmlParser&, std::string_view piece) { text.append(piece); }

    int starts = 0;
    std::string text;
};

TEST(XmlParserTest, ParsesForAHandlerOfAKnownType) {
    TextUntilStop reader;
    parseXml(std::string_view(R"(<a xmlns="urn:a">one &amp; <b>two</b></a>)"), reader, "test part");
    EXPECT_EQ(reader.starts, 2);
    EXPECT_EQ(reader.text, "one & two");

    // A handler's exception passes through unchanged, and nothing is reported after it.
    TextUntilStop stopped;
    EXPECT_THROW(parseXml(std::string_view("<a>x<stop/>y<b/></a>"), stopped, "test part"), std::runtime_error);
    EXPECT_EQ(stopped.starts, 1);
    EXPECT_EQ(stopped.text, "x");

    // The parser's own refusals, with the part named.
    for (std::string_view xml : {std::string_view("<a><b></a>"), std::string_view("<!DOCTYPE a><a/>")}) {
        TextUntilStop refused;
        try {
            parseXml(xml, refused, "test part");
            ADD_FAILURE() << xml;
        } catch (const Failure& failure) {
            EXPECT_EQ(std::string(failure.what()).rfind("test part ", 0), 0u) << failure.what();
        }
    }
}

} // namespace
} // namespace paperloom::ooxml
