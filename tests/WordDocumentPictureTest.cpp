// Inline pictures placed by the .docx document component: the drawing markup,
// the media part, its relationship and content type, and drawing ids unique
// across the whole package.

#include "platform/Failure.h"
#include "platform/ooxml/WordDocument.h"
#include "tests/DocxFixtures.h"
#include "tests/support/PackageBuilder.h"
#include "tests/support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace paperloom::ooxml {
namespace {

using test::documentXml;
using test::docxParts;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Builds small .docx packages in a temporary directory, opens them with WordDocument, places
// pictures and reads the saved package back part by part. A test usually appends a run, passes the
// run index it gets back to placePicture, and saves to a second file, whose markup, media,
// relationships and content types are then compared as text. Many expected values are exact
// strings, so the order of attributes, elements and entries counts as well. The last test saves
// nothing and looks at the failure messages instead. The relationships below occupy rId1 and rId2,
// which makes rId3 the first one free for a picture.
const std::string documentRelsXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" Target=\"header1.xml\"/>"
    "</Relationships>";

// A header holding a drawing whose id a new picture must not repeat.
const std::string headerXml =
    "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"><w:p><w:r><w:drawing>"
    "<wp:inline><wp:docPr id=\"41\" name=\"Logo\"/></wp:inline></w:drawing></w:r></w:p></w:hdr>";

// Collects the first capture group of each match, in text order, so a pattern needs one pair of
// parentheses around the part to compare. With the pattern r:embed="(\w+)" the result holds rId3
// rather than the whole attribute.
std::vector<std::string> allMatches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    // Kept in a named variable because the iterator refers to the expression instead of owning it;
    // a temporary would be gone before the loop used it.
    std::regex expression(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1]);
    return found;
}

class WordDocumentPictureTest : public ::testing::Test {
protected:
    std::filesystem::path file(const std::string& name, const std::string& bytes) {
        std::filesystem::path path = directory.path() / name;
        test::writeFile(path, bytes);
        return path;
    }
    // The name is fixed, so tests that loop over cases write each template to the same path, and a
    // case has to be opened before the next one is written.
    std::filesystem::path writeTemplate(const std::vector<test::Part>& parts) {
        std::filesystem::path path = directory.path() / "template.docx";
        test::writePackage(path, parts);
        return path;
    }

    // GoogleTest makes a new fixture object for each test, so files are shared between the cases
    // of one test but not between tests.
    test::TempDirectory directory;
};

