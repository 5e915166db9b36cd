// Templates whose rewritten parts (the main part, its relationships and
// [Content_Types].xml) are not in UTF-8: they are read as UTF-8 once, their
// declarations saying so, and what a fill writes into them is UTF-8 text.

#include "platform/util/Failure.h"
#include "platform/ooxml/zip/PackageWriter.h"
#include "platform/ooxml/docx/WordDocument.h"
#include "platform/ooxml/zip/ZipPackage.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/Pictures.h"
#include "tests/support/WordPackage.h"
#include "tests/support/PackageBuilder.h"
#include "tests/support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace paperloom::ooxml {
namespace {

using test::docxParts;
using ::testing::HasSubstr;

// UTF-8 text in another encoding; the test texts hold only characters it has.
std::string utf16(const std::string& utf8, bool bigEndian, bool byteOrderMark = true) {
    // The text is decoded to code points first, because one UTF-8 sequence of up to four bytes
    // becomes one or two UTF-16 units. The input must be well-formed; nothing here checks it.
    std::u32string codePoints;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the sequence's length, and the mask shrinks with it: 0x1F for two
        // bytes, 0x0F for three, 0x07 for four. For C3 A9, the lead leaves 3, and (3 << 6) | 0x29
        // is 0xE9, the code point of é.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t codePoint = length == 1 ? char32_t{lead} : char32_t{lead} & (char32_t{0x3F} >> (length - 1));
        for (int k = 1; k < length; ++k) codePoint = (codePoint << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
        codePoints += codePoint;
        i += static_cast<std::size_t>(length);
    }
    std::string out;
    // Appends one 16-bit unit in the chosen byte order. Values must be below 0x10000, since only
    // two bytes are written.
    const auto unit = [&](char32_t u) {
        const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    };
    // Going through unit() gives the mark the order of the text: FE FF for big-endian, FF FE for
    // little-endian.
    if (byteOrderMark) unit(0xFEFF);
    for (char32_t c : codePoints) {
        if (c < 0x10000) {
            unit(c);
        } else {
            // Above the BMP, the 20 bits left after subtracting 0x10000 are shared between two
            // surrogates. U+1F600 leaves 0xF600: the upper ten bits are 0x3D and the lower ten
            // 0x200, giving D83D DE00.
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

// Holds for text up to U+00FF only, whose characters past ASCII take two bytes in UTF-8, with a
// lead of C2 or C3.
std::string latin1(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Joins the two bytes into one and steps i over the second: C3 A9 becomes E9.
            out += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        }
    }
    return out;
}

// The fixture's text with its declaration naming encoding instead of UTF-8.
std::string declaring(std::string xml, const std::string& encoding) {
    // Only the name changes, never the bytes around it, so a case can make declaration and actual
    // encoding disagree. The xml must contain this exact text; otherwise find returns npos and
    // replace throws std::out_of_range.
    const std::string utf8 = "encoding=\"UTF-8\"";
    xml.replace(xml.find(utf8), utf8.size(), "encoding=\"" + encoding + "\"");
    return xml;
}

// GoogleTest builds a new fixture object for each test, but the cases looped over within one test
// share its directory.
class WordDocumentEncodingTest : public ::testing::Test {
protected:
    // The refusal cases pass a name of their own because the error message is expected to quote
    // it; the other tests make do with the default.
    std::filesystem::path writeTemplate(const std::vector<test::Part>& parts, const std::string& name = "template.docx") {
        std::filesystem::path path = directory.path() / name;
        test::writePackage(path, parts);
        return path;
    }

    test::TempDirectory directory;
};

// The line break at the end is part of what is compared: filled parts are checked byte for byte,
// so it has to survive the conversion.
std::string declaration(const std::string& encoding) {
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\" standalone=\"yes\"?>\r\n";
}

// A zip package's bytes with every entry's modification time and date set to
// zero, in the central directory and the local headers: a replaced entry is
// stamped with the time it was written, which two writes a moment apart may
// not share.
std::string withoutEntryTimes(std::string zip) {
    // Zip numbers are little-endian. The casts to unsigned char keep bytes from 0x80 up from being
    // sign-extended where char is signed.
    auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(zip[at])) |
               static_cast<std::size_t>(static_cast<unsigned char>(zip[at + 1])) << 8;
    };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    // Time and date are two adjacent 16-bit fields, overwritten in place. The length stays the
    // same, so the offsets read from the archive remain valid.
    auto clear = [&](std::size_t at) { zip.replace(at, 4, 4, '\0'); };
    // The end record is looked for from the back, since it closes the archive and compressed data
    // further up could hold the same four bytes.
    const std::size_t end = zip.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos) return zip;
    std::size_t entry = u32(end + 16);
    for (std::size_t count = u16(end + 10); count > 0; --count) {
        // The time sits at offset 12 of a central directory header but at 10 of a local one, which
        // is reached through the offset stored at 42.
        clear(entry + 12);
        clear(u32(entry + 42) + 10);
        // A central header is 46 fixed bytes followed by name, extra field and comment, whose
        // lengths stand at 28, 30 and 32. Leaving one out would make the next clear() hit the
        // wrong bytes.
        entry += 46 + u16(entry + 28) + u16(entry + 30) + u16(entry + 32);
    }
    return zip;
}

