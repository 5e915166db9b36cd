// Filling one template copy: tags, the picture marker, what is left alone,
// the document's name and the failures that stop a row.

#include "generation/DocumentName.h"
#include "generation/TemplateFiller.h"
#include "platform/Failure.h"
#include "platform/system/Utf8Path.h"
#include "platform/ooxml/WordDocument.h"
#include "tests/GenerationFixtures.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

namespace paperloom {
namespace {

using ooxml::CellValue;
using ooxml::WordDocument;
using test::docxParts;
using test::paragraph;

// Relative to the stage's root: the filler receives it as it stands, while the checks reach the
// same folder through stage.path.
constexpr const char* resultFolder = "Result/out";

// Each test fills a template through fill and then reads the saved package back, either as a
// document or as raw XML. The first value of a row names the document, so a first value of "Jane"
// gives "Jane - Offer.docx", the default of saved.
class Filler : public ::testing::Test {
protected:
    test::Stage stage;

    void SetUp() override { std::filesystem::create_directories(stage.path(resultFolder)); }

    // Fills a template holding bodyXml (and an optional header) with one row
    // whose sheet row number is 2; returns the image path the filler returns.
    std::string fill(const std::string& bodyXml, const std::vector<std::string>& tags,
                     const std::vector<CellValue>& values, const std::string& image = "",
                     const std::string& headerText = "") {
        // The template is written anew on each call, so a test can call fill several times and
        // start from unfilled tags each time.
        test::writePackage(stage.path("Offer.docx"), docxParts(bodyXml, headerText));
        WordDocument document = WordDocument::open(stage.path("Offer.docx"));
        // The 2 is the row number that failure messages show as "row 2".
        const RowRecord row{0, 2, values};
        // The result is the picture path in use: the one passed in, the one chosen in the dialog,
        // or an empty string when no picture was needed.
        return generateWordDocument(stage.platform, document, tags, row, resultFolder, "Offer.docx", image);
    }

