// Package relationships: reading .rels parts, resolving targets to part
// names, and finding a package's main part.

#include "platform/util/Failure.h"
#include "platform/ooxml/opc/Relationships.h"
#include "platform/ooxml/zip/ZipPackage.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/PackageBuilder.h"
#include "tests/support/WordPackage.h"

#include <gtest/gtest.h>

#include <functional>

namespace paperloom::ooxml {
namespace {

using test::failureOf;

using test::relationshipsXml;

// Holds a whole Type attribute, name and quotes included, so the tests below can splice it into an
// element between Id and Target. Its double quotes sit beside the single quotes of the other
// attributes, which XML allows within one element.
const std::string officeDocument =
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument")";

// The source is the part that owns the relationship, and an empty source stands for the package
// itself. A relative target starts in the source's folder and a leading slash starts at the
// package root: from word/document.xml, "../customXml/item1.xml" drops "word" and gives
// customXml/item1.xml. Results carry no leading slash, even when source or target has one.
TEST(Relationships, ResolvesTargetsAgainstTheSourcePart) {
    struct Case {
        const char* source;
        const char* target;
        // Empty when the target names no part: it climbs above the root, or leaves no name at all,
        // as "" and ".." do.
        std::optional<std::string> expected;
    };
    // Percent escapes are decoded once the path is understood: %20 becomes a space, %2x stays as
    // written because x is no hex digit, and %2F is refused, since a decoded slash would turn one
    // segment into two. A fragment such as #top is cut off.
    const Case cases[] = {
        {"", "word/document.xml", "word/document.xml"},
        {"", "/word/document.xml", "word/document.xml"},
        {"", "./word/./document.xml", "word/document.xml"},
        {"word/document.xml", "media/image1.png", "word/media/image1.png"},
        {"word/document.xml", "../customXml/item1.xml", "customXml/item1.xml"},
        {"xl/workbook.xml", "/xl/worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"/xl/workbook.xml", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"xl/worksheets/sheet1.xml", "../drawings/../media/a.png", "xl/media/a.png"},
        {"word/document.xml", "media/my%20image.png", "word/media/my image.png"},
        {"word/document.xml", "media/a%2x.png", "word/media/a%2x.png"},
        {"word/document.xml", "styles.xml#top", "word/styles.xml"},
        {"word/document.xml", "../../escape.xml", std::nullopt},
        {"", "../outside.xml", std::nullopt},
        {"", "/../outside.xml", std::nullopt},
        {"word/document.xml", "media/a%2Fb.png", std::nullopt},
        {"word/document.xml", "", std::nullopt},
        {"word/document.xml", "..", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveTarget(c.source, c.target), c.expected) << c.source << " -> " << c.target;
}

// The name is built by putting a _rels folder before the last segment and .rels after it. For the
// package itself both surrounding names are empty, which leaves "_rels/.rels".
TEST(Relationships, NamesTheRelationshipsPartOfAPart) {
    EXPECT_EQ(relationshipsPartName(""), "_rels/.rels");
    EXPECT_EQ(relationshipsPartName("word/document.xml"), "word/_rels/document.xml.rels");
    EXPECT_EQ(relationshipsPartName("/xl/workbook.xml"), "xl/_rels/workbook.xml.rels");
    EXPECT_EQ(relationshipsPartName("document.xml"), "_rels/document.xml.rels");
}

TEST(Relationships, RecognisesTypesInBothNamespaces) {
    EXPECT_TRUE(relationshipTypeIs("http://schemas.openxmlformats.org/officeDocument/2006/relationships/image", "image"));
    EXPECT_TRUE(relationshipTypeIs("http://purl.oclc.org/ooxml/officeDocument/relationships/image", "image"));
    // Apart from case, xImage ends in the wanted word, so a bare comparison of the tail would
    // wrongly accept it.
    EXPECT_FALSE(relationshipTypeIs("http://schemas.openxmlformats.org/officeDocument/2006/relationships/xImage", "image"));
    // The last segment alone does not decide: the part before it has to be one of the known
    // namespaces.
    EXPECT_FALSE(relationshipTypeIs("http://example.com/relationships/image", "image"));
}

// The two elements differ in attribute order and in TargetMode, so the parser must go by attribute
// names and not by position.
TEST(Relationships, ParsesEveryRelationshipOfThePart) {
    const std::string xml = relationshipsXml(
        R"(<Relationship Id="rId1" Target="media/image1.png" )"
        R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"/>)"
        R"(<Relationship Id="rId2" TargetMode="External" Target="https://example.com/?a=1&amp;b=2" )"
        R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink"/>)");
    const std::vector<Relationship> relationships =
        parseRelationships(xml, "word/_rels/document.xml.rels", "Offer.docx");
    // Asserted, because the lines below index both entries.
    ASSERT_EQ(relationships.size(), 2u);
    EXPECT_EQ(relationships[0].id, "rId1");
    EXPECT_EQ(relationships[0].target, "media/image1.png");
    // Without a TargetMode attribute a relationship counts as internal.
    EXPECT_FALSE(relationships[0].external);
    // The target comes back with XML entities resolved: &amp; in the part is a plain & here.
    EXPECT_EQ(relationships[1].target, "https://example.com/?a=1&b=2");
    EXPECT_TRUE(relationships[1].external);
    EXPECT_TRUE(relationshipTypeIs(relationships[1].type, "hyperlink"));
}

// Three separate refusals: XML that does not parse, XML that parses but has another root element,
// and a relationship that lacks its Target.
TEST(Relationships, RefusesDamagedRelationshipParts) {
    struct Case {
        std::string xml;
        const char* message;
    };
    const Case cases[] = {
        {relationshipsXml("<Relationship Id='rId1'"), "'Offer.docx': _rels/.rels is not well-formed XML"},
        {"<Types xmlns='http://schemas.openxmlformats.org/package/2006/content-types'/>",
         "'Offer.docx': _rels/.rels is not a relationships part"},
        {relationshipsXml("<Relationship Id='rId1' " + officeDocument + "/>"), "has no Target attribute"},
    };
    for (const Case& c : cases) {
        const std::string message = failureOf([&] { parseRelationships(c.xml, "_rels/.rels", "Offer.docx"); });
        // Searches for a fragment, so a message may say more before or after it.
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

// The main part is found by relationship type, transitional or strict, and not by a fixed name. In
// the second case the target says /word/Main.xml while the package holds word/main.xml: the lookup
// ignores case, and the result is the package's own spelling.
TEST(Relationships, FindsTheMainPartThroughThePackageRelationships) {
    struct Case {
        const char* what;
        std::vector<test::Part> parts;
        std::string expected;
    };
    const Case cases[] = {
        {"transitional",
         {{"_rels/.rels", relationshipsXml("<Relationship Id='rId1' " + officeDocument + " Target='word/document.xml'/>")},
          {"word/document.xml", "<w:document/>"}},
         "word/document.xml"},
        {"strict, absolute target, other spelling",
         {{"_rels/.rels",
           relationshipsXml("<Relationship Id='rId2' Target='/word/Main.xml' "
                    "Type='http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument'/>")},
          {"word/main.xml", "<w:document/>"}},
         "word/main.xml"},
    };
    for (const Case& c : cases) {
        ZipPackage package = ZipPackage::fromBytes(test::zipParts(c.parts), "Offer.docx");
        EXPECT_EQ(officeDocumentPart(package), c.expected) << c.what;
    }
}

// The cases follow the search step by step: no relationships part, no relationship of the main
// document type, and a target that leads to no part. "../document.xml" leaves the package and so
// resolves to nothing, yet it is reported as missing too, with the target quoted as written.
TEST(Relationships, ReportsAPackageWithoutAMainPart) {
    struct Case {
        std::vector<test::Part> parts;
        const char* message;
    };
    const Case cases[] = {
        {{{"word/document.xml", "<w:document/>"}}, "'Offer.docx' has no package relationships (_rels/.rels)"},
        {{{"_rels/.rels",
           relationshipsXml("<Relationship Id='rId1' Target='docProps/core.xml' "
                    "Type='http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties'/>")}},
         "'Offer.docx' names no main document part in _rels/.rels"},
        {{{"_rels/.rels", relationshipsXml("<Relationship Id='rId1' " + officeDocument + " Target='word/document.xml'/>")}},
         "'Offer.docx': the main part 'word/document.xml' named in _rels/.rels is missing"},
        {{{"_rels/.rels", relationshipsXml("<Relationship Id='rId1' " + officeDocument + " Target='../document.xml'/>")}},
         "'Offer.docx': the main part '../document.xml' named in _rels/.rels is missing"},
    };
    for (const Case& c : cases) {
        ZipPackage package = ZipPackage::fromBytes(test::zipParts(c.parts), "Offer.docx");
        const std::string message = failureOf([&] { officeDocumentPart(package); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

} // namespace
} // namespace paperloom::ooxml
