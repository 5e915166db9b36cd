// Inline pictures placed by the .docx document component: the drawing markup,
// the media part, its relationship and content type, and drawing ids unique
// across the whole package.

#include "platform/util/Failure.h"
#include "platform/ooxml/docx/WordDocument.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/Pictures.h"
#include "tests/support/WordPackage.h"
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

// Ids rId1 and rId2 are taken here, so a test that places a picture in a template with this part
// expects rId3 first. Tests also build their expected text by inserting before the closing tag, so
// that tag must occur once, at the end.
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

// Returns the first capture group of each match, in text order, so the pattern needs one pair of
// parentheses around the wanted part. It works on raw text, not parsed XML: attribute order and
// quoting in the saved markup must match the pattern.
std::vector<std::string> allMatches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    std::regex expression(pattern);
    // A default-constructed iterator marks the end. The iterator keeps a pointer to the regex, so
    // the expression has to be a named object that outlives the loop.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1]);
    return found;
}

// GoogleTest builds a new fixture object for each test, so the directory member and what a test
// writes there belong to that test alone.
class WordDocumentPictureTest : public ::testing::Test {
protected:
    static PictureFile file(const std::string& name, const std::string& bytes) { return {name, bytes}; }
    // The name is the same on each call. Tests that loop over cases therefore write the template
    // again at one path, and the section refusal test looks for this name in its message.
    std::filesystem::path writeTemplate(const std::vector<test::Part>& parts) {
        std::filesystem::path path = directory.path() / "template.docx";
        test::writePackage(path, parts);
        return path;
    }

    test::TempDirectory directory;
};

// Drawing ids, relationship ids and media names are numbered separately. Placing one PNG twice and
// a GIF once gives three drawing ids, but two relationships and two new media parts.
TEST_F(WordDocumentPictureTest, PlacesPicturesWithUniqueIdsAndOneMediaPartPerFile) {
    // The template sets up a collision for each numbering: drawing id 41 in the header, rId1 and
    // rId2 in the relationships, and a word/media/image1.png that no relationship mentions. The
    // upper-case PNG Default checks that extensions are compared without regard to case.
    std::filesystem::path path = writeTemplate(
        docxParts(documentXml("<w:p><w:r><w:t>Signed: </w:t></w:r></w:p><w:p/>"),
                  test::contentTypesXml(test::documentType, "<Default Extension=\"PNG\" ContentType=\"image/png\"/>"),
                  {{"word/_rels/document.xml.rels", documentRelsXml}, {"word/header1.xml", headerXml},
                   {"word/media/image1.png", "taken"}}));
    const PictureFile png = file("sign.png", test::tinyPng(4, 2));
    const PictureFile gif = file("dot.gif", test::tinyGif());

    WordDocument document = test::openDocument(path);
    // The arguments are paragraph index, run index and picture. appendRun returns the index of the
    // run it adds, so each picture gets a run of its own, after the text already there.
    document.placePicture(0, document.appendRun(0), png);
    document.placePicture(0, document.appendRun(0), png);
    document.placePicture(1, document.appendRun(1), gif);
    std::filesystem::path out = directory.path() / "out.docx";
    test::saveDocument(document, out);

    const std::string main = test::readEntry(out, "word/document.xml");
    // The header's 41 is the largest id in the package, so numbering goes on from 42 even though
    // the main part has no drawing yet. The second placing of the PNG still needs an id of its
    // own.
    EXPECT_THAT(allMatches(main, "<wp:docPr id=\"(\\d+)\""), ElementsAre("42", "43", "44"));
    // Both placings of the PNG refer to rId3, the first id free after rId2. The GIF comes next
    // with rId4.
    EXPECT_THAT(allMatches(main, "r:embed=\"(\\w+)\""), ElementsAre("rId3", "rId3", "rId4"));
    // A pixel counts as 9525 EMU, which is 914400 EMU per inch at 96 pixels per inch. The 4 x 2
    // PNG gives 4 x 9525 = 38100 by 2 x 9525 = 19050, and the GIF is a single pixel.
    EXPECT_THAT(allMatches(main, "<wp:extent (cx=\"\\d+\" cy=\"\\d+\")"),
                ElementsAre("cx=\"38100\" cy=\"19050\"", "cx=\"38100\" cy=\"19050\"", "cx=\"9525\" cy=\"9525\""));
    EXPECT_THAT(main, HasSubstr("<w:p><w:r><w:t>Signed: </w:t></w:r><w:r><w:drawing "));

    // The order matters to ElementsAre: existing entries keep their places and new media parts
    // follow. The GIF becomes image3 although no image2.gif exists, because the number moves on
    // whatever the extension is.
    EXPECT_THAT(test::entryNames(out), ElementsAre("[Content_Types].xml", "_rels/.rels", "word/document.xml",
                                                   "word/_rels/document.xml.rels", "word/header1.xml",
                                                   "word/media/image1.png", "word/media/image2.png",
                                                   "word/media/image3.gif"));
    // The new part must hold the file's bytes unchanged, and the old image1.png must still hold
    // its own, which shows that the new picture took another name instead of replacing it.
    EXPECT_EQ(test::readEntry(out, "word/media/image2.png"), *png.bytes);
    EXPECT_EQ(test::readEntry(out, "word/media/image1.png"), "taken");

    // Expected text is the template's own part with two elements put in before the closing tag.
    // Comparing the whole string also proves that the existing relationships are kept character
    // for character.
    std::string expectedRels = documentRelsXml;
    expectedRels.insert(expectedRels.find("</Relationships>"),
                        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/image2.png\"/>"
                        "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/image3.gif\"/>");
    EXPECT_EQ(test::readEntry(out, "word/_rels/document.xml.rels"), expectedRels);
    // "PNG" already covers png; gif gets its Default once.
    std::string expectedTypes = test::contentTypesXml(test::documentType, "<Default Extension=\"PNG\" ContentType=\"image/png\"/>");
    // New Defaults go in just before the closing tag. Since the whole part is compared, a second
    // Default for png or a repeated one for gif would fail here.
    expectedTypes.insert(expectedTypes.find("</Types>"), "<Default Extension=\"gif\" ContentType=\"image/gif\"/>");
    EXPECT_EQ(test::readEntry(out, "[Content_Types].xml"), expectedTypes);
}

