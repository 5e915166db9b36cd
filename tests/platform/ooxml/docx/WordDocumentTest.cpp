// The .docx document component: reading runs, rewriting them so that what no
// replacement touched keeps its bytes, and refusing what is not a document.
// Byte identity is checked on the main part read back with libzip directly.

#include "platform/util/Failure.h"
#include "platform/ooxml/docx/DocumentIndex.h"
#include "platform/ooxml/docx/WordDocument.h"
#include "platform/ooxml/zip/ZipDirectory.h"
#include "platform/ooxml/zip/ZipPackage.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/WordPackage.h"
#include "tests/support/PackageBuilder.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/ZlibSize.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace paperloom::ooxml {
namespace {

using test::documentXml;
using test::docxParts;
using ::testing::HasSubstr;

// Fixture for tests that go through files: a test writes a package, opens it as a WordDocument,
// edits it by paragraph and run index, then saves it and compares the main part with the exact
// markup expected. Comparing whole strings catches a change anywhere in the part, not just in the
// run a test edits.
class WordDocumentTest : public ::testing::Test {
protected:
    // Returns the path for the test to open. The name defaults to template.docx, so a test that
    // writes several packages without a name uses the same path again and must open each one
    // before it writes the next. The refusal test passes names because it looks for them in the
    // error message.
    std::filesystem::path writeTemplate(const std::vector<test::Part>& parts, const std::string& name = "template.docx") {
        std::filesystem::path path = directory.path() / name;
        test::writePackage(path, parts);
        return path;
    }
    std::filesystem::path writeTemplate(const std::string& mainXml) { return writeTemplate(docxParts(mainXml)); }

    // Saves document and returns its main part, read back with libzip.
    std::string savedMainPart(const WordDocument& document) {
        // The counter is raised before use, so the saves of one test go to out1.docx, out2.docx
        // and so on. A second save therefore can't be mistaken for the first when it is read back.
        std::filesystem::path path = directory.path() / ("out" + std::to_string(++saved) + ".docx");
        test::saveDocument(document, path);
        return test::readEntry(path, "word/document.xml");
    }