TEST_F(WordDocumentPictureTest, PlacesPicturesWithUniqueIdsAndOneMediaPartPerFile) {
    // Each number a picture could take is partly in use: drawing id 41 in the header, rId1 and
    // rId2 in the relationships, and image1 among the media. The content types spell their
    // extension "PNG" while the file placed later ends in .png, so that lookup has to ignore case.
    std::filesystem::path path = writeTemplate(
        docxParts(documentXml("<w:p><w:r><w:t>Signed: </w:t></w:r></w:p><w:p/>"),
                  test::contentTypesXml(test::documentType, "<Default Extension=\"PNG\" ContentType=\"image/png\"/>"),
                  {{"word/_rels/document.xml.rels", documentRelsXml}, {"word/header1.xml", headerXml},
                   {"word/media/image1.png", "taken"}}));
    std::filesystem::path png = file("sign.png", test::tinyPng(4, 2));
    std::filesystem::path gif = file("dot.gif", test::tinyGif);

    WordDocument document = WordDocument::open(path);
    // appendRun adds an empty run at the end of the paragraph and returns its index, which tells
    // placePicture where the drawing goes. Placing the same file twice is deliberate: it has to
    // give two drawings that share one media part.
    document.placePicture(0, document.appendRun(0), png);
    document.placePicture(0, document.appendRun(0), png);
    document.placePicture(1, document.appendRun(1), gif);
    std::filesystem::path out = directory.path() / "out.docx";
    document.save(out);

    const std::string main = test::readEntry(out, "word/document.xml");
    // Counting goes on from the header's 41, although the header is a different part from the one
    // receiving the pictures.
    EXPECT_THAT(allMatches(main, "<wp:docPr id=\"(\\d+)\""), ElementsAre("42", "43", "44"));
    // Both placements of the PNG point at one relationship; only the GIF, a second file, needs
    // another.
    EXPECT_THAT(allMatches(main, "r:embed=\"(\\w+)\""), ElementsAre("rId3", "rId3", "rId4"));
    // Sizes are in EMU, 914400 to the inch, and a pixel at 96 dpi is 914400 / 96 = 9525. The 4 by
    // 2 PNG is therefore 38100 by 19050, and the one-pixel GIF is 9525 each way.
    EXPECT_THAT(allMatches(main, "<wp:extent (cx=\"\\d+\" cy=\"\\d+\")"),
                ElementsAre("cx=\"38100\" cy=\"19050\"", "cx=\"38100\" cy=\"19050\"", "cx=\"9525\" cy=\"9525\""));
    EXPECT_THAT(main, HasSubstr("<w:p><w:r><w:t>Signed: </w:t></w:r><w:r><w:drawing "));

    // Entries of the template keep their order and new media parts follow them. The media number
    // runs on across extensions: image1.png is taken, so the PNG becomes image2 and the GIF
    // image3, not image1.gif.
    EXPECT_THAT(test::entryNames(out), ElementsAre("[Content_Types].xml", "_rels/.rels", "word/document.xml",
                                                   "word/_rels/document.xml.rels", "word/header1.xml",
                                                   "word/media/image1.png", "word/media/image2.png",
                                                   "word/media/image3.gif"));
    EXPECT_EQ(test::readEntry(out, "word/media/image2.png"), test::readFile(png));
    EXPECT_EQ(test::readEntry(out, "word/media/image1.png"), "taken");

    // The expectation is the template's own text with two elements inserted before the closing
    // tag, so a save that reformatted or reordered the existing relationships would fail here.
    std::string expectedRels = documentRelsXml;
    expectedRels.insert(expectedRels.find("</Relationships>"),
                        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/image2.png\"/>"
                        "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/image3.gif\"/>");
    EXPECT_EQ(test::readEntry(out, "word/_rels/document.xml.rels"), expectedRels);
    // "PNG" already covers png; gif gets its Default once.
    std::string expectedTypes = test::contentTypesXml(test::documentType, "<Default Extension=\"PNG\" ContentType=\"image/png\"/>");
    expectedTypes.insert(expectedTypes.find("</Types>"), "<Default Extension=\"gif\" ContentType=\"image/gif\"/>");
    EXPECT_EQ(test::readEntry(out, "[Content_Types].xml"), expectedTypes);
}