// Compares the whole main part, so a change in attribute order, namespace declarations or element
// order of the generated markup shows up here first.
TEST_F(WordDocumentPictureTest, DrawingMarkupIsWordsInlinePicture) {
    std::filesystem::path path = writeTemplate(docxParts(documentXml("<w:p><w:r><w:t>x</w:t></w:r></w:p>")));
    WordDocument document = test::openDocument(path);
    // Run 0 already holds text, so this covers placing into a used run: the drawing must follow
    // the w:t inside the same w:r. At 9525 EMU a pixel, the 1 x 3 picture is 9525 x 28575.
    document.placePicture(0, 0, file("a.png", test::tinyPng(1, 3)));
    std::filesystem::path out = directory.path() / "out.docx";
    test::saveDocument(document, out);
    // The four prefixes are declared on w:drawing itself, so the markup does not depend on what
    // the document's root element declares. The same size appears twice, in wp:extent and in
    // a:ext, and both must agree.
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

// A photo's EXIF orientation is drawn as Word draws a picture it has turned
// or flipped: the frame keeps the picture as stored, a:xfrm mirrors and turns
// it, and a quarter turn gets the effect extent that gives it the upright
// size on the line. The media part keeps the photo's bytes.
TEST_F(WordDocumentPictureTest, PhotoIsDrawnUprightAsItsExifOrientationSays) {
    // One plain colour is enough, because the test looks at sizes and markup and never at pixels.
    // blockJpeg counts in blocks of 8 x 8 pixels, so 4 x 2 blocks make 32 x 16 pixels.
    const auto white = [](std::uint32_t, std::uint32_t) { return test::Colour{255, 255, 255}; };
    const std::string photo = test::blockJpeg(4, 2, white);       // 32 x 16 pixels: 304800 x 152400 EMU
    const std::string largePhoto = test::blockJpeg(128, 96, white);  // 1024 x 768 pixels: 10 2/3 x 8 inches
    // Builds the expected paragraph, where only the frame and the a:xfrm differ between cases. The
    // media part is expected as image1.jpeg although the file is given as photo.jpg, so the
    // extension is not copied from the name.
    const auto drawing = [](const std::string& frame, const std::string& transform) {
        return "<w:p><w:r><w:t>x</w:t><w:drawing "
               "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
               "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
               "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
               "<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">" + frame +
               "<wp:docPr id=\"1\" name=\"Picture 1\"/>"
               "<wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
               "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
               "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"1\" name=\"image1.jpeg\"/><pic:cNvPicPr><a:picLocks noChangeAspect=\"1\"/>"
               "</pic:cNvPicPr></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rId1\"/><a:stretch><a:fillRect/></a:stretch>"
               "</pic:blipFill><pic:spPr>" + transform +
               "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>"
               "</wp:inline></w:drawing></w:r></w:p>";
    };
    // For a quarter turn the frame keeps the stored size and the effect extent corrects the space
    // taken. Half the difference of the sides is (304800 - 152400) / 2 = 76200; taking it off left
    // and right gives a width of 152400, adding it at top and bottom gives a height of 304800.
    const std::string asStored = "<wp:extent cx=\"304800\" cy=\"152400\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>";
    // Turned a quarter: 152400 x 304800 on the line, 152400 EMU narrower and taller than the frame.
    const std::string turned = "<wp:extent cx=\"304800\" cy=\"152400\"/>"
                               "<wp:effectExtent l=\"-76200\" t=\"76200\" r=\"-76200\" b=\"76200\"/>";
    // The attributes are put straight after the element name, so a non-empty value must begin with
    // a space. The default size is that of the small photo; the cases with the large one pass
    // their own, equal to the frame's wp:extent.
    const auto transform = [](const std::string& attributes, const std::string& size = "cx=\"304800\" cy=\"152400\"") {
        return "<a:xfrm" + attributes + "><a:off x=\"0\" y=\"0\"/><a:ext " + size + "/></a:xfrm>";
    };
    // The frame holds both wp:extent and wp:effectExtent, and the transform the whole a:xfrm
    // element. The picture field holds the file's bytes, which are compared with the saved media
    // part as well.
    struct Case {
        const char* what;
        std::string picture;
        std::string frame;
        std::string transform;
    };
    // Rotation is written in 60000ths of a degree, so 90 degrees is 5400000 and 270 is 16200000.
    // Values 5 to 8 swap the sides and need the turned frame; 1 to 4 keep it as stored. An unknown
    // value such as 9 counts as no orientation. The large photo unturned is limited by width:
    // 5943600 x 768 / 1024 = 4457700 high.
    const Case cases[] = {
        {"no EXIF", photo, asStored, transform("")},
        {"1: as stored", test::withExifOrientation(photo, 1), asStored, transform("")},
        {"2: mirrored left to right", test::withExifOrientation(photo, 2), asStored, transform(" flipH=\"1\"")},
        {"3: turned 180 degrees", test::withExifOrientation(photo, 3), asStored, transform(" rot=\"10800000\"")},
        {"4: mirrored top to bottom", test::withExifOrientation(photo, 4), asStored, transform(" flipV=\"1\"")},
        {"5: mirrored, then turned 270 degrees", test::withExifOrientation(photo, 5), turned,
         transform(" rot=\"16200000\" flipH=\"1\"")},
        {"6: turned 90 degrees", test::withExifOrientation(photo, 6), turned, transform(" rot=\"5400000\"")},
        {"7: mirrored, then turned 90 degrees", test::withExifOrientation(photo, 7), turned,
         transform(" rot=\"5400000\" flipH=\"1\"")},
        {"8: turned 270 degrees", test::withExifOrientation(photo, 8), turned, transform(" rot=\"16200000\"")},
        {"6 in a big-endian EXIF block", test::withExifOrientation(photo, 6, true), turned,
         transform(" rot=\"5400000\"")},
        {"9, which is no orientation", test::withExifOrientation(photo, 9), asStored, transform("")},
        // The page fits the upright size: 8 x 10 2/3 inches into Letter's text,
        // 6 1/2 x 9 inches, is 6 1/2 x 8 2/3 (5943600 x 7924800 EMU).
        {"6, larger than the page", test::withExifOrientation(largePhoto, 6),
         "<wp:extent cx=\"7924800\" cy=\"5943600\"/>"
         "<wp:effectExtent l=\"-990600\" t=\"990600\" r=\"-990600\" b=\"990600\"/>",
         transform(" rot=\"5400000\"", "cx=\"7924800\" cy=\"5943600\"")},
        {"1, larger than the page", test::withExifOrientation(largePhoto, 1),
         "<wp:extent cx=\"5943600\" cy=\"4457700\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>",
         transform("", "cx=\"5943600\" cy=\"4457700\"")},
    };
    // Numbers the output files, so each case reads a document that it saved itself.
    int saved = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WordDocument document = test::openDocument(writeTemplate(docxParts(documentXml("<w:p><w:r><w:t>x</w:t></w:r></w:p>"))));
        document.placePicture(0, 0, file("photo.jpg", c.picture));
        const std::filesystem::path out = directory.path() / ("out" + std::to_string(++saved) + ".docx");
        test::saveDocument(document, out);
        // The orientation may change only the frame and the transform, so the rest of the document
        // must match in full.
        EXPECT_EQ(test::readEntry(out, "word/document.xml"), documentXml(drawing(c.frame, c.transform)));
        // The stored bytes must include the EXIF block as given: turning happens in the markup
        // alone, and the JPEG is not encoded again.
        EXPECT_EQ(test::readEntry(out, "word/media/image1.jpeg"), c.picture);
    }
}

