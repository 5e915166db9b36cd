// Where a template holds a pattern's text beyond the runs a fill visits:
// the outermost place counts, each part is read in its own encoding, and a
// nested paragraph's text stays apart from the one around it.

#include "platform/ooxml/docx/PatternPlaces.h"
#include "platform/ooxml/docx/WordDocument.h"
#include "tests/support/PackageBuilder.h"
#include "tests/support/WordPackage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace paperloom::ooxml {
namespace {

// The kind that package() appends completes this prefix, so it has to end in the dot: "header+xml"
// gives "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml".
const std::string wordType = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

// The text goes in unescaped, so a caller can pass a character reference such as "&#123;" and have
// it reach the parser as one.
std::string run(const std::string& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; }

// A package whose main part holds body (in namespace ns) and, when partXml
// is given, a part word/part.xml of the content type wordType + kind.
std::string package(const std::string& body, const std::string& ns = test::wordNs, const std::string& kind = "",
                    const std::string& partXml = "") {
    // Without partXml both stay empty and the package gets no additional part and no override.
    std::vector<test::Part> extra;
    std::string override;
    if (!partXml.empty()) {
        extra.push_back({"word/part.xml", partXml});
        // Headers and endnotes are stored under the same part name, so a case's expected place
        // cannot come from the name. The leading slash belongs to PartName, while the entry in the
        // zip goes without it.
        override = "<Override PartName=\"/word/part.xml\" ContentType=\"" + wordType + kind + "\"/>";
    }
    return test::zipParts(
        test::docxParts(test::documentXml(body, ns), test::contentTypesXml(test::documentType, override), extra));
}

// The root is bound to test::wordNs whatever namespace the main part uses. The UTF-16 case writes
// its header out by hand, because it needs a declaration that names UTF-16.
std::string wordPart(const std::string& root, const std::string& content) {
    return test::xmlDeclaration + "<w:" + root + " xmlns:w=\"" + test::wordNs + "\">" + content + "</w:" + root + ">";
}

// UTF-16 little-endian with its byte order mark, from ASCII.
std::string utf16(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    // The braces make a string of two characters, so 'C' becomes the bytes 43 00. Parentheses
    // would select the constructor taking a count and a character.
    for (char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
}

// The defaults describe a pattern found nowhere of note, so a case spells out only what differs:
// {} expects nothing, {{}, true} only a split. An overlappedBy of 1 is the position of "yN" in the
// pattern list handed to open().
struct Expected {
    std::vector<TextPlace> places{};
    bool split = false;
    bool filled = false;
    std::optional<std::size_t> overlappedBy{};
};

// Each case is a whole package searched for "City". Cases that expect nothing matter as much as
// the others: they show that text is neither found in a deleted run nor joined across a nested
// paragraph.
TEST(PatternPlaces, TellWhereTheTextOfAPatternStands) {
    const std::string city = run("City");
    const struct {
        const char* name;
        std::string bytes;
        Expected expected; // for the pattern "City"
    } cases[] = {
        {"a text box in a table counts as the table",
         package("<w:tbl><w:tr><w:tc><w:p><w:r><w:pict><w:txbxContent><w:p>" + city +
                 "</w:p></w:txbxContent></w:pict></w:r></w:p></w:tc></w:tr></w:tbl>"),
         {{TextPlace::table}}},
        {"a table in a header counts as the header",
         package("", test::wordNs, "header+xml",
                 wordPart("hdr", "<w:tbl><w:tr><w:tc><w:p>" + city + "</w:p></w:tc></w:tr></w:tbl>")),
         {{TextPlace::headerOrFooter}}},
        {"an endnote",
         package("", test::wordNs, "endnotes+xml",
                 wordPart("endnotes", "<w:endnote w:id=\"1\"><w:p>" + city + "</w:p></w:endnote>")),
         {{TextPlace::footnote}}},
        {"a header in UTF-16",
         package("", test::wordNs, "header+xml",
                 utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><w:hdr xmlns:w=\"" + test::wordNs + "\"><w:p>" + city +
                       "</w:p></w:hdr>")),
         {{TextPlace::headerOrFooter}}},
        {"deleted text",
         package("<w:p><w:del w:id=\"1\" w:author=\"A\"><w:r><w:delText>City</w:delText></w:r></w:del></w:p>"),
         {{TextPlace::trackedChange}}},
        {"deleted text in a visited run is no text", package("<w:p><w:r><w:delText>City</w:delText></w:r></w:p>"), {}},
        {"a simple field", package("<w:p><w:fldSimple w:instr=\"PAGE\">" + city + "</w:fldSimple></w:p>"),
         {{TextPlace::field}}},
        {"a smart tag", package("<w:p><w:smartTag w:element=\"place\">" + city + "</w:smartTag></w:p>"),
         {{TextPlace::otherMarkup}}},
        {"a Strict table", package("<w:tbl><w:tr><w:tc><w:p>" + city + "</w:p></w:tc></w:tr></w:tbl>", test::strictWordNs),
         {{TextPlace::table}}},
        {"split across a hyperlink's runs and the paragraph's",
         package("<w:p>" + run("Ci") + "<w:hyperlink w:anchor=\"a\">" + run("ty") + "</w:hyperlink></w:p>"), {{}, true}},
        {"split in a table", package("<w:tbl><w:tr><w:tc><w:p>" + run("Ci") + run("ty") + "</w:p></w:tc></w:tr></w:tbl>"),
         {{TextPlace::table}, true}},
        {"a text box's paragraph is apart from the one around it",
         package("<w:p>" + run("Ci") + "<w:r><w:pict><w:txbxContent><w:p>" + run("x") +
                 "</w:p></w:txbxContent></w:pict></w:r>" + run("ty") + "</w:p>"),
         {}},
        {"a visited run where an earlier tag overlaps it", package("<w:p>" + run("CityN") + "</w:p>"),
         {{}, false, true, 1}},
        {"a visited run where the earlier tag stands apart", package("<w:p>" + run("City yN") + "</w:p>"),
         {{}, false, true, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentOpener opener;
        // "yN", filled first, takes the y of "City" in "CityN".
        opener.open(c.bytes, "T.docx", {"{{image}}", "yN", "City"});
        // Index 2 is "City", the one pattern asked about, so one result is expected although three
        // patterns were opened.
        const TemplatePlaces found = opener.placesOf({2});
        ASSERT_EQ(found.patterns.size(), 1u);
        // A part that could not be read would let a case expecting no places pass for the wrong
        // reason.
        ASSERT_TRUE(found.unreadParts.empty()) << found.unreadParts.front();
        const PatternPlaces& places = found.patterns.front();
        std::uint32_t bits = 0;
        // Each place is the bit at its enum value. Comparing whole masks makes a place reported in
        // excess fail just as a missing one does.
        for (TextPlace place : c.expected.places) bits |= 1u << static_cast<unsigned>(place);
        EXPECT_EQ(places.places, bits);
        EXPECT_EQ(places.splitOverRuns, c.expected.split);
        EXPECT_EQ(places.inFilledRun, c.expected.filled);
        EXPECT_EQ(places.overlappedBy, c.expected.overlappedBy);
    }
}

// A part is parsed only where its bytes could hold a pattern's first
// character; a character reference could be one.
TEST(PatternPlaces, FindAPatternWhoseFirstCharacterIsACharacterReference) {
    DocumentOpener opener;
    // Reference 123 is '{', so the run's text reads "{{image}}" once parsed, while the part's
    // bytes nowhere hold that string in one piece.
    opener.open(package("<w:tbl><w:tr><w:tc><w:p>" + run("&#123;{image}}") + "</w:p></w:tc></w:tr></w:tbl>"), "T.docx",
                {"{{image}}"});
    EXPECT_TRUE(opener.placesOf({0}).patterns.at(0).in(TextPlace::table));
}

} // namespace
} // namespace paperloom::ooxml