// The parameter hides the function declaration() in here and may be empty, for a part without one.
// The text lands in run 0 of paragraph 0, the position the tests read and fill.
std::string mainPart(const std::string& declaration, const std::string& text) {
    return declaration + "<w:document xmlns:w=\"" + test::wordNs + "\"><w:body><w:p><w:r><w:t xml:space=\"preserve\">" + text +
           "</w:t></w:r></w:p></w:body></w:document>";
}

// Each case is opened, filled and saved, then checked twice: for the part's exact text, and for
// the whole package matching one made by a plain replacement.
TEST_F(WordDocumentEncodingTest, MainPartInAnotherEncodingIsFilledAsUtf8) {
    struct Case {
        const char* what;
        std::string bytes;            // the template's main part
        std::string text;             // its run's text, ending in "Name"
        std::string filledDeclaration;
    };
    // What the filled part should start with: the original declaration with only the encoding's
    // name exchanged. Hence the single-quoted case keeps its quotes, and the case without a
    // declaration expects none to be added.
    const std::string utf8 = declaration("UTF-8");
    const std::string cafe = "Caf\xC3\xA9 Name";
    const std::string smile = "\xF0\x9F\x98\x80 Caf\xC3\xA9 Name"; // outside the BMP: a surrogate pair in UTF-16
    const Case cases[] = {
        {"ISO-8859-1", latin1(mainPart(declaration("ISO-8859-1"), cafe)), cafe, utf8},
        {"iso-8859-1 in single quotes", latin1(mainPart("<?xml version='1.0' encoding='iso-8859-1'?>", cafe)), cafe,
         "<?xml version='1.0' encoding='UTF-8'?>"},
        {"US-ASCII", mainPart(declaration("US-ASCII"), "Cafe Name"), "Cafe Name", utf8},
        {"UTF-16 little-endian", utf16(mainPart(declaration("UTF-16"), smile), false), smile, utf8},
        {"UTF-16 big-endian", utf16(mainPart(declaration("UTF-16"), smile), true), smile, utf8},
        {"UTF-16LE without a byte order mark", utf16(mainPart(declaration("UTF-16LE"), cafe), false, false), cafe, utf8},
        {"UTF-16 without a declaration", utf16(mainPart("", cafe), true), cafe, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Kept in a variable because the same parts are used twice, written to disk for the
        // document and zipped in memory for the plain writer.
        const std::vector<test::Part> parts = docxParts(c.bytes);
        WordDocument document = test::openDocument(writeTemplate(parts));
        // The run's text comes back as UTF-8 whatever the part was written in. A mismatch ends the
        // test here, before the replacement relies on finding "Name".
        ASSERT_EQ(document.runText(0, 0), c.text);
        document.replaceInRun(0, 0, "Name", "Zo\xC3\xAB");
        const std::filesystem::path out = directory.path() / "out.docx";
        // The cases share this path, so without the removal a save that wrote nothing could pass
        // on the previous case's file.
        std::filesystem::remove(out);
        test::saveDocument(document, out);
        // Dropping 4 characters takes off "Name". The ë put in its place is outside US-ASCII, so
        // in that case the result could not be right without the change to UTF-8.
        const std::string filled = mainPart(c.filledDeclaration, c.text.substr(0, c.text.size() - 4) + "Zo\xC3\xAB");
        EXPECT_EQ(test::readEntry(out, "word/document.xml"), filled);

        // The part is compressed afresh, as the package writer does for any
        // replaced part, not by reusing the compression of the template's text.
        const ZipPackage source = ZipPackage::fromBytes(test::zipParts(parts), "template.docx");
        PackageWriter plain(source);
        plain.replace("word/document.xml", filled);
        // Comparing inside EXPECT_TRUE keeps two binary archives out of the failure message, which
        // EXPECT_EQ would print.
        EXPECT_TRUE(withoutEntryTimes(plain.toBytes()) == withoutEntryTimes(test::readFile(out)));
    }

    // The same template in UTF-8 takes the quicker way, which a plain
    // replacement does not match: the check above tells the two apart.
    const std::vector<test::Part> parts = docxParts(mainPart(utf8, cafe));
    WordDocument document = test::openDocument(writeTemplate(parts));
    document.replaceInRun(0, 0, "Name", "Zo\xC3\xAB");
    const std::filesystem::path out = directory.path() / "utf8.docx";
    test::saveDocument(document, out);
    const std::string filled = mainPart(utf8, "Caf\xC3\xA9 Zo\xC3\xAB");
    EXPECT_EQ(test::readEntry(out, "word/document.xml"), filled);
    const ZipPackage source = ZipPackage::fromBytes(test::zipParts(parts), "template.docx");
    PackageWriter plain(source);
    plain.replace("word/document.xml", filled);
    // The part's text was just found equal to filled, so what differs here is how the package was
    // written, not what the part says.
    EXPECT_FALSE(withoutEntryTimes(plain.toBytes()) == withoutEntryTimes(test::readFile(out)));
}

// The relationships and the content types get UTF-8 entries spliced in, so
// they become UTF-8 too; a part nothing changes is copied as it is.
TEST_F(WordDocumentEncodingTest, RelationshipsAndContentTypesInUtf16GetTheirNewEntriesInUtf8) {
    // Kept in UTF-8 as the base of the expected result, while the template gets a UTF-16 copy. The
    // id rId1 is taken, so the picture's relationship is expected as rId2.
    const std::string relationships =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/></Relationships>";
    const std::string header = "<w:hdr xmlns:w=\"" + test::wordNs + "\"/>";
    const std::vector<test::Part> parts =
        docxParts(test::documentXml("<w:p/>"), utf16(declaring(test::contentTypesXml(), "UTF-16"), true),
                  {{"word/_rels/document.xml.rels", utf16(declaring(relationships, "UTF-16"), false)},
                   {"word/header1.xml", utf16(header, false)}});
    const PictureFile gif{"dot.gif", test::tinyGif()};
    WordDocument document = test::openDocument(writeTemplate(parts));
    // appendRun(0) adds the run that is to hold the picture, and its result tells placePicture
    // which run that is. Placing the picture is what brings the new relationship and the gif
    // content type.
    document.placePicture(0, document.appendRun(0), gif);
    const std::filesystem::path out = directory.path() / "out.docx";
    test::saveDocument(document, out);

    std::string expectedRelationships = relationships;
    // The new entry is expected directly before the closing tag, with everything ahead of it
    // unchanged. Comparing the whole part also shows that the byte order mark is gone and the
    // declaration says UTF-8 again.
    expectedRelationships.insert(expectedRelationships.find("</Relationships>"),
                                 "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                 "relationships/image\" Target=\"media/image1.gif\"/>");
    EXPECT_EQ(test::readEntry(out, "word/_rels/document.xml.rels"), expectedRelationships);
    std::string expectedTypes = test::contentTypesXml();
    expectedTypes.insert(expectedTypes.find("</Types>"), "<Default Extension=\"gif\" ContentType=\"image/gif\"/>");
    EXPECT_EQ(test::readEntry(out, "[Content_Types].xml"), expectedTypes);
    // Compared with the UTF-16 bytes, mark included, since the fill has no reason to touch the
    // header.
    EXPECT_EQ(test::readEntry(out, "word/header1.xml"), utf16(header, false));
}

// Opening must fail in every case, with a message that names the file, the part and what is wrong
// with its encoding.
TEST_F(WordDocumentEncodingTest, RefusesAnEncodingItCannotRead) {
    // Stays declared as UTF-8, both for the cases whose fault lies in another part and because
    // declaring() needs that text to replace.
    const std::string main = test::documentXml("<w:p/>");
    struct Case {
        const char* name;
        std::vector<test::Part> parts;
        std::vector<std::string> message;
    };
    // The lone surrogate is the unit D800 followed by '<' instead of a second half. Its length of
    // 4 is given explicitly because the literal contains zero bytes, which would end it early.
    const std::vector<Case> cases = {
        {"windows-1252", docxParts(declaring(main, "windows-1252")),
         {"word/document.xml declares the encoding 'windows-1252', which this program cannot read",
          "save the document again from its Office program"}},
        {"relationships in EBCDIC",
         docxParts(main, test::contentTypesXml(),
                   {{"word/_rels/document.xml.rels", "<?xml version='1.0' encoding='EBCDIC-US'?><Relationships/>"}}),
         {"word/_rels/document.xml.rels declares the encoding 'EBCDIC-US'"}},
        {"content types in Shift_JIS", docxParts(main, declaring(test::contentTypesXml(), "Shift_JIS")),
         {"[Content_Types].xml declares the encoding 'Shift_JIS'"}},
        {"lone surrogate", docxParts(utf16(main, false) + std::string("\x00\xD8<\x00", 4)),
         {"word/document.xml is not valid UTF-16"}},
        {"UTF-16 declaring another encoding", docxParts(utf16(declaring(main, "ISO-8859-1"), false)),
         {"word/document.xml is written in UTF-16 but declares the encoding 'ISO-8859-1'"}},
        {"UTF-8 mark declaring ISO-8859-1", docxParts("\xEF\xBB\xBF" + declaring(main, "ISO-8859-1")),
         {"word/document.xml starts with the UTF-8 byte order mark but declares the encoding 'ISO-8859-1'",
          "save the document again from its Office program"}},
        {"UTF-8 mark declaring UTF-16", docxParts("\xEF\xBB\xBF" + declaring(main, "utf-16")),
         {"word/document.xml starts with the UTF-8 byte order mark but declares the encoding 'utf-16'"}},
        {"relationships with the UTF-8 mark declaring US-ASCII",
         docxParts(main, test::contentTypesXml(),
                   {{"word/_rels/document.xml.rels", "\xEF\xBB\xBF<?xml version='1.0' encoding='US-ASCII'?><Relationships/>"}}),
         {"word/_rels/document.xml.rels starts with the UTF-8 byte order mark but declares the encoding 'US-ASCII'"}},
        {"content types with the UTF-8 mark declaring ISO-8859-1",
         docxParts(main, "\xEF\xBB\xBF" + declaring(test::contentTypesXml(), "ISO-8859-1")),
         {"[Content_Types].xml starts with the UTF-8 byte order mark but declares the encoding 'ISO-8859-1'"}},
        {"UTF-16 mark of the other byte order", docxParts(utf16(declaring(main, "UTF-16BE"), false)),
         {"word/document.xml is written in UTF-16 but declares the encoding 'UTF-16BE'"}},
        {"8-bit text declaring UTF-16", docxParts(declaring(main, "UTF-16")),
         {"word/document.xml declares the encoding 'UTF-16' but is not written in it"}},
        {"US-ASCII holding another byte", docxParts(declaring(test::documentXml("<w:p><w:r><w:t>Caf\xE9</w:t></w:r></w:p>"), "US-ASCII")),
         {"word/document.xml declares the encoding 'US-ASCII' but holds a byte beyond it"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's name becomes the file name, so it must hold only characters a file name may
        // have.
        const std::filesystem::path path = writeTemplate(c.parts, std::string(c.name) + ".docx");
        try {
            test::openDocument(path);
            // Reached only when opening did not throw. ADD_FAILURE records the failure without
            // throwing, so the handler below is not entered for it.
            ADD_FAILURE() << "opened";
        } catch (const Failure& failure) {
            // The expected text starts at the bare file name, so it matches whether or not the
            // message puts a directory in front.
            EXPECT_THAT(failure.what(), HasSubstr(std::string(c.name) + ".docx' is not a readable .docx document"));
            for (const std::string& part : c.message) EXPECT_THAT(failure.what(), HasSubstr(part));
        }
    }
}

} // namespace
} // namespace paperloom::ooxml