    std::filesystem::path saved(const std::string& name = "Jane - Offer.docx") const {
        return stage.path(resultFolder) / name;
    }
    std::vector<std::string> savedNames() const { return stage.list(resultFolder); }
    std::string savedXml() const { return test::readEntry(saved(), "word/document.xml"); }
};

// Tag matching: column order, exact and case-sensitive, left to right, no
// rescanning of a tag's own replacements, later tags seeing earlier values.
TEST_F(Filler, ReplacesTagsInColumnOrder) {
    // tags and values pair up by position. The first pair also supplies the document's name, so
    // each case starts with File and Jane.
    struct Case {
        const char* what;
        std::vector<std::string> tags;
        std::vector<CellValue> values;
        std::string runText;
        std::string expected;
    };
    // Columns are applied one after another to the run's current text. With Name before Name2,
    // "Name2" becomes "Ann2" and the later tag finds nothing; with A before B, "A" becomes "xBx"
    // and then "xyx". Within one column the search goes on after the inserted value, so "Name
    // Smith" isn't matched again, and in "aaa" the tag "aa" matches once, leaving "ba".
    const Case cases[] = {
        {"shorter tag first eats the longer one", {"File", "Name", "Name2"}, {"Jane", "Ann", "Bob"}, "Name2", "Ann2"},
        {"longer tag first", {"File", "Name2", "Name"}, {"Jane", "Bob", "Ann"}, "Name2 Name", "Bob Ann"},
        {"value holding a later tag", {"File", "A", "B"}, {"Jane", "xBx", "y"}, "A", "xyx"},
        {"value holding its own tag is not rescanned", {"File", "Name"}, {"Jane", "Name Smith"}, "Name, Name",
         "Name Smith, Name Smith"},
        {"matches do not overlap", {"File", "aa"}, {"Jane", "b"}, "aaa", "ba"},
        {"matching is case-sensitive", {"File", "Name"}, {"Jane", "Ann"}, "name NAME Name", "name NAME Ann"},
        {"empty cell removes the tag only", {"File", "Title"}, {"Jane", ooxml::Missing{}}, "Dear  Title, (Title).",
         "Dear  , ()."},
        {"empty tag matches nothing", {"File", "", "X"}, {"Jane", "!", "y"}, "abc X", "abc y"},
        {"value holding the marker is literal", {"File", "Note"}, {"Jane", "see {{image}}"}, "Note", "see {{image}}"},
        {"first column's tag is replaced too", {"File"}, {"Jane"}, "File: File", "Jane: Jane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without an empty folder the second case would be saved as "Jane - Offer (2).docx", and
        // saved() would still read the first case's document.
        std::filesystem::remove_all(stage.path(resultFolder));
        std::filesystem::create_directory(stage.path(resultFolder));
        EXPECT_EQ(fill(paragraph({c.runText}), c.tags, c.values), "");
        WordDocument document = WordDocument::open(saved());
        // The replacement happens inside the run: it is neither split nor joined by another.
        ASSERT_EQ(document.runCount(0), 1u);
        EXPECT_EQ(document.runText(0, 0), c.expected);
    }
    // No case asked for a picture, not even the one whose value put the marker into the text.
    EXPECT_TRUE(stage.dialog.titles.empty());
}

// The text forms and the run's formatting, read from the saved XML itself.
TEST_F(Filler, WritesTextFormsIntoTheTaggedRunWithItsFormatting) {
    // The first run is bold and the second plain, so a value written with the wrong run's
    // formatting shows up. The bar after [Empty] makes the space left before the empty value
    // visible in the expected text.
    const std::string body =
        R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>[Amount]</w:t></w:r>)"
        R"(<w:r><w:t xml:space="preserve"> [When] [Count] [Paid] [Note] [Empty]|</w:t></w:r></w:p>)";
    // The double 42.0 keeps its decimal as "42.0" while the integer gives "7". The date is written
    // day first and without its time, true becomes "True", the newline a line break, and the
    // missing value nothing.
    fill(body, {"File", "[Amount]", "[When]", "[Count]", "[Paid]", "[Note]", "[Empty]"},
         {"Jane", 42.0, ooxml::DateTime{2021, 3, 5, 14, 7, 9}, std::int64_t{7}, true, "two\nlines", ooxml::Missing{}});

    const std::string xml = savedXml();
    const std::string boldRun = test::runXmlHolding(xml, "42.0");
    EXPECT_NE(boldRun.find("<w:b/>"), std::string::npos) << xml;
    const std::string plainRun = test::runXmlHolding(xml, " 05/03/2021 7 True two");
    EXPECT_EQ(plainRun.find("<w:b/>"), std::string::npos) << xml;
    // The newline in the value has to be a w:br element between "two" and "lines", because Word
    // doesn't show a raw newline in text as a line break.
    const std::size_t lineBreak = plainRun.find("<w:br/>");
    ASSERT_NE(lineBreak, std::string::npos) << xml;
    EXPECT_LT(plainRun.find("two"), lineBreak);
    EXPECT_GT(plainRun.find("lines |"), lineBreak);

    WordDocument document = WordDocument::open(saved());
    EXPECT_EQ(document.runText(0, 0), "42.0");
    // runText gives the line break back as a newline, so the text reads as the cell value did.
    EXPECT_EQ(document.runText(0, 1), " 05/03/2021 7 True two\nlines |");
}

// What the filler must leave as it was: split tags, tables, headers.
TEST_F(Filler, LeavesTagsOutsideSingleBodyRunsAlone) {
    // The tag appears split over two runs, whole in a third run and inside a table cell; fill adds
    // it to the header as well. Only the whole one in the body paragraph may change.
    const std::string body =
        R"(<w:p><w:r><w:t>Na</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>me</w:t></w:r><w:r><w:t> Name</w:t></w:r></w:p>)"
        R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Name in a cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)";
    fill(body, {"File", "Name"}, {"Jane", "Ann"}, "", "Name in the header");