// 4294967295 is the largest unsigned 32-bit number, so the usual rule of largest id plus one has
// nowhere to go. The search then takes free numbers from the bottom: 1 is used, so the two
// pictures get 2 and 3.
TEST_F(WordDocumentPictureTest, DrawingIdsFillTheGapsOnceTheLargestIsTaken) {
    // The second drawing has its name before its id, so finding ids must not depend on attribute
    // order. The wp prefix is bound to urn:wp here, not to the drawing namespace, and the id 1
    // still counts as taken.
    const std::string drawings = "<w:p><w:r><w:drawing><wp:inline xmlns:wp=\"urn:wp\"><wp:docPr id=\"4294967295\" name=\"a\"/>"
                                 "</wp:inline></w:drawing></w:r><w:r><w:drawing><wp:inline xmlns:wp=\"urn:wp\">"
                                 "<wp:docPr name=\"b\" id=\"1\"/></wp:inline></w:drawing></w:r></w:p>";
    WordDocument document = test::openDocument(writeTemplate(docxParts(documentXml(drawings))));
    const PictureFile png = file("a.png", test::tinyPng(1, 1));
    document.placePicture(0, document.appendRun(0), png);
    document.placePicture(0, document.appendRun(0), png);
    std::filesystem::path out = directory.path() / "out.docx";
    test::saveDocument(document, out);
    // The name in the pattern leaves out the template's own drawings, which are called a and b, so
    // only the ids given to new pictures are compared.
    EXPECT_THAT(allMatches(test::readEntry(out, "word/document.xml"), "<wp:docPr id=\"(\\d+)\" name=\"Picture"),
                ElementsAre("2", "3"));
}