    // GoogleTest builds a new fixture object for each test, so both the directory and the counter
    // start afresh and fixed names like template.docx can't clash between tests.
    test::TempDirectory directory;
    int saved = 0;
};

// A template holding much of what a real one does: mc:Ignorable namespaces,
// comments, unknown elements and attributes, character references, single
// quotes, whitespace-only text, a table and a hyperlink.
const std::string richTemplate =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:document xmlns:w='http://schemas.openxmlformats.org/wordprocessingml/2006/main' "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" mc:Ignorable=\"w14\">\n"
    "  <!-- kept comment -->\n"
    "  <w:body>\n"
    "    <w:p w14:paraId=\"1A2B3C4D\"><w:pPr><w:jc w:val=\"center\" /></w:pPr>"
    "<w:r><w:t xml:space=\"preserve\"> </w:t></w:r>"
    "<w:r w:rsidR='00AB'><w:rPr><w:b/></w:rPr><w:t>Dear Name, your Id</w:t></w:r>"
    "<w:r><w:t>&#x41;&amp;B</w:t></w:r>"
    "<w:hyperlink w:history=\"1\"><w:r><w:t>Name in link</w:t></w:r></w:hyperlink>"
    "<w:unknown foo=\"bar\"/></w:p>\n"
    "    <w:tbl><w:tr><w:tc><w:p><w:r><w:t>Name in table</w:t></w:r></w:p></w:tc></w:tr></w:tbl>\n"
    "    <w:p/>\n"
    "    <w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>\n"
    "  </w:body>\n"
    "</w:document>";

TEST_F(WordDocumentTest, SeesOnlyBodyParagraphsAndTheirDirectRuns) {
    WordDocument document = test::openDocument(writeTemplate(richTemplate));
    ASSERT_EQ(document.paragraphCount(), 2u); // the table's paragraph is not the body's
    ASSERT_EQ(document.runCount(0), 3u);      // nor is the hyperlink's run the paragraph's
    // A w:t that holds only a space still counts as text; dropping it as ignorable whitespace
    // would lose the gap between words.
    EXPECT_EQ(document.runText(0, 0), " ");
    EXPECT_EQ(document.runText(0, 1), "Dear Name, your Id");
    // The markup is &#x41;&amp;B: the numeric reference reads as A and the entity as an ampersand,
    // so callers see and match characters, never the references.
    EXPECT_EQ(document.runText(0, 2), "A&B");
    // Index 1 is the empty w:p after the table. It is a paragraph with no runs, which differs from
    // index 2, where there is no paragraph and the call throws.
    EXPECT_EQ(document.runCount(1), 0u);
    // Indices start at 0, so with three runs 3 is the first one out of range. It is refused rather
    // than answered with an empty string, which a run without text could also give.
    EXPECT_THROW(document.runText(0, 3), Failure);
    EXPECT_THROW(document.runCount(2), Failure);
}

TEST_F(WordDocumentTest, UnchangedDocumentIsSavedByteForByte) {
    // The extra styles part is there so that the comparison also covers a part that is neither the
    // main part nor needed to find it.
    std::filesystem::path path = writeTemplate(docxParts(richTemplate, test::contentTypesXml(),
                                                         {{"word/styles.xml", "<w:styles xmlns:w='x'/>"}}));
    WordDocument document = test::openDocument(path);
    // A replacement that finds nothing returns 0 and must not count as an edit. The template has
    // CRLF, single-quoted attributes and a space before a closing slash, all of which would be
    // lost if the part were parsed and written out again.
    EXPECT_EQ(document.replaceInRun(0, 1, "Absent", "x"), 0u);
    std::filesystem::path out = directory.path() / "out.docx";
    test::saveDocument(document, out);
    // The loop below walks the input's names only, so an entry added on saving would go unnoticed
    // without this comparison.
    EXPECT_EQ(test::entryNames(out), test::entryNames(path));
    for (const std::string& name : test::entryNames(path)) EXPECT_EQ(test::readEntry(out, name), test::readEntry(path, name)) << name;
}

// A main part the template holds uncompressed, or compressed poorly, goes
// into a document that changes nothing in it as the splicer compresses it:
// the same text, in fewer bytes, and none more than zlib level 6 would take.
TEST_F(WordDocumentTest, AnUnchangedMainPartPoorlyCompressedIsSavedSmaller) {
    std::string body;
    for (int i = 0; i < 40; ++i) body += "<w:p><w:r><w:t>Dear customer, your invoice " + std::to_string(i) + " is due.</w:t></w:r></w:p>";
    const std::string main = documentXml(body);
    for (const test::Storage storage : {test::Storage::stored, test::Storage::deflated}) {
        SCOPED_TRACE(storage == test::Storage::stored ? "stored" : "deflated at level 1");
        std::vector<test::Part> parts = docxParts(main);
        for (test::Part& part : parts)
            if (part.name == "word/document.xml") part.storage = storage, part.level = 1;
        const std::filesystem::path path = writeTemplate(parts);
        WordDocument document = test::openDocument(path);
        EXPECT_EQ(document.replaceInRun(0, 0, "Absent", "x"), 0u);
        const std::filesystem::path out = directory.path() / "out.docx";
        test::saveDocument(document, out);
        EXPECT_EQ(test::readEntry(out, "word/document.xml"), main);
        const auto compressedSize = [](const std::filesystem::path& file) {
            const ZipPackage package = ZipPackage::fromBytes(test::readFile(file), file.string());
            return package.directory()[*package.find("word/document.xml")].compressedSize;
        };
        EXPECT_LT(compressedSize(out), compressedSize(path));
        EXPECT_LE(compressedSize(out), test::zlibLevelSixSize(main));
    }
}

TEST_F(WordDocumentTest, OnlyTheRewrittenRunChanges) {
    WordDocument document = test::openDocument(writeTemplate(richTemplate));
    EXPECT_EQ(document.replaceInRun(0, 1, "Name", "Jane"), 1u);
    // Values are plain text, not markup. The characters &lt; in this value are an ampersand
    // followed by letters, so the ampersand is escaped again on saving and gives &amp;lt; in the
    // part. The call also works on the text the first replacement left, not on the template's.
    EXPECT_EQ(document.replaceInRun(0, 1, "Id", "A&lt;7>"), 1u);
    EXPECT_EQ(document.runText(0, 1), "Dear Jane, your A&lt;7>");

    const std::string oldRun = "<w:r w:rsidR='00AB'><w:rPr><w:b/></w:rPr><w:t>Dear Name, your Id</w:t></w:r>";
    // The run's start tag keeps its single quotes and w:rPr is copied as it was; just the w:t is
    // written anew, and a rewritten w:t carries xml:space="preserve" even if the old one did not.
    const std::string newRun = "<w:r w:rsidR='00AB'><w:rPr><w:b/></w:rPr>"
                               "<w:t xml:space=\"preserve\">Dear Jane, your A&amp;lt;7&gt;</w:t></w:r>";
    std::string expected = richTemplate;
    // If the old run were no longer in the template, find would give npos and replace would throw
    // std::out_of_range, so a template edited without this string fails here instead of comparing
    // the wrong thing.
    expected.replace(expected.find(oldRun), oldRun.size(), newRun);
    EXPECT_EQ(savedMainPart(document), expected);
}

// One objectCharacter in a run's text: a child that shows something other than text.
const std::string object(1, objectCharacter);

// A run whose text changes keeps its formatting and every child that holds no
// text, and the tabs, breaks and whole w:t elements no replacement touched.
TEST_F(WordDocumentTest, RewrittenRunKeepsWhatNoReplacementTouched) {
    // The two w:t elements with Name stand at the ends, with a page break, a field, a tab, a kept
    // text and a drawing between them. Both ends must be rewritten while the bytes between stay,
    // down to the single quotes on the kept w:t.
    const std::string run = "<w:r><w:rPr><w:i/></w:rPr><w:t>Hello Name</w:t><w:br w:type=\"page\"/>"
                            "<w:fldChar w:fldCharType=\"begin\"/><w:instrText xml:space=\"preserve\"> PAGE </w:instrText>"
                            "<w:fldChar w:fldCharType=\"end\"/><w:tab/><w:t xml:space='preserve'> kept </w:t>"
                            "<w:drawing><wp:inline xmlns:wp=\"urn:wp\"/></w:drawing><w:t>Bye Name</w:t></w:r>";
    WordDocument document = test::openDocument(writeTemplate(documentXml("<w:p>" + run + "</w:p>")));
    // The page break reads as a plain line feed. The two field characters, the instruction text
    // and the drawing each give one objectCharacter, whatever they contain, and w:rPr gives
    // nothing.
    EXPECT_EQ(document.runText(0, 0), "Hello Name\n" + object + object + object + "\t kept " + object + "Bye Name");
    EXPECT_EQ(document.replaceInRun(0, 0, "Name", "Jo"), 2u);
    EXPECT_EQ(savedMainPart(document),
              documentXml("<w:p><w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">Hello Jo</w:t><w:br w:type=\"page\"/>"
                          "<w:fldChar w:fldCharType=\"begin\"/><w:instrText xml:space=\"preserve\"> PAGE </w:instrText>"
                          "<w:fldChar w:fldCharType=\"end\"/><w:tab/><w:t xml:space='preserve'> kept </w:t>"
                          "<w:drawing><wp:inline xmlns:wp=\"urn:wp\"/></w:drawing>"
                          "<w:t xml:space=\"preserve\">Bye Jo</w:t></w:r></w:p>"));
}

TEST_F(WordDocumentTest, ReplacementAcrossElementsKeepsTheElementsBetween) {
    // "o<tab>W" spans a w:t, a w:tab and another w:t, and "s<br>e" a w:t, a
    // w:br and a w:t: the tab and break elements are replaced. The field
    // character stands for no text, so nothing matches across it.
    WordDocument document = test::openDocument(writeTemplate(
        documentXml("<w:p><w:r><w:t>Two</w:t><w:tab/><w:t>Words</w:t><w:fldChar w:fldCharType=\"separate\"/>"
                    "<w:t>Ends</w:t><w:br/><w:t>end</w:t></w:r></w:p>")));
    // The value goes into the w:t where the match begins: Two becomes Tw-, the tab element goes,
    // and Words loses its W and becomes ords.
    EXPECT_EQ(document.replaceInRun(0, 0, "o\tW", "-"), 1u);
    EXPECT_EQ(document.replaceInRun(0, 0, "s\ne", "|"), 1u);
    EXPECT_EQ(document.runText(0, 0), "Tw-ords" + object + "End|nd");
    // What is left of the second w:t stays an element of its own and is not merged into the first,
    // so Tw- and ords stand side by side. The field character keeps its place between the two
    // rewritten pairs.
    EXPECT_EQ(savedMainPart(document),
              documentXml("<w:p><w:r><w:t xml:space=\"preserve\">Tw-</w:t><w:t xml:space=\"preserve\">ords</w:t>"
                          "<w:fldChar w:fldCharType=\"separate\"/><w:t xml:space=\"preserve\">End|</w:t>"
                          "<w:t xml:space=\"preserve\">nd</w:t></w:r></w:p>"));
}

// Of a run's children, w:rPr and w:lastRenderedPageBreak show nothing; every
// child other than text, tabs and breaks shows one thing that is no text. A
// tag never matches across such a child, which stays where it stood.
TEST_F(WordDocumentTest, NoTagMatchesAcrossAChildThatIsNoText) {
    // showsNothing picks between two sets of results. When true, the child is transparent and Na
    // plus me joins into Name; when false, one objectCharacter stands between them and breaks the
    // match.
    struct Case {
        std::string child;
        bool showsNothing;
    };
    const std::vector<Case> cases = {
        {"<w:sym w:font=\"Wingdings\" w:char=\"F04A\"/>", false},
        {"<w:noBreakHyphen/>", false},
        {"<w:softHyphen/>", false},
        {"<w:ptab w:relativeTo=\"margin\" w:alignment=\"right\" w:leader=\"none\"/>", false},
        {"<w:fldChar w:fldCharType=\"begin\"/>", false},
        {"<w:instrText xml:space=\"preserve\"> Name </w:instrText>", false},
        {"<w:footnoteReference w:id=\"1\"/>", false},
        {"<w:commentReference w:id=\"0\"/>", false},
        {"<w:pgNum/>", false},
        {"<w:drawing><wp:inline xmlns:wp=\"urn:wp\"/></w:drawing>", false},
        {"<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
         "<mc:Fallback><w:pict/></mc:Fallback></mc:AlternateContent>",
         false},
        {"<w:lastRenderedPageBreak/>", true},
        {"<w:rPr><w:b/></w:rPr>", true},
    };
    for (const Case& c : cases) {
        WordDocument document = test::openDocument(
            writeTemplate(documentXml("<w:p><w:r><w:t>Na</w:t>" + c.child + "<w:t>me, Name</w:t></w:r></w:p>")));
        EXPECT_EQ(document.runText(0, 0), c.showsNothing ? "Name, Name" : "Na" + object + "me, Name") << c.child;
        // A transparent child gives two matches, the split Name and the whole one; otherwise just
        // the whole one counts. The instruction text case has Name inside the child and still
        // expects 1, so a field's instruction is not searched.
        EXPECT_EQ(document.replaceInRun(0, 0, "Name", "Jo"), c.showsNothing ? 2u : 1u) << c.child;
        // The pattern contains objectCharacter itself. For the children that show something,
        // runText does return this very sequence, yet it must not match, or a replacement could
        // remove the child.
        EXPECT_EQ(document.replaceInRun(0, 0, "a" + object + "m", "x"), 0u) << c.child;
        // With a transparent child, Jo lands in the first w:t, where the match begins, and the
        // second keeps the rest, so the child stays between them. With the others the first w:t is
        // untouched and therefore has no xml:space added.
        const std::string run = c.showsNothing
                                    ? "<w:t xml:space=\"preserve\">Jo</w:t>" + c.child + "<w:t xml:space=\"preserve\">, Jo</w:t>"
                                    : "<w:t>Na</w:t>" + c.child + "<w:t xml:space=\"preserve\">me, Jo</w:t>";
        EXPECT_EQ(savedMainPart(document), documentXml("<w:p><w:r>" + run + "</w:r></w:p>")) << c.child;
    }
}

// A line feed, tab or carriage return inside w:t shows as a space: rewriting
// the w:t for a replacement keeps them in it, while those of the value become
// w:br and w:tab. The text reads back the same from the saved document.
TEST_F(WordDocumentTest, LineFeedsAndTabsInsideATextStayInIt) {
    // The carriage return is given as a character reference because an XML parser turns a literal
    // one into a line feed.
    WordDocument document = test::openDocument(
        writeTemplate(documentXml("<w:p><w:r><w:t xml:space=\"preserve\">Dear\nName,\tsee&#13;you</w:t></w:r></w:p>")));
    EXPECT_EQ(document.runText(0, 0), "Dear\nName,\tsee\ryou");
    EXPECT_EQ(document.replaceInRun(0, 0, "Name", "Jo\tDoe\nJr"), 1u);
    std::filesystem::path out = directory.path() / "out.docx";
    test::saveDocument(document, out);
    // A line feed kept inside w:t and one turned into w:br both read back as a line feed, so
    // runText can't tell them apart; only the markup shows that Dear's stayed and the value's
    // became an element. The carriage return must be written as a reference again, or the next
    // parse would change it.
    EXPECT_EQ(test::readEntry(out, "word/document.xml"),
              documentXml("<w:p><w:r><w:t xml:space=\"preserve\">Dear\nJo</w:t><w:tab/><w:t xml:space=\"preserve\">Doe</w:t>"
                          "<w:br/><w:t xml:space=\"preserve\">Jr,\tsee&#13;you</w:t></w:r></w:p>"));
    EXPECT_EQ(test::openDocument(out).runText(0, 0), document.runText(0, 0));
}

TEST_F(WordDocumentTest, ReplaceFindsOccurrencesLeftToRightWithoutOverlap) {
    WordDocument document = test::openDocument(writeTemplate(documentXml("<w:p><w:r><w:t>aaa Name2 b</w:t></w:r></w:p>")));
    // In aaa the match at 0 uses up the first two letters and the search goes on at 2, where a
    // single a is left. The overlapping match at 1 is not counted, so the result is 1.
    EXPECT_EQ(document.replaceInRun(0, 0, "aa", "x"), 1u);
    EXPECT_EQ(document.runText(0, 0), "xa Name2 b");
    EXPECT_EQ(document.replaceInRun(0, 0, "Name", "Name Name"), 1u); // its own replacement is not searched again
    EXPECT_EQ(document.runText(0, 0), "xa Name Name2 b");
    // Matching is by substring, not by word: Name in Name2 is replaced as well, which leaves N2.
    EXPECT_EQ(document.replaceInRun(0, 0, "Name", "N"), 2u); // but a later call searches it
    EXPECT_EQ(document.runText(0, 0), "xa N N2 b");
    // An empty pattern matches nothing, instead of matching at each position.
    EXPECT_EQ(document.replaceInRun(0, 0, "", "z"), 0u);
}

// Longer and shorter replacements of several occurrences, on both sides of a
// tab element that must stay where it is.
TEST_F(WordDocumentTest, ReplacingSeveralOccurrencesKeepsTheElementsBetweenThem) {
    // The values are longer than, shorter than and as long as the one-letter pattern, so later
    // matches move right, move left or stay put. In BAB the first match opens the second w:t, and
    // its value must go after the tab, not onto the end of the first w:t.
    struct Case {
        std::string replacement;
        std::string text;
        std::string markup;
    };
    const std::vector<Case> cases = {
        {"xyz", "Axyz\txyzAxyz", "<w:t xml:space=\"preserve\">Axyz</w:t><w:tab/><w:t xml:space=\"preserve\">xyzAxyz</w:t>"},
        {"", "A\tA", "<w:t xml:space=\"preserve\">A</w:t><w:tab/><w:t xml:space=\"preserve\">A</w:t>"},
        {"C", "AC\tCAC", "<w:t xml:space=\"preserve\">AC</w:t><w:tab/><w:t xml:space=\"preserve\">CAC</w:t>"},
    };
    for (const Case& c : cases) {
        WordDocument document = test::openDocument(writeTemplate(documentXml("<w:p><w:r><w:t>AB</w:t><w:tab/><w:t>BAB</w:t></w:r></w:p>")));
        EXPECT_EQ(document.replaceInRun(0, 0, "B", c.replacement), 3u) << c.replacement;
        EXPECT_EQ(document.runText(0, 0), c.text) << c.replacement;
        EXPECT_EQ(savedMainPart(document), documentXml("<w:p><w:r>" + c.markup + "</w:r></w:p>")) << c.replacement;
    }
}

// What the written text becomes inside the run.
TEST_F(WordDocumentTest, WrittenTextBecomesTextTabsAndBreaks) {
    // text is what is written, readBack what runText then returns. They differ only where carriage
    // returns are written, since both CR LF and a lone CR become one break, which reads as a line
    // feed.
    struct Case {
        std::string text;
        std::string readBack;
        std::string markup;
    };
    // No empty w:t is written: a tab at the start and a break at the end stand alone, and empty
    // text leaves just w:rPr. Quotes need no escaping in element content, while the two angle
    // brackets and the ampersand are escaped.
    const std::vector<Case> cases = {
        {"  two spaces  ", "  two spaces  ", "<w:t xml:space=\"preserve\">  two spaces  </w:t>"},
        {"a\nb", "a\nb", "<w:t xml:space=\"preserve\">a</w:t><w:br/><w:t xml:space=\"preserve\">b</w:t>"},
        {"a\r\nb\rc", "a\nb\nc",
         "<w:t xml:space=\"preserve\">a</w:t><w:br/><w:t xml:space=\"preserve\">b</w:t><w:br/><w:t xml:space=\"preserve\">c</w:t>"},
        {"\tx\n", "\tx\n", "<w:tab/><w:t xml:space=\"preserve\">x</w:t><w:br/>"},
        {"<&>\"'", "<&>\"'", "<w:t xml:space=\"preserve\">&lt;&amp;&gt;\"'</w:t>"},
        {"Grüße €", "Grüße €", "<w:t xml:space=\"preserve\">Grüße €</w:t>"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        WordDocument document = test::openDocument(writeTemplate(documentXml("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>old</w:t></w:r></w:p>")));
        document.setRunText(0, 0, c.text);
        EXPECT_EQ(document.runText(0, 0), c.readBack);
        EXPECT_EQ(savedMainPart(document), documentXml("<w:p><w:r><w:rPr><w:b/></w:rPr>" + c.markup + "</w:r></w:p>")) << c.text;
    }
}

// A replacement takes the form written text takes: text other than ASCII
// stays as it is, and carriage returns become line breaks.
TEST_F(WordDocumentTest, ReplacementsBecomeTextTabsAndBreaks) {
    struct Case {
        std::string replacement;
        std::string readBack;
        std::string markup;
    };
    // A carriage return in a value becomes w:br, unlike one already inside a template's w:t, which
    // stays there as a reference. The last case ends in one and must leave no empty w:t behind the
    // break.
    const std::vector<Case> cases = {
        {"Grüße €", "Grüße €", "<w:t xml:space=\"preserve\">Grüße €</w:t>"},
        {"a\r\nb\rc", "a\nb\nc",
         "<w:t xml:space=\"preserve\">a</w:t><w:br/><w:t xml:space=\"preserve\">b</w:t><w:br/><w:t xml:space=\"preserve\">c</w:t>"},
        {"é\r", "é\n", "<w:t xml:space=\"preserve\">é</w:t><w:br/>"},
    };
    for (const Case& c : cases) {
        WordDocument document = test::openDocument(writeTemplate(documentXml("<w:p><w:r><w:t>Name</w:t></w:r></w:p>")));
        EXPECT_EQ(document.replaceInRun(0, 0, "Name", c.replacement), 1u);
        EXPECT_EQ(document.runText(0, 0), c.readBack);
        EXPECT_EQ(savedMainPart(document), documentXml("<w:p><w:r>" + c.markup + "</w:r></w:p>")) << c.replacement;
    }
}

TEST_F(WordDocumentTest, SetRunTextKeepsTheCommonStartAndEndElements) {
    WordDocument document = test::openDocument(writeTemplate(
        documentXml("<w:p><w:r><w:t>Hi</w:t><w:br w:type=\"page\"/><w:t>old</w:t><w:tab/><w:t>end</w:t></w:r></w:p>")));
    // The old text is Hi, line feed, old, tab, end. Old and new share Hi and the break at the
    // start and the tab and end at the end, so only old is rewritten. Rewriting the whole run
    // would turn the page break into a plain one, because a line feed can't say which kind it was.
    document.setRunText(0, 0, "Hi\nnew\tend");
    EXPECT_EQ(savedMainPart(document),
              documentXml("<w:p><w:r><w:t>Hi</w:t><w:br w:type=\"page\"/><w:t xml:space=\"preserve\">new</w:t>"
                          "<w:tab/><w:t>end</w:t></w:r></w:p>"));
}

// Text cannot stand for a child that is no text, so writing a run's text never
// removes one: those in the replaced stretch follow the new text.
TEST_F(WordDocumentTest, SetRunTextKeepsTheChildrenThatAreNoText) {
    WordDocument document = test::openDocument(writeTemplate(documentXml(
        "<w:p><w:r><w:t xml:space=\"preserve\">Hi </w:t><w:sym w:char=\"F04A\"/><w:t>old</w:t><w:noBreakHyphen/>"
        "<w:t>end</w:t></w:r></w:p>")));
    // The old text is "Hi ", an object, "old", an object and "end". The shared start is "Hi " and
    // the shared end is "end", so "new " replaces the stretch between them, and the two objects
    // from that stretch are put after it in their old order.
    document.setRunText(0, 0, "Hi new end");
    EXPECT_EQ(document.runText(0, 0), "Hi new " + object + object + "end");
    EXPECT_EQ(savedMainPart(document),
              documentXml("<w:p><w:r><w:t xml:space=\"preserve\">Hi </w:t><w:t xml:space=\"preserve\">new </w:t>"
                          "<w:sym w:char=\"F04A\"/><w:noBreakHyphen/><w:t>end</w:t></w:r></w:p>"));
}

TEST_F(WordDocumentTest, TextIntoRunsWithoutTextOrWrittenAsEmptyElements) {
    WordDocument document = test::openDocument(writeTemplate(
        documentXml("<w:p><w:r/><w:r><w:rPr><w:b/></w:rPr></w:r></w:p><w:p/>")));
    // The run is written as an empty element, so it has to be opened into a start and an end tag
    // before text can go in. In the next run the text has to come after w:rPr, which stays the
    // first child.
    document.setRunText(0, 0, "one");
    document.setRunText(0, 1, "two");
    // appendRun returns the index of the new run within its paragraph, here 0 because the
    // paragraph was empty. That paragraph is an empty element too and must be opened in the same
    // way.
    std::size_t appended = document.appendRun(1);
    EXPECT_EQ(appended, 0u);
    document.setRunText(1, appended, "three");
    // This run never gets text and is still counted and saved, as an empty w:r.
    document.appendRun(1);
    EXPECT_EQ(document.runCount(1), 2u);
    EXPECT_EQ(document.runText(1, 0), "three");
    EXPECT_EQ(savedMainPart(document),
              documentXml("<w:p><w:r><w:t xml:space=\"preserve\">one</w:t></w:r>"
                          "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">two</w:t></w:r></w:p>"
                          "<w:p><w:r><w:t xml:space=\"preserve\">three</w:t></w:r><w:r/></w:p>"));
}

TEST_F(WordDocumentTest, ByteOrderMarkDoesNotShiftTheEdits) {
    // The mark takes three bytes before the XML declaration. Edit positions counted without it
    // would be three bytes off and cut into the neighbouring tags.
    const std::string bom = "\xEF\xBB\xBF";
    WordDocument document = test::openDocument(writeTemplate(bom + documentXml("<w:p><w:r><w:t>Name</w:t></w:r></w:p>")));
    document.setRunText(0, 0, "Jo");
    EXPECT_EQ(savedMainPart(document), bom + documentXml("<w:p><w:r><w:t xml:space=\"preserve\">Jo</w:t></w:r></w:p>"));
}

TEST_F(WordDocumentTest, NewElementsTakeTheRunsOwnPrefix) {
    // No w prefix is declared here, so a new element written with a fixed w: would have an
    // undeclared prefix. The tab added below must be doc:tab.
    const std::string xml = "<?xml version=\"1.0\"?><doc:document xmlns:doc=\"" + test::wordNs +
                            "\"><doc:body><doc:p><doc:r><doc:t>x</doc:t></doc:r></doc:p></doc:body></doc:document>";
    WordDocument document = test::openDocument(writeTemplate(xml));
    document.setRunText(0, 0, "a\tb");
    EXPECT_EQ(savedMainPart(document),
              "<?xml version=\"1.0\"?><doc:document xmlns:doc=\"" + test::wordNs +
                  "\"><doc:body><doc:p><doc:r><doc:t xml:space=\"preserve\">a</doc:t><doc:tab/>"
                  "<doc:t xml:space=\"preserve\">b</doc:t></doc:r></doc:p></doc:body></doc:document>");
}

// An edit that could take the main part past its limit is refused before it
// is made, and what was accepted never passes the limit, however much more
// its text takes once written: escapes, breaks between w:t elements of a
// long prefix, a value that brings its tag back twice.
TEST_F(WordDocumentTest, RefusesEditsThatCouldTakeTheMainPartPastItsLimit) {
    const std::string ns = "ns" + std::string(40, 'x');
    const std::string xml = "<?xml version=\"1.0\"?><" + ns + ":document xmlns:" + ns + "=\"" + test::wordNs + "\"><" + ns +
                            ":body><" + ns + ":p><" + ns + ":r><" + ns + ":t>Tag and Tag</" + ns + ":t></" + ns + ":r></" +
                            ns + ":p></" + ns + ":body></" + ns + ":document>";
    const std::filesystem::path path = writeTemplate(xml);
    constexpr std::uint64_t limit = 4096;
    for (const std::string value : {"x", "a&b<c>\"\r", "\n\t\n", "Tag Tag"}) {
        SCOPED_TRACE(value);
        WordDocument document = test::openDocument(path);
        document.setLargestMainPart(limit);
        std::size_t accepted = 0;
        try {
            for (;; ++accepted) document.replaceInRun(0, 0, "Tag", value + "Tag");
        } catch (const MainPartTooLarge& refused) {
            EXPECT_EQ(refused.largest(), limit);
            EXPECT_THAT(refused.what(), HasSubstr("word/document.xml would grow past 4096 bytes"));
        }
        const std::string text = document.runText(0, 0);
        EXPECT_THROW(document.replaceInRun(0, 0, "Tag", value + "Tag"), MainPartTooLarge);
        EXPECT_THROW(document.setRunText(0, 0, text + std::string(limit, 'y')), MainPartTooLarge);
        EXPECT_EQ(document.runText(0, 0), text); // the refused edits changed nothing
        EXPECT_GT(accepted, 0u);
        const std::string mainPart = savedMainPart(document);
        EXPECT_LE(mainPart.size(), limit);
        EXPECT_GT(mainPart.size(), limit / 4); // the bound is not far above what is written
    }
}

TEST_F(WordDocumentTest, RefusesCharactersXmlCannotHold) {
    WordDocument document = test::openDocument(writeTemplate(documentXml("<w:p><w:r><w:t>Name</w:t></w:r></w:p>")));
    // The first three are valid UTF-8 for characters XML 1.0 does not allow, the other three are
    // not valid UTF-8 at all, and the messages differ accordingly. The strings with control
    // characters are given a length; without it the one holding just a NUL would come out empty
    // and test nothing.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string("a\x01", 2), "U+0001"},
        {std::string("\0", 1), "U+0000"},
        {"\xEF\xBF\xBE", "U+FFFE"},
        {"\xFF", "not valid UTF-8"},
        {"\xC3", "not valid UTF-8"},
        {"\xED\xA0\x80", "not valid UTF-8"}, // a UTF-16 surrogate
    };
    for (const auto& [text, reason] : cases) {
        try {
            document.setRunText(0, 0, text);
            ADD_FAILURE() << "accepted " << reason;
        } catch (const Failure& failure) {
            EXPECT_THAT(failure.what(), HasSubstr(reason));
            // Messages count from 1 while the calls count from 0, so run 0 of paragraph 0 is named
            // as paragraph 1, run 1.
            EXPECT_THAT(failure.what(), HasSubstr("paragraph 1, run 1"));
        }
        EXPECT_THROW(document.replaceInRun(0, 0, "Name", text), Failure);
    }
    // One document serves all the cases, so this shows that none of the refused calls left part of
    // its text behind.
    EXPECT_EQ(document.runText(0, 0), "Name");
}

TEST_F(WordDocumentTest, ReadsAStrictDocument) {
    // The second argument binds the w prefix to another namespace that also counts as
    // WordprocessingML. The saved part must keep that namespace, which the full comparison checks.
    WordDocument document = test::openDocument(writeTemplate(
        documentXml("<w:p><w:r><w:t>Strict Name</w:t></w:r></w:p>", test::strictWordNs)));
    ASSERT_EQ(document.paragraphCount(), 1u);
    EXPECT_EQ(document.replaceInRun(0, 0, "Name", "Jo"), 1u);
    EXPECT_EQ(savedMainPart(document),
              documentXml("<w:p><w:r><w:t xml:space=\"preserve\">Strict Jo</w:t></w:r></w:p>", test::strictWordNs));
}

TEST_F(WordDocumentTest, ElementsOfOtherNamespacesAreNotParagraphsOrRuns) {
    // A w: prefix bound to another namespace inside the body is not WordprocessingML.
    WordDocument document = test::openDocument(writeTemplate(
        documentXml("<w:p><x:r xmlns:x=\"" + test::wordNs + "\"><x:t>yes</x:t></x:r>"
                    "<w:r xmlns:w=\"urn:other\"><w:t>no</w:t></w:r></w:p>")));
    ASSERT_EQ(document.runCount(0), 1u);
    // Matching by prefix instead of namespace would also find one run, but the wrong one, so the
    // count alone proves nothing; the text tells the two apart.
    EXPECT_EQ(document.runText(0, 0), "yes");
}

TEST_F(WordDocumentTest, TemplateKeepsItsContentType) {
    std::filesystem::path path = writeTemplate(docxParts(documentXml("<w:p><w:r><w:t>Name</w:t></w:r></w:p>"),
                                                         test::contentTypesXml(test::templateType)),
                                               "letter.dotx");
    WordDocument document = test::openDocument(path);
    document.setRunText(0, 0, "Jo");
    std::filesystem::path out = directory.path() / "Jo - letter.dotx";
    test::saveDocument(document, out);
    // The main part was edited, but the content types must come out unchanged, so a saved template
    // is still declared as a template.
    EXPECT_EQ(test::readEntry(out, "[Content_Types].xml"), test::contentTypesXml(test::templateType));
}

TEST_F(WordDocumentTest, RefusesWhatIsNotADocument) {
    const std::string main = documentXml("<w:p/>");
    // message lists fragments that must all occur in the failure text. Checking fragments leaves
    // the wording free but still ties each case to its own reason, so a package refused for a
    // different reason fails the test.
    struct Case {
        std::string name;
        std::vector<test::Part> parts;
        std::vector<std::string> message;
    };
    const std::vector<Case> cases = {
        {"workbook main part",
         docxParts(main, test::contentTypesXml("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml")),
         {"not a readable .docx document", "a spreadsheet"}},
        {"root not a document",
         docxParts("<w:worksheet xmlns:w=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>"),
         {"not a readable .docx document", "word/document.xml is not a WordprocessingML document", "worksheet"}},
        {"document in another namespace", docxParts(documentXml("", "urn:not-word")),
         {"not a readable .docx document", "urn:not-word"}},
        {"malformed", docxParts("<?xml version=\"1.0\"?>\n<w:document xmlns:w=\"" + test::wordNs + "\">\n<w:body></w:p>"),
         {"not a readable .docx document", "word/document.xml", "line 3"}},
        {"doctype",
         docxParts("<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY a \"aaaaaaaa\">]><w:document xmlns:w=\"" +
                   test::wordNs + "\"><w:body/></w:document>"),
         {"not a readable .docx document", "DOCTYPE"}},
        {"no content types", {{"_rels/.rels", test::packageRelationshipsXml()}, {"word/document.xml", main}},
         {"not a readable .docx document", "[Content_Types].xml"}},
        {"no main part", {{"[Content_Types].xml", test::contentTypesXml()}, {"_rels/.rels", test::packageRelationshipsXml()}},
         {"word/document.xml", "missing"}},
    };
    for (const Case& c : cases) {
        // The file is named after the case because the message is also expected to name the file
        // that could not be opened.
        std::filesystem::path path = writeTemplate(c.parts, c.name + ".docx");
        try {
            test::openDocument(path);
            ADD_FAILURE() << c.name << " was opened";
        } catch (const Failure& failure) {
            for (const std::string& part : c.message) EXPECT_THAT(failure.what(), HasSubstr(part)) << c.name;
            EXPECT_THAT(failure.what(), HasSubstr(c.name + ".docx")) << c.name;
        }
    }
    test::writeFile(directory.path() / "plain.docx", "just text, not a zip");
    EXPECT_THROW(test::openDocument(directory.path() / "plain.docx"), Failure);
}

TEST_F(WordDocumentTest, OpenerReusesTheIndexOnlyForTheSameBytes) {
    std::filesystem::path path = writeTemplate(documentXml("<w:p><w:r><w:t>Name one</w:t></w:r></w:p>"));
    DocumentOpener opener;
    WordDocument first = opener.open(test::readFile(path), "template.docx");
    // The edit is made before the second open, while the first document is still alive, so an edit
    // that reached shared data would show up in the second.
    first.setRunText(0, 0, "changed");
    WordDocument second = opener.open(test::readFile(path), "template.docx");
    EXPECT_EQ(second.runText(0, 0), "Name one"); // documents share the template, never the edits
    EXPECT_EQ(savedMainPart(second), documentXml("<w:p><w:r><w:t>Name one</w:t></w:r></w:p>"));

    std::filesystem::remove(path);
    // The new text has the same length and the opener is given the same name, so only the bytes
    // themselves tell this package from the previous one.
    test::writePackage(path, docxParts(documentXml("<w:p><w:r><w:t>Name two</w:t></w:r></w:p>")));
    EXPECT_EQ(opener.open(test::readFile(path), "template.docx").runText(0, 0), "Name two");
}

// Which patterns a run can hold: read from the template for a run whose text
// is unchanged, found in the current text of a changed one; named in the
// order of the list, from `from` on.
TEST_F(WordDocumentTest, NamesTheNextPatternTheRunHoldsNow) {
    const std::string sym = "<w:sym w:font=\"Symbol\" w:char=\"F0E0\"/>";
    std::filesystem::path path = writeTemplate(documentXml(
        "<w:p><w:r><w:t>Id, Name</w:t></w:r><w:r><w:t>plain</w:t></w:r></w:p><w:p/>"
        "<w:p><w:r><w:t>Na</w:t>" + sym + "<w:t>me ab</w:t></w:r></w:p>"));
    // The answers are positions in this list. Id, Name holds 1, 4, 5 and 6, so a search from 2
    // skips two patterns the run lacks and gives 4. Pattern 2 contains objectCharacter, which the
    // run with the symbol shows between a and m, but it must not be found there.
    const std::vector<std::string> patterns = {"", "Name", "a" + object + "m", "b", "Id", "Name", "ame"};
    WordDocument document = test::openDocument(path, patterns);
    EXPECT_EQ(document.patterns(), patterns);
    using Next = std::optional<std::size_t>;
    EXPECT_EQ(document.nextPatternIn(0, 0, 0), Next(1)); // the empty pattern is never held
    EXPECT_EQ(document.nextPatternIn(0, 0, 2), Next(4));
    EXPECT_EQ(document.nextPatternIn(0, 0, 5), Next(5)); // a pattern listed twice is held at both places
    EXPECT_EQ(document.nextPatternIn(0, 0, 6), Next(6));
    // A start equal to the list's size is allowed and finds nothing, so a caller can keep asking
    // from the last result plus one until the answer is empty.
    EXPECT_EQ(document.nextPatternIn(0, 0, 7), Next());
    EXPECT_EQ(document.nextPatternIn(0, 1, 0), Next());
    EXPECT_EQ(document.nextPatternIn(2, 0, 0), Next(3)); // nothing matches across the symbol
    EXPECT_EQ(document.nextPatternIn(2, 0, 4), Next());

    document.setRunText(0, 1, "a bName"); // a changed run: its current text counts
    EXPECT_EQ(document.nextPatternIn(0, 1, 0), Next(1));
    EXPECT_EQ(document.nextPatternIn(0, 1, 2), Next(3));
    // The run now reads b, Name. From 2 the answer moves from 4 to 3: Id is gone and the b that
    // the value brought in is found.
    EXPECT_EQ(document.replaceInRun(0, 0, "Id", "b"), 1u);
    EXPECT_EQ(document.nextPatternIn(0, 0, 2), Next(3));
    EXPECT_EQ(document.replaceInRun(0, 0, "Name", "game"), 1u); // "b, game"
    EXPECT_EQ(document.nextPatternIn(0, 0, 6), Next(6));
    const std::size_t appended = document.appendRun(1);
    EXPECT_EQ(document.nextPatternIn(1, appended, 0), Next());
    document.setRunText(1, appended, "xIdx");
    EXPECT_EQ(document.nextPatternIn(1, appended, 0), Next(4));
    EXPECT_THROW(document.nextPatternIn(3, 0, 0), Failure);
    EXPECT_THROW(document.nextPatternIn(1, appended + 1, 0), Failure);

    // What a run holds belongs to the template and the patterns, never to a
    // document's edits; without patterns nothing is held.
    DocumentOpener opener;
    // The same bytes are opened with different lists, so results kept for one list must not answer
    // for another. Position 4 is also the unedited answer; the document edited above gave 3 for
    // the same call.
    EXPECT_EQ(opener.open(test::readFile(path), "template.docx", patterns).nextPatternIn(0, 0, 2), Next(4));
    EXPECT_EQ(opener.open(test::readFile(path), "template.docx", {"plain"}).nextPatternIn(0, 1, 0), Next(0));
    EXPECT_EQ(opener.open(test::readFile(path), "template.docx", {"plain"}).nextPatternIn(0, 0, 0), Next());
    EXPECT_EQ(opener.open(test::readFile(path), "template.docx").nextPatternIn(0, 0, 0), Next());
    EXPECT_EQ(test::openDocument(path).patterns(), std::vector<std::string>());
}

// After a replacement only the text near it can hold a pattern it did not
// hold before: one reaching to either edge of the new text, or joined across
// a removal, is found.
TEST_F(WordDocumentTest, NextPatternFollowsReplacementsInTheRun) {
    // In each case the replaced pattern is the first in its list, so the search starts at 1 to ask
    // only about the others.
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> patterns;
        std::string pattern; // replaced...
        std::string value;   // ...by this
        std::optional<std::size_t> next; // nextPatternIn(..., 1) after it
    };
    // The long pattern has eight characters and a one-letter value supplies its last or first, so
    // a search must reach seven characters beyond the new text on either side. In the case with
    // the longer value, two earlier matches grow first, so the third lies further along in the new
    // text than in the old.
    const Case cases[] = {
        {"ends where the value starts", "abcdefgx", {"x", "abcdefgh"}, "x", "h", 1},
        {"starts where the value ends", "xbcdefgh", {"x", "abcdefgh"}, "x", "a", 1},
        {"joined across a removal", "abcdXefgh", {"X", "abcdefgh"}, "X", "", 1},
        {"inside a long value", "x", {"x", "ab"}, "x", "zzzzzzabzzzzzz", 1},
        {"at the first of two far occurrences", "xbcdefgh zzzzzzzzzzzzzzzzzzzz x", {"x", "abcdefgh"}, "x", "a", 1},
        {"at the second of two far occurrences", "x zzzzzzzzzzzzzzzzzzzz xbcdefgh", {"x", "abcdefgh"}, "x", "a", 1},
        {"after a longer value", "xx zzzzzzzzzzz xbcdefgh", {"x", "abcdefgh"}, "x", "aaaaaaaaaaaaaa", 1},
        {"none brought in", "x zzzzzzzzzzzzzzzzzzzz xbcdefgh", {"x", "abcdefgh"}, "x", "ab", std::nullopt},
        // A first stretch brings in a pattern listed before one the run held
        // already; a later stretch brings in nothing.
        {"brought in before a later stretch", "1x q zzzzzzzzzzzzzzzz x", {"x", "12", "q"}, "x", "2", 1},
    };
    std::string body;
    // One paragraph per case, in order, so a case's index is also its paragraph index. The text
    // goes into the markup unescaped and must not contain characters special to XML.
    for (const Case& c : cases) body += "<w:p><w:r><w:t>" + c.text + "</w:t></w:r></w:p>";
    const std::filesystem::path path = writeTemplate(documentXml(body));
    for (std::size_t paragraph = 0; paragraph < std::size(cases); ++paragraph) {
        const Case& c = cases[paragraph];
        SCOPED_TRACE(c.what);
        WordDocument document = test::openDocument(path, c.patterns);
        // If nothing were replaced, the check below would only look at the template's own text, so
        // the test stops here instead.
        ASSERT_GT(document.replaceInRun(paragraph, 0, c.pattern, c.value), 0u);
        EXPECT_EQ(document.nextPatternIn(paragraph, 0, 1), c.next);
    }

    // Text set whole is searched whole.
    WordDocument document = test::openDocument(path, {"x", "ab"});
    // Paragraph 3 is the case whose text is just x. This leaves y, which holds neither pattern, so
    // the ab found at the end can come only from the text set after it.
    ASSERT_EQ(document.replaceInRun(3, 0, "x", "y"), 1u);
    document.setRunText(3, 0, "ab");
    EXPECT_EQ(document.nextPatternIn(3, 0, 1), std::optional<std::size_t>(1));
}

} // namespace
} // namespace paperloom::ooxml