TEST_F(WordDocumentPictureTest, DrawingMarkupIsWordsInlinePicture) {
    std::filesystem::path path = writeTemplate(docxParts(documentXml("<w:p><w:r><w:t>x</w:t></w:r></w:p>")));
    WordDocument document = WordDocument::open(path);
    // Run 0 already holds text. The expected markup below shows the drawing added after that text
    // inside the same run, with no new run made for it.
    document.placePicture(0, 0, file("a.png", test::tinyPng(1, 3)));
    std::filesystem::path out = directory.path() / "out.docx";
    document.save(out);
    // The prefixes wp, a, pic and r are declared on w:drawing itself, so the markup does not rely
    // on what the document's root declares. The size of the 1 by 3 pixel picture, 9525 by 3 * 9525
    // = 28575, has to appear twice, in wp:extent and in a:ext. With no drawing id in use,
    // numbering starts at 1.
    EXPECT_EQ(test::readEntry(out, "word/document.xml"),
              documentXml(
                  "<w:p><w:r><w:t>x</w:t><w:drawing "
                  "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                  "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                  "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                  "<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent cx=\"9525\" cy=\"28575\"/>"
                  "<wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><wp:docPr id=\"1\" name=\"Picture 1\"/>"
                  "<wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
                  "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                  "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"1\" name=\"image1.png\"/><pic:cNvPicPr><a:picLocks noChangeAspect=\"1\"/>"
                  "</pic:cNvPicPr></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rId1\"/><a:stretch><a:fillRect/></a:stretch>"
                  "</pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"9525\" cy=\"28575\"/></a:xfrm>"
                  "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>"
                  "</wp:inline></w:drawing></w:r></w:p>"));
    // The template had no relationships for its main part: the part is made.
    EXPECT_EQ(test::readEntry(out, "word/_rels/document.xml.rels"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
              "Target=\"media/image1.png\"/></Relationships>");
}

TEST_F(WordDocumentPictureTest, DrawingIdsFillTheGapsOnceTheLargestIsTaken) {
    // 4294967295 is the largest value of an unsigned 32-bit number, so "largest plus one" has no
    // result that fits and free ids must be looked for from the bottom. Id 1 is taken too, here
    // written after the name attribute, which leaves 2 and 3 for the new pictures.
    const std::string drawings = "<w:p><w:r><w:drawing><wp:inline xmlns:wp=\"urn:wp\"><wp:docPr id=\"4294967295\" name=\"a\"/>"
                                 "</wp:inline></w:drawing></w:r><w:r><w:drawing><wp:inline xmlns:wp=\"urn:wp\">"
                                 "<wp:docPr name=\"b\" id=\"1\"/></wp:inline></w:drawing></w:r></w:p>";
    WordDocument document = WordDocument::open(writeTemplate(docxParts(documentXml(drawings))));
    std::filesystem::path png = file("a.png", test::tinyPng(1, 1));
    document.placePicture(0, document.appendRun(0), png);
    document.placePicture(0, document.appendRun(0), png);
    std::filesystem::path out = directory.path() / "out.docx";
    document.save(out);
    // Asking for a name that starts with "Picture" leaves out the template's own drawings, named a
    // and b.
    EXPECT_THAT(allMatches(test::readEntry(out, "word/document.xml"), "<wp:docPr id=\"(\\d+)\" name=\"Picture"),
                ElementsAre("2", "3"));
}

// A new id must be above every id in use, however a part is named and
// however the id is written: each case's id 5 is the largest there is.
TEST_F(WordDocumentPictureTest, NewDrawingIdsAvoidIdsInEveryXmlPartWrittenAnyWayXmlAllows) {
    // The id is pasted in as raw attribute text, so a case can pass spaces, signs or character
    // references exactly as they should stand in the XML.
    const auto drawing = [](const std::string& id) {
        return "<w:p><w:r><w:drawing><wp:inline xmlns:wp=\"urn:wp\"><wp:docPr id=\"" + id +
               "\" name=\"a\"/></wp:inline></w:drawing></w:r></w:p>";
    };
    const auto header = [&](const std::string& encoding, const std::string& id) {
        return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?><w:hdr xmlns:w=\"" + test::wordNs + "\">" +
               drawing(id) + "</w:hdr>";
    };
    // Starts with the byte order mark FF FE and follows each character with a zero byte, so "5"
    // becomes 35 00. This is right for ASCII input only. The braces matter: std::string{c, '\0'}
    // is a string of two characters, while parentheses would mean c copies of a zero byte.
    const auto littleEndianUtf16 = [](const std::string& ascii) {
        std::string out = "\xFF\xFE";
        for (char c : ascii) out += std::string{c, '\0'};
        return out;
    };
    const std::string headerType = "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml";
    const std::string mainRels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                 "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                                 "Target=\"word/main.part\"/></Relationships>";
    // 18 is the length of "/word/document.xml", so exactly the old part name is swapped and the
    // content type beside it stays.
    std::string otherMainTypes = test::contentTypesXml();
    otherMainTypes.replace(otherMainTypes.find("/word/document.xml"), 18, "/word/main.part");

    struct Case {
        const char* what;
        std::vector<test::Part> parts;
    };
    // Has no drawing of its own, so in the header cases the 5 can only come from the header.
    const std::string body = documentXml("<w:p/>");
    // An XML parser turns a literal line feed or tab in an attribute value into a space, and reads
    // &#32;&#x35; as a space followed by "5". All of these spellings therefore stand for the
    // number 5. Cases with a drawing in the main part add an empty paragraph after it, where the
    // new picture goes.
    const Case cases[] = {
        {"white space around the id", docxParts(documentXml(drawing(" 5 ") + "<w:p/>"))},
        {"line feed and tab around the id", docxParts(documentXml(drawing("\n5\t") + "<w:p/>"))},
        {"a plus sign", docxParts(documentXml(drawing("+5") + "<w:p/>"))},
        {"character references", docxParts(documentXml(drawing("&#32;&#x35;") + "<w:p/>"))},
        {"a main part not named .xml",
         {{"[Content_Types].xml", otherMainTypes}, {"_rels/.rels", mainRels}, {"word/main.part", documentXml(drawing("5") + "<w:p/>")}}},
        {"a header named by its content type alone",
         docxParts(body, test::contentTypesXml(test::documentType, "<Override PartName=\"/word/header1.hdr\" ContentType=\"" + headerType + "\"/>"),
                   {{"word/header1.hdr", header("UTF-8", "5")}})},
        {"a header in UTF-16", docxParts(body, test::contentTypesXml(), {{"word/header1.xml", littleEndianUtf16(header("UTF-16", "5"))}})},
    };
    const std::filesystem::path png = file("a.png", test::tinyPng(1, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WordDocument document = WordDocument::open(writeTemplate(c.parts));
        // Subtracting is fine because each case has at least one paragraph; with none, the
        // unsigned result would wrap to a huge index.
        const std::size_t last = document.paragraphCount() - 1;
        document.placePicture(last, document.appendRun(last), png);
        std::filesystem::path out = directory.path() / "out.docx";
        // The cases share one output name. Removing the file first means the part read below was
        // written by this case's save and not left by the one before; on the first pass there is
        // nothing to remove, which is no error.
        std::filesystem::remove(out);
        document.save(out);
        // The main part stands third in each list, after the content types and the package
        // relationships, and its name differs between cases.
        const std::string main = test::readEntry(out, c.parts[2].name);
        // 6 is one above the 5 already in use. Had the 5 been overlooked, numbering would have
        // started at 1.
        EXPECT_THAT(allMatches(main, "<wp:docPr id=\"(\\d+)\" name=\"Picture"), ElementsAre("6"));
    }
}

// The relationships part made for a main part that had none gets its
// content type: from a Default for .rels where there is one, else from an
// Override added for it.
TEST_F(WordDocumentPictureTest, NewRelationshipsPartHasAContentType) {
    const std::string relsType = "application/vnd.openxmlformats-package.relationships+xml";
    const std::string relsDefault = "<Default Extension=\"rels\" ContentType=\"" + relsType + "\"/>";
    const std::string pngDefault = "<Default Extension=\"png\" ContentType=\"image/png\"/>";
    // Replaces the Default for .rels with an Override for the package's own relationships part.
    // That part keeps its type, but a relationships part added later is no longer covered. The
    // search text must match the fixture's spelling exactly, or replace throws std::out_of_range.
    std::string overridesOnly = test::contentTypesXml();
    overridesOnly.replace(overridesOnly.find(relsDefault), relsDefault.size(),
                          "<Override PartName=\"/_rels/.rels\" ContentType=\"" + relsType + "\"/>");
    // Takes the text by value because insert changes the string in place. The lambda's return type
    // is deduced as a plain std::string, so callers get a copy and not a reference to the
    // parameter.
    const auto withAdded = [](std::string types, const std::string& added) {
        return types.insert(types.find("</Types>"), added);
    };

    struct Case {
        const char* what;
        std::string contentTypes;
        std::string expected;
    };
    // Both cases gain a Default for png, and only the first gains an Override as well. The Default
    // comes before it, and both sit directly ahead of the closing tag.
    const Case cases[] = {
        {".rels covered by Overrides alone", overridesOnly,
         withAdded(overridesOnly, pngDefault + "<Override PartName=\"/word/_rels/document.xml.rels\" ContentType=\"" +
                                      relsType + "\"/>")},
        {".rels covered by a Default", test::contentTypesXml(), withAdded(test::contentTypesXml(), pngDefault)},
    };
    const std::filesystem::path png = file("a.png", test::tinyPng(1, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WordDocument document = WordDocument::open(writeTemplate(docxParts(documentXml("<w:p/>"), c.contentTypes)));
        document.placePicture(0, document.appendRun(0), png);
        std::filesystem::path out = directory.path() / "out.docx";
        std::filesystem::remove(out);
        document.save(out);
        EXPECT_EQ(test::readEntry(out, "[Content_Types].xml"), c.expected);
    }
}

TEST_F(WordDocumentPictureTest, StrictDocumentGetsStrictDrawingNamespaces) {
    // The template uses the strict WordprocessingML namespace. The drawing has to follow it, since
    // markup mixing the strict and transitional namespaces would belong to neither form.
    std::filesystem::path path = writeTemplate(docxParts(documentXml("<w:p/>", test::strictWordNs)));
    WordDocument document = WordDocument::open(path);
    document.placePicture(0, document.appendRun(0), file("a.png", test::tinyPng(1, 1)));
    std::filesystem::path out = directory.path() / "out.docx";
    document.save(out);
    const std::string main = test::readEntry(out, "word/document.xml");
    EXPECT_THAT(main, HasSubstr("xmlns:wp=\"http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing\""));
    EXPECT_THAT(main, HasSubstr("xmlns:a=\"http://purl.oclc.org/ooxml/drawingml/main\""));
    EXPECT_THAT(main, HasSubstr("xmlns:r=\"http://purl.oclc.org/ooxml/officeDocument/relationships\""));
    EXPECT_THAT(main, HasSubstr("<a:graphicData uri=\"http://purl.oclc.org/ooxml/drawingml/picture\">"));
    // Looks for any transitional drawing namespace, so one left in a place the checks above do not
    // name, such as the pic prefix, is found too.
    EXPECT_EQ(main.find("schemas.openxmlformats.org/drawingml"), std::string::npos);
    EXPECT_THAT(test::readEntry(out, "word/_rels/document.xml.rels"),
                HasSubstr("Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/image\""));
}

TEST_F(WordDocumentPictureTest, RefusesAFileThatIsNoPicture) {
    std::filesystem::path path = writeTemplate(docxParts(documentXml("<w:p/>")));
    WordDocument document = WordDocument::open(path);
    std::size_t run = document.appendRun(0);
    try {
        // The name ends in .png but the bytes are text, so the refusal has to come from the
        // content and not from the extension.
        document.placePicture(0, run, file("notes.png", "plain text, whatever the name says"));
        // Reached only when placePicture returns normally. ADD_FAILURE records the error without
        // leaving the test, so the missing file is still tried.
        ADD_FAILURE() << "a text file was placed as a picture";
    } catch (const Failure& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("notes.png"));
    }
    // Uses the same document and run after the first refusal, so a failed placement must leave
    // them fit for another call.
    try {
        document.placePicture(0, run, directory.path() / "missing.png");
        ADD_FAILURE() << "a missing file was placed as a picture";
    } catch (const Failure& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("missing.png"));
    }
}

} // namespace
} // namespace paperloom::ooxml