// A new id must be above every id in use, however a part is named and
// however the id is written: each case's id 5 is the largest there is.
TEST_F(WordDocumentPictureTest, NewDrawingIdsAvoidIdsInEveryXmlPartWrittenAnyWayXmlAllows) {
    // The id goes into the markup unescaped, so that a case can pass white space or character
    // references exactly as they should stand in the file.
    const auto drawing = [](const std::string& id) {
        return "<w:p><w:r><w:drawing><wp:inline xmlns:wp=\"urn:wp\"><wp:docPr id=\"" + id +
               "\" name=\"a\"/></wp:inline></w:drawing></w:r></w:p>";
    };
    // The encoding argument only fills in the XML declaration. The text itself stays ASCII, and
    // the UTF-16 case has to convert it separately.
    const auto header = [&](const std::string& encoding, const std::string& id) {
        return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?><w:hdr xmlns:w=\"" + test::wordNs + "\">" +
               drawing(id) + "</w:hdr>";
    };
    // Writes the little-endian byte order mark, then each character followed by a zero byte, which
    // is correct for ASCII only. The braces matter: they build a string of two characters, while
    // parentheses would read the first value as a count.
    const auto littleEndianUtf16 = [](const std::string& ascii) {
        std::string out = "\xFF\xFE";
        for (char c : ascii) out += std::string{c, '\0'};
        return out;
    };
    const std::string headerType = "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml";
    // Points the package at word/main.part, so the main part can be found only by following this
    // relationship and not by its usual name.
    const std::string mainRels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                 "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                                 "Target=\"word/main.part\"/></Relationships>";
    // 18 is the length of "/word/document.xml", so the replacement covers just the part name. It
    // must be changed along with the text searched for.
    std::string otherMainTypes = test::contentTypesXml();
    otherMainTypes.replace(otherMainTypes.find("/word/document.xml"), 18, "/word/main.part");

    struct Case {
        const char* what;
        std::vector<test::Part> parts;
    };
    // Has no drawing of its own, so in the header cases the only id 5 in the package is the one in
    // the header.
    const std::string body = documentXml("<w:p/>");
    // A spelling or a part that was overlooked would leave no id in use, and the new picture would
    // get 1 instead of 6. In the character reference case, &#32; is a space and &#x35; is the
    // digit 5.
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
    const PictureFile png = file("a.png", test::tinyPng(1, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WordDocument document = test::openDocument(writeTemplate(c.parts));
        // The cases with a drawing in the body have it in paragraph 0 and an empty paragraph after
        // it, while the header cases have one paragraph. Taking the last one puts the picture in
        // an empty paragraph in both.
        const std::size_t last = document.paragraphCount() - 1;
        document.placePicture(last, document.appendRun(last), png);
        std::filesystem::path out = directory.path() / "out.docx";
        // The cases share one output name. Removing the file first means that a save that writes
        // nothing cannot pass by leaving the previous case's document to be read.
        std::filesystem::remove(out);
        test::saveDocument(document, out);
        // The main part is third in each list, after the content types and the package
        // relationships. Its name is taken from there because one case calls it word/main.part.
        const std::string main = test::readEntry(out, c.parts[2].name);
        EXPECT_THAT(allMatches(main, "<wp:docPr id=\"(\\d+)\" name=\"Picture"), ElementsAre("6"));
    }
}

// The relationships part made for a main part that had none gets its
// content type: from a Default for .rels where there is one, else from an
// Override added for it.
TEST_F(WordDocumentPictureTest, NewRelationshipsPartHasAContentType) {
    const std::string relsType = "application/vnd.openxmlformats-package.relationships+xml";
    // Has to match the text in contentTypesXml exactly: if it is not found there, the replace
    // below throws std::out_of_range.
    const std::string relsDefault = "<Default Extension=\"rels\" ContentType=\"" + relsType + "\"/>";
    const std::string pngDefault = "<Default Extension=\"png\" ContentType=\"image/png\"/>";
    // Swaps the Default for an Override that names only /_rels/.rels, so nothing in this version
    // gives a type to a relationships part added later.
    std::string overridesOnly = test::contentTypesXml();
    overridesOnly.replace(overridesOnly.find(relsDefault), relsDefault.size(),
                          "<Override PartName=\"/_rels/.rels\" ContentType=\"" + relsType + "\"/>");
    // Takes the types by value, so the insertion changes a copy and the caller's string can be
    // used again for another case.
    const auto withAdded = [](std::string types, const std::string& added) {
        return types.insert(types.find("</Types>"), added);
    };

    struct Case {
        const char* what;
        std::string contentTypes;
        std::string expected;
    };
    // Both cases gain the png Default. Only the first also gains an Override, placed after that
    // Default; in the second, the Default for rels already covers the new part, and an extra
    // Override would fail the comparison.
    const Case cases[] = {
        {".rels covered by Overrides alone", overridesOnly,
         withAdded(overridesOnly, pngDefault + "<Override PartName=\"/word/_rels/document.xml.rels\" ContentType=\"" +
                                      relsType + "\"/>")},
        {".rels covered by a Default", test::contentTypesXml(), withAdded(test::contentTypesXml(), pngDefault)},
    };
    const PictureFile png = file("a.png", test::tinyPng(1, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This template has no relationships for its main part, so placing the first picture is
        // what brings that part into being.
        WordDocument document = test::openDocument(writeTemplate(docxParts(documentXml("<w:p/>"), c.contentTypes)));
        document.placePicture(0, document.appendRun(0), png);
        std::filesystem::path out = directory.path() / "out.docx";
        std::filesystem::remove(out);
        test::saveDocument(document, out);
        EXPECT_EQ(test::readEntry(out, "[Content_Types].xml"), c.expected);
    }
}

// Documents of one template share the compressed relationships and content
// types they have in common; each still gets the parts its own pictures need.
TEST_F(WordDocumentPictureTest, EachDocumentOfATemplateGetsThePartsOfItsOwnPictures) {
    std::filesystem::path path = writeTemplate(
        docxParts(documentXml("<w:p/>"), test::contentTypesXml(), {{"word/_rels/document.xml.rels", documentRelsXml}}));
    const PictureFile png = file("a.png", test::tinyPng(1, 1));
    const PictureFile gif = file("b.gif", test::tinyGif());
    // The id is rId3 whatever the target, since every document starts again from the template's
    // rId1 and rId2 and holds at most one picture.
    const auto relationshipTo = [](const std::string& target) {
        std::string rels = documentRelsXml;
        return rels.insert(rels.find("</Relationships>"),
                           "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                           "relationships/image\" Target=\"" + target + "\"/>");
    };
    // One argument serves for both attributes because png and gif have media types spelled like
    // their extensions.
    const auto typesWith = [](const std::string& extension) {
        std::string types = test::contentTypesXml();
        return types.insert(types.find("</Types>"),
                            "<Default Extension=\"" + extension + "\" ContentType=\"image/" + extension + "\"/>");
    };
    // A null picture means that the document is saved without placing one. The pointers refer to
    // the two local pictures above, which outlive the cases.
    struct Case {
        const char* what;
        const PictureFile* picture;
        std::string relationships;
        std::string types;
    };
    // The order is part of the test. The GIF follows two PNGs, the document without a picture
    // follows all three, and the PNG returns last, so anything carried over from an earlier
    // document would show in a later one's relationships or types.
    const Case cases[] = {
        {"a PNG", &png, relationshipTo("media/image1.png"), typesWith("png")},
        {"the same PNG", &png, relationshipTo("media/image1.png"), typesWith("png")},
        {"a GIF", &gif, relationshipTo("media/image1.gif"), typesWith("gif")},
        {"no picture", nullptr, documentRelsXml, test::contentTypesXml()},
        {"the PNG again", &png, relationshipTo("media/image1.png"), typesWith("png")},
    };
    // Declared outside the loop on purpose: the documents can share what they have in common only
    // when one opener opens them all. A new opener per case would no longer test that.
    DocumentOpener opener;
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WordDocument document = opener.open(test::readFile(path), "Offer.docx");
        // When there is no picture, both parts must come out just as the template has them, even
        // though earlier documents from this opener had additions.
        if (c.picture) document.placePicture(0, document.appendRun(0), *c.picture);
        const std::filesystem::path out = directory.path() / ("out" + std::to_string(++number) + ".docx");
        test::saveDocument(document, out);
        EXPECT_EQ(test::readEntry(out, "word/_rels/document.xml.rels"), c.relationships);
        EXPECT_EQ(test::readEntry(out, "[Content_Types].xml"), c.types);
    }
}

TEST_F(WordDocumentPictureTest, StrictDocumentGetsStrictDrawingNamespaces) {
    // Strictness reaches the template through the namespace given to documentXml, and the
    // drawing's namespaces and the relationship type have to follow it.
    std::filesystem::path path = writeTemplate(docxParts(documentXml("<w:p/>", test::strictWordNs)));
    WordDocument document = test::openDocument(path);
    document.placePicture(0, document.appendRun(0), file("a.png", test::tinyPng(1, 1)));
    std::filesystem::path out = directory.path() / "out.docx";
    test::saveDocument(document, out);
    const std::string main = test::readEntry(out, "word/document.xml");
    EXPECT_THAT(main, HasSubstr("xmlns:wp=\"http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing\""));
    EXPECT_THAT(main, HasSubstr("xmlns:a=\"http://purl.oclc.org/ooxml/drawingml/main\""));
    EXPECT_THAT(main, HasSubstr("xmlns:r=\"http://purl.oclc.org/ooxml/officeDocument/relationships\""));
    EXPECT_THAT(main, HasSubstr("<a:graphicData uri=\"http://purl.oclc.org/ooxml/drawingml/picture\">"));
    // Catches a transitional drawing namespace left anywhere in the part, including places that
    // the checks above do not name.
    EXPECT_EQ(main.find("schemas.openxmlformats.org/drawingml"), std::string::npos);
    EXPECT_THAT(test::readEntry(out, "word/_rels/document.xml.rels"),
                HasSubstr("Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/image\""));
}

// A 4032 x 3024 phone photo stating 72 dpi: 56 x 42 inches, 51206400 x 38404800 EMU.
const std::string photoAt72Dpi = test::tinyPng(4032, 3024, 2835, 1);

// Page size, margins and columns are joined in the order that the schema sets for w:sectPr. An
// empty argument leaves its element out, which is how a case tests the default for it.
std::string sectionXml(const std::string& page, const std::string& margins = "", const std::string& columns = "") {
    return "<w:sectPr>" + page + margins + columns + "</w:sectPr>";
}
// Sizes are in twips, 1440 to the inch and 635 EMU each.
const std::string a4 = "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>";
const std::string a4Margins = "<w:pgMar w:top=\"1417\" w:right=\"1417\" w:bottom=\"1134\" w:left=\"1417\" "
                              "w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/>";
const std::string letter = "<w:pgSz w:w=\"12240\" w:h=\"15840\"/>";
// Width and height are already exchanged here, and w:orient only says so. Code that swapped them
// again because of it would get a portrait page.
const std::string letterLandscape = "<w:pgSz w:w=\"15840\" w:h=\"12240\" w:orient=\"landscape\"/>";
// On a Letter page these leave 12240 - 2880 = 9360 by 15840 - 2880 = 12960 twips, which is 5943600
// x 8229600 EMU.
const std::string inchMargins = "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" "
                                "w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>";

// Adds a helper to the fixture above, so that a test about sizes needs to give only a body and a
// picture and compare the extents.
class PictureFitTest : public WordDocumentPictureTest {
protected:
    // Places picture once in every body paragraph of body and returns the
    // drawings' extents in paragraph order.
    std::vector<std::string> placedExtents(const std::string& body, const std::string& picture) {
        WordDocument document = test::openDocument(writeTemplate(docxParts(documentXml(body))));
        const PictureFile placed = file("picture.png", picture);
        // paragraphCount covers only the paragraphs that a picture can be placed in; those inside
        // tables and content controls are not among them. Appending runs adds no paragraph, so the
        // limit holds still during the loop.
        for (std::size_t p = 0; p < document.paragraphCount(); ++p) document.placePicture(p, document.appendRun(p), placed);
        std::filesystem::path out = directory.path() / ("out" + std::to_string(++saved) + ".docx");
        test::saveDocument(document, out);
        return allMatches(test::readEntry(out, "word/document.xml"), "<wp:extent (cx=\"\\d+\" cy=\"\\d+\")");
    }
    // Counts over the whole test, not per call, so repeated calls of the helper write different
    // files.
    int saved = 0;
};

// Natural size unless that is wider than one column of the text or taller than
// the text of the paragraph's section: then scaled down, keeping the aspect ratio.
TEST_F(PictureFitTest, LargePictureIsScaledDownToTheTextAreaOfTheSection) {
    struct Case {
        std::string name;
        std::string section;
        std::string picture;
        std::string extent;
    };
    // The photo is 4 to 3, so a width limit gives three quarters of it as height: 5760720 x 3 / 4
    // = 4320540. Without page size or margins, Letter with inch margins is assumed. The gutter
    // comes off the width: (9360 - 360) x 635 = 5715000. With unequal columns the narrowest
    // decides: 3000 x 635 = 1905000. The 4 x 2 picture fits and is not enlarged.
    const std::vector<Case> cases = {
        // 11906 - 2 x 1417 = 9072 twips wide: 5760720 EMU.
        {"A4", sectionXml(a4, a4Margins), photoAt72Dpi, "cx=\"5760720\" cy=\"4320540\""},
        // 12240 - 2 x 1440 = 9360 twips wide: 5943600 EMU.
        {"Letter", sectionXml(letter, inchMargins), photoAt72Dpi, "cx=\"5943600\" cy=\"4457700\""},
        // 12240 - 2 x 1440 = 9360 twips tall: the height is the limit.
        {"Letter landscape", sectionXml(letterLandscape, inchMargins), photoAt72Dpi, "cx=\"7924800\" cy=\"5943600\""},
        {"no section properties", "", photoAt72Dpi, "cx=\"5943600\" cy=\"4457700\""},
        {"a section stating nothing", "<w:sectPr/>", photoAt72Dpi, "cx=\"5943600\" cy=\"4457700\""},
        {"units", sectionXml("<w:pgSz w:w=\"8.5in\" w:h=\"279.4mm\"/>",
                             "<w:pgMar w:top=\"-1in\" w:right=\"72pt\" w:bottom=\"2.54cm\" w:left=\"1440\" "
                             "w:header=\"0\" w:footer=\"0\" w:gutter=\"0\"/>"),
         photoAt72Dpi, "cx=\"5943600\" cy=\"4457700\""},
        {"gutter", sectionXml(letter, "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" "
                                      "w:header=\"720\" w:footer=\"720\" w:gutter=\"360\"/>"),
         photoAt72Dpi, "cx=\"5715000\" cy=\"4286250\""},
        // (9360 - 720) / 2 = 4320 twips per column.
        {"two columns", sectionXml(letter, inchMargins, "<w:cols w:num=\"2\" w:space=\"720\"/>"), photoAt72Dpi,
         "cx=\"2743200\" cy=\"2057400\""},
        {"columns of their own widths",
         sectionXml(letter, inchMargins,
                    "<w:cols w:num=\"2\" w:space=\"720\" w:equalWidth=\"0\"><w:col w:w=\"5640\" w:space=\"720\"/>"
                    "<w:col w:w=\"3000\"/></w:cols>"),
         photoAt72Dpi, "cx=\"1905000\" cy=\"1428750\""},
        {"small picture", sectionXml(a4, a4Margins), test::tinyPng(4, 2), "cx=\"38100\" cy=\"19050\""},
    };
    // The body has a single paragraph followed by the section, so exactly one extent is expected.
    // The section properties stand directly in the body and apply to the paragraph before them.
    for (const Case& c : cases)
        EXPECT_THAT(placedExtents("<w:p/>" + c.section, c.picture), ElementsAre(c.extent)) << c.name;
}

// A paragraph's section ends at the next paragraph-level w:sectPr at or after
// it (also one in a block content control), else at the body's own w:sectPr.
TEST_F(PictureFitTest, EachParagraphTakesThePageOfItsOwnSection) {
    // Paragraphs 1 and 2 belong to the A4 section, since the paragraph that carries a w:sectPr is
    // still part of it. The third runs up to the two-column section that ends inside the content
    // control, and the one after that falls to the landscape section of the body.
    const std::string body = "<w:p/><w:p><w:pPr>" + sectionXml(a4, a4Margins) + "</w:pPr></w:p>"
                             "<w:p/><w:sdt><w:sdtContent><w:p><w:pPr>" +
                             sectionXml(letter, inchMargins, "<w:cols w:num=\"2\" w:space=\"720\"/>") +
                             "</w:pPr></w:p></w:sdtContent></w:sdt><w:p/>"
                             // A table's paragraphs end no section.
                             "<w:tbl><w:tr><w:tc><w:p><w:pPr>" + sectionXml(a4) + "</w:pPr></w:p></w:tc></w:tr></w:tbl>" +
                             sectionXml(letterLandscape, inchMargins);
    // Four extents for six w:p elements: the ones in the content control and in the table get no
    // picture. If the table's w:sectPr counted, the last extent would be that of an A4 page and
    // not landscape.
    EXPECT_THAT(placedExtents(body, photoAt72Dpi),
                ElementsAre("cx=\"5760720\" cy=\"4320540\"", "cx=\"5760720\" cy=\"4320540\"",
                            "cx=\"2743200\" cy=\"2057400\"", "cx=\"7924800\" cy=\"5943600\""));
}

// The page is read for any picture, even one of 1 x 1 pixel that would fit everywhere, so the
// refusal does not depend on the picture's size.
TEST_F(PictureFitTest, RefusesASectionWhosePageCannotBeRead) {
    const std::string body = "<w:p/>" + sectionXml(letter, "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
                                                           "w:left=\"wide\" w:header=\"0\" w:footer=\"0\" w:gutter=\"0\"/>");
    WordDocument document = test::openDocument(writeTemplate(docxParts(documentXml(body))));
    try {
        document.placePicture(0, document.appendRun(0), file("a.png", test::tinyPng(1, 1)));
        // Reached only if nothing was thrown. An exception of another type is not caught here, and
        // GoogleTest reports it as a failure of the test.
        ADD_FAILURE() << "placed in a section whose margins cannot be read";
    } catch (const Failure& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("template.docx"));
        // The message counts paragraphs from 1, while placePicture was called with index 0.
        EXPECT_THAT(failure.what(), HasSubstr("paragraph 1"));
        EXPECT_THAT(failure.what(), HasSubstr("w:pgMar w:left is 'wide', which is not a measure"));
    }
}

TEST_F(WordDocumentPictureTest, RefusesAFileThatIsNoPicture) {
    std::filesystem::path path = writeTemplate(docxParts(documentXml("<w:p/>")));
    WordDocument document = test::openDocument(path);
    // Stands before the try block, so a Failure thrown by appendRun cannot be mistaken for the
    // refusal under test.
    std::size_t run = document.appendRun(0);
    try {
        // The name ends in .png but the bytes are plain text, so this passes only when the content
        // decides what counts as a picture.
        document.placePicture(0, run, file("notes.png", "plain text, whatever the name says"));
        ADD_FAILURE() << "a text file was placed as a picture";
    } catch (const Failure& failure) {
        // Here the message must name the picture file, because that is the input that has to be
        // replaced, not the template.
        EXPECT_THAT(failure.what(), HasSubstr("notes.png"));
    }
}

} // namespace
} // namespace paperloom::ooxml