    WordDocument document = WordDocument::open(saved());
    // The paragraph in the table cell isn't counted, so paragraph indexes cover the paragraphs
    // directly in the body.
    ASSERT_EQ(document.paragraphCount(), 1u);
    EXPECT_EQ(document.runText(0, 0), "Na");
    EXPECT_EQ(document.runText(0, 1), "me");
    EXPECT_EQ(document.runText(0, 2), " Ann");
    // The cell can't be reached through the paragraph indexes, so the raw XML is searched.
    EXPECT_NE(savedXml().find("Name in a cell"), std::string::npos);
    EXPECT_NE(test::readEntry(saved(), "word/header1.xml").find("Name in the header"), std::string::npos);
}

// The marker: removed from its run, one picture per run that held it,
// appended at the end of the paragraph; a split marker is plain text.
TEST_F(Filler, TurnsEachMarkerRunIntoOnePictureAtTheParagraphEnd) {
    test::writeFile(stage.path("picture.png"), test::pngBytes());
    // One answer is queued for four pictures, so the chosen path has to be reused after the first
    // marker.
    stage.dialog.answers.push_back(stage.path("picture.png"));
    const std::string body = paragraph({"Signed: {{image}} (manager)"}) +      // one picture after the text
                             paragraph({"{{image}}{{image}}"}) +                // twice in a run: one picture
                             paragraph({"a{{image}}", "Name", "{{image}}b"}) +  // two runs: two pictures
                             paragraph({"{{ima", "ge}}"});                      // split: no picture

    EXPECT_EQ(fill(body, {"File", "Name"}, {"Jane", "Ann"}), system::utf8Path(stage.path("picture.png")));
    // Exactly one dialog was opened, with the picture title.
    EXPECT_EQ(stage.dialog.titles, std::vector<std::string>{imageDialogTitle});

    WordDocument document = WordDocument::open(saved());
    ASSERT_EQ(document.paragraphCount(), 4u);
    // The run that held the marker stays, and the picture comes in a run of its own behind it.
    ASSERT_EQ(document.runCount(0), 2u);
    EXPECT_EQ(document.runText(0, 0), "Signed:  (manager)");
    // Two markers in one run still add a single picture run, and the emptied text run is kept.
    ASSERT_EQ(document.runCount(1), 2u);
    EXPECT_EQ(document.runText(1, 0), "");
    // Three text runs and two picture runs. The pictures stand behind all the text, so the text
    // runs keep the indexes 0 to 2.
    ASSERT_EQ(document.runCount(2), 5u);
    EXPECT_EQ(document.runText(2, 0), "a");
    EXPECT_EQ(document.runText(2, 1), "Ann");
    EXPECT_EQ(document.runText(2, 2), "b");
    // Neither run holds the whole marker, so no picture run is added.
    ASSERT_EQ(document.runCount(3), 2u);
    EXPECT_EQ(document.runText(3, 0) + document.runText(3, 1), "{{image}}");

    const std::string xml = savedXml();
    // One picture each from the first two paragraphs, two from the third and none from the last.
    EXPECT_EQ(test::countOf(xml, "<w:drawing"), 4u);
    // The marker stood before "(manager)", yet the picture comes after it, at the end of the
    // paragraph.
    EXPECT_LT(xml.find("(manager)"), xml.find("<w:drawing"));
    const auto pictureParts = test::entryNames(saved());
    // rfind with position 0 tests for a prefix: the image data itself must be stored in the
    // package, not just referred to.
    EXPECT_TRUE(std::any_of(pictureParts.begin(), pictureParts.end(),
                            [](const std::string& name) { return name.rfind("word/media/", 0) == 0; }));
}

TEST_F(Filler, UsesThePicturePathItIsGivenWithoutAsking) {
    test::writeFile(stage.path("picture.png"), test::pngBytes());
    const std::string image = system::utf8Path(stage.path("picture.png"));
    // The path comes back unchanged, so a caller can hand the result of one row to the next and
    // the user is asked once.
    EXPECT_EQ(fill(paragraph({"{{image}}"}), {"File"}, {"Jane"}, image), image);
    EXPECT_TRUE(stage.dialog.titles.empty());
    EXPECT_EQ(test::countOf(savedXml(), "<w:drawing"), 1u);
}

TEST_F(Filler, GivesRepeatedNamesTheFirstFreeNumber) {
    fill(paragraph({"x"}), {"File"}, {"Jane"});
    fill(paragraph({"x"}), {"File"}, {"Jane"});
    // The third save finds the plain name, (2) and (3) taken and has to move on to (4). The file
    // at (3) didn't come from the filler, which shows that the names on disk decide, not a count
    // of earlier saves.
    test::writeFile(stage.path(resultFolder) / "Jane - Offer (3).docx", "someone else's");
    fill(paragraph({"x"}), {"File"}, {"Jane"});
    // The expected order is that of the bytes, where the space before a number sorts ahead of the
    // dot.
    EXPECT_EQ(savedNames(), (std::vector<std::string>{"Jane - Offer (2).docx", "Jane - Offer (3).docx",
                                                      "Jane - Offer (4).docx", "Jane - Offer.docx"}));
    EXPECT_EQ(test::readFile(stage.path(resultFolder) / "Jane - Offer (3).docx"), "someone else's");
}

// A file system that ignores case, as Windows' and macOS's usually do.
class CaseBlindFileSystem final : public system::FileSystem {
public:
    // Holds folded paths only; exists folds what it is asked for, so a name added without folding
    // might not be found.
    std::set<std::string> names;
    static std::string folded(std::string text) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which bytes above 0x7F can be in a char.
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    std::vector<std::string> listDirectory(const std::filesystem::path&) const override { return {}; }
    void makeDirectory(const std::filesystem::path&) const override {}
    void rename(const std::filesystem::path&, const std::filesystem::path&) const override {}
    // generic_string uses forward slashes on each platform, so the lookup matches the way the
    // names were added.
    bool exists(const std::filesystem::path& path) const override { return names.count(folded(path.generic_string())) > 0; }
};

TEST(DocumentName, TreatsANameDifferingOnlyInCaseAsTakenWhereTheFileSystemDoes) {
    CaseBlindFileSystem fileSystem;
    fileSystem.names.insert(CaseBlindFileSystem::folded("Result/out/Jane - Offer.docx"));
    // The file system reports "JANE - Offer.docx" as existing because of Jane's file, so the
    // number goes up to 2. The new name keeps the capitals it was given.
    EXPECT_EQ(freeDocumentPath(fileSystem, "Result/out", "JANE", "Offer.docx").generic_string(),
              "Result/out/JANE - Offer (2).docx");
    // A template name without an extension is used whole, and none is added.
    EXPECT_EQ(freeDocumentPath(fileSystem, "Result/out", "Jane", "README").generic_string(),
              "Result/out/Jane - README");
}

// Rows that end the run: nothing of the row is saved, the message names the
// workbook row and column.
TEST_F(Filler, RefusesRowsItCannotWriteAndSavesNothingForThem) {
    struct Case {
        const char* what;
        std::vector<CellValue> values;
        std::vector<std::string> expectedInMessage;
    };
    // Most cases fail on the first cell, which has to be text without path separators because it
    // becomes part of a file name. The last two have a good first cell and fail on the Name
    // column's content: U+0007 is a control XML 1.0 excludes, and 0xC3 announces a second byte
    // that "(" can't be.
    const Case cases[] = {
        {"a number", {42.0, "x"}, {"row 2", "column 'File'", "must hold text", "a number"}},
        {"an integer", {std::int64_t{4}, "x"}, {"row 2", "a number"}},
        {"a truth value", {true, "x"}, {"row 2", "a truth value"}},
        {"a date", {ooxml::DateTime{2020, 1, 2}, "x"}, {"row 2", "a date"}},
        {"an empty first cell", {ooxml::Missing{}, "x"}, {"row 2", "an empty cell"}},
        {"a slash", {"a/b", "x"}, {"row 2", "column 'File'", "a slash"}},
        {"a backslash", {"..\\b", "x"}, {"row 2", "a backslash"}},
        {"a value XML cannot hold", {"Jane", std::string("bell\x07")}, {"row 2", "column 'Name'", "U+0007"}},
        {"malformed UTF-8", {"Jane", std::string("\xC3(")}, {"row 2", "column 'Name'", "invalid UTF-8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            fill(paragraph({"File Name"}), {"File", "Name"}, c.values);
            // Reached only when fill returned normally, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
            for (const std::string& part : c.expectedInMessage)
                EXPECT_NE(std::string(failure.what()).find(part), std::string::npos) << failure.what();
        }
        // The folder isn't emptied between cases, so a document saved by one of them fails this
        // check at once.
        EXPECT_TRUE(savedNames().empty());
    }
}

TEST_F(Filler, AllowsAValueXmlCannotHoldWhereItsTagIsNotUsed) {
    // U+0001 can't be written to XML, but the text "File" doesn't hold the tag Unused, so the
    // value never reaches the document. Values are checked where they are inserted, not for the
    // whole row up front.
    fill(paragraph({"File"}), {"File", "Unused"}, {"Jane", std::string("\x01")});
    EXPECT_EQ(savedNames(), std::vector<std::string>{"Jane - Offer.docx"});
}

#ifdef _WIN32
TEST_F(Filler, RefusesNamesWindowsCannotHold) {
    // The characters Windows reserves in file names, and a tab for the control characters; slash
    // and backslash are refused on each platform and tested above.
    for (const char* name : {"a:b", "a<b", "a>b", "a\"b", "a|b", "a?b", "a*b", "a\tb"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(fill(paragraph({"x"}), {"File"}, {std::string(name)}), Failure);
    }
    EXPECT_TRUE(savedNames().empty());
}
#endif

TEST_F(Filler, EndsTheRowWhenThePictureCannotBeHad) {
    // An empty answer stands for a user who closes the picture dialog. The marker can't be filled
    // then, so the row fails and isn't saved without its picture.
    stage.dialog.answers.push_back(std::nullopt);
    try {
        fill(paragraph({"{{image}}"}), {"File"}, {"Jane"});
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("cancelled"), std::string::npos) << failure.what();
    }

    test::writeFile(stage.path("notes.txt"), "not a picture");
    // fill passes no picture path, so the dialog opens again and takes this second answer, a file
    // that exists but whose content isn't an image.
    stage.dialog.answers.push_back(stage.path("notes.txt"));
    EXPECT_THROW(fill(paragraph({"{{image}}"}), {"File"}, {"Jane"}), Failure);
    // Covers both attempts: neither the cancelled choice nor the unusable file may leave a
    // document behind.
    EXPECT_TRUE(savedNames().empty());
}

} // namespace
} // namespace paperloom
