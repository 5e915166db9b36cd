// Filling one template copy: tags, the picture marker, what is left alone,
// the document's name and the failures that stop a row.

#include "generation/DocumentName.h"
#include "generation/TemplateFiller.h"
#include "platform/util/Failure.h"
#include "platform/util/Utf8Path.h"
#include "platform/ooxml/docx/WordDocument.h"
#include "platform/ooxml/zip/ZipPackage.h"
#include "tests/support/GenerationFixtures.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

namespace paperloom {
namespace {

using ooxml::CellValue;
using ooxml::WordDocument;
using test::templateParts;
using test::paragraph;

constexpr const char* resultFolder = "Result/out";

class Filler : public ::testing::Test {
protected:
    test::MemoryStage stage;
    DocumentNames names; // the run's, across the fills of one test
    std::vector<bool> replaced; // the same: which patterns some fill replaced

    void SetUp() override { stage.fileSystem.addDirectory(resultFolder); }
    // An empty result folder and a fresh run, for a table's next case.
    void startAgain() {
        stage.fileSystem.files.clear();
        names = DocumentNames();
        replaced.clear();
    }

    // Fills a template holding bodyXml (and an optional header) with one row
    // whose sheet row number is 2; returns the picture's path as the fill
    // leaves it.
    std::string fill(const std::string& bodyXml, const std::vector<std::string>& tags,
                     const std::vector<CellValue>& values, const std::string& image = "",
                     const std::string& headerText = "") {
        RunPicture picture(image);
        fillWith(picture, bodyXml, tags, values, headerText);
        return picture.path();
    }
    // The same with the run's picture, which outlives the fill.
    void fillWith(RunPicture& picture, const std::string& bodyXml, const std::vector<std::string>& tags,
                  const std::vector<CellValue>& values, const std::string& headerText = "") {
        WordDocument document =
            WordDocument::fromBytes(test::zipParts(templateParts(bodyXml, headerText)), "Offer.docx", fillPatterns(tags));
        const RowRecord row{0, 2, values};
        generateWordDocument(stage.platform, document, tags, row, resultFolder, "Offer.docx", picture, names, replaced);
    }

    std::string savedPath(const std::string& name) const { return std::string(resultFolder) + "/" + name; }
    ooxml::ZipPackage savedPackage(const std::string& name = "Jane - Offer.docx") const {
        return ooxml::ZipPackage::fromBytes(stage.fileSystem.contentOf(savedPath(name)), savedPath(name));
    }
    WordDocument saved(const std::string& name = "Jane - Offer.docx") const {
        return WordDocument::fromBytes(stage.fileSystem.contentOf(savedPath(name)), savedPath(name));
    }
    std::vector<std::string> savedNames() const { return stage.list(resultFolder); }
    std::size_t calls(test::MemoryFileSystem::Operation operation) const {
        return static_cast<std::size_t>(std::count_if(stage.fileSystem.calls.begin(), stage.fileSystem.calls.end(),
                                                      [&](const auto& call) { return call.operation == operation; }));
    }
    std::string savedXml() const { return savedPackage().read("word/document.xml"); }
};

// Tag matching: column order, exact and case-sensitive, left to right, no
// rescanning of a tag's own replacements, later tags seeing earlier values.
TEST_F(Filler, ReplacesTagsInColumnOrder) {
    struct Case {
        const char* what;
        std::vector<std::string> tags;
        std::vector<CellValue> values;
        std::string runText;
        std::string expected;
    };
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
        startAgain();  // each case is a run of its own
        EXPECT_EQ(fill(paragraph({c.runText}), c.tags, c.values), "");
        WordDocument document = saved();
        ASSERT_EQ(document.runCount(0), 1u);
        EXPECT_EQ(document.runText(0, 0), c.expected);
    }
    EXPECT_TRUE(stage.dialog.titles.empty());
}

// The text forms and the run's formatting, read from the saved XML itself.
TEST_F(Filler, WritesTextFormsIntoTheTaggedRunWithItsFormatting) {
    const std::string body =
        R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>[Amount]</w:t></w:r>)"
        R"(<w:r><w:t xml:space="preserve"> [When] [Count] [Paid] [Note] [Empty]|</w:t></w:r></w:p>)";
    fill(body, {"File", "[Amount]", "[When]", "[Count]", "[Paid]", "[Note]", "[Empty]"},
         {"Jane", 42.0, ooxml::DateTime{2021, 3, 5, 14, 7, 9}, std::int64_t{7}, true, "two\nlines", ooxml::Missing{}});

    const std::string xml = savedXml();
    const std::string boldRun = test::runXmlHolding(xml, "42.0");
    EXPECT_NE(boldRun.find("<w:b/>"), std::string::npos) << xml;
    const std::string plainRun = test::runXmlHolding(xml, " 05/03/2021 7 True two");
    EXPECT_EQ(plainRun.find("<w:b/>"), std::string::npos) << xml;
    const std::size_t lineBreak = plainRun.find("<w:br/>");
    ASSERT_NE(lineBreak, std::string::npos) << xml;
    EXPECT_LT(plainRun.find("two"), lineBreak);
    EXPECT_GT(plainRun.find("lines |"), lineBreak);

    WordDocument document = saved();
    EXPECT_EQ(document.runText(0, 0), "42.0");
    EXPECT_EQ(document.runText(0, 1), " 05/03/2021 7 True two\nlines |");
}

// What the filler must leave as it was: split tags, tables, headers.
TEST_F(Filler, LeavesTagsOutsideSingleBodyRunsAlone) {
    const std::string body =
        R"(<w:p><w:r><w:t>Na</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>me</w:t></w:r><w:r><w:t> Name</w:t></w:r></w:p>)"
        R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Name in a cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)";
    fill(body, {"File", "Name"}, {"Jane", "Ann"}, "", "Name in the header");

    WordDocument document = saved();
    ASSERT_EQ(document.paragraphCount(), 1u);
    EXPECT_EQ(document.runText(0, 0), "Na");
    EXPECT_EQ(document.runText(0, 1), "me");
    EXPECT_EQ(document.runText(0, 2), " Ann");
    EXPECT_NE(savedXml().find("Name in a cell"), std::string::npos);
    EXPECT_NE(savedPackage().read("word/header1.xml").find("Name in the header"), std::string::npos);
}

// Runs held inside another element of the paragraph keep their tags and
// markers as written, as the README's "A tag was not replaced" says.
TEST_F(Filler, LeavesRunsInsideOtherParagraphElementsAsWritten) {
    const std::string run = R"(<w:r><w:t xml:space="preserve">Name {{image}}</w:t></w:r>)";
    const std::vector<std::pair<std::string, std::string>> holders = {
        {R"(<w:hyperlink w:anchor="top">)", "</w:hyperlink>"},
        {"<w:sdt><w:sdtPr/><w:sdtContent>", "</w:sdtContent></w:sdt>"},
        {R"(<w:smartTag w:uri="urn:x" w:element="place">)", "</w:smartTag>"},
        {R"(<w:fldSimple w:instr=" MERGEFIELD Name ">)", "</w:fldSimple>"},
        {R"(<w:dir w:val="rtl">)", "</w:dir>"},
        {R"(<w:bdo w:val="rtl">)", "</w:bdo>"},
    };
    for (const auto& [open, close] : holders) {
        SCOPED_TRACE(open);
        startAgain();
        const std::string held = open + run + close;
        fill("<w:p>" + held + "</w:p>", {"File", "Name"}, {"Jane", "Ann"});
        EXPECT_NE(savedXml().find(held), std::string::npos) << savedXml();
        EXPECT_TRUE(stage.dialog.titles.empty());
    }
}

// A column headed with the marker never matches: the marker is looked for
// first and places the picture.
TEST_F(Filler, AColumnHeadedWithTheMarkerNeverMatches) {
    stage.fileSystem.addFile("picture.png", test::tinyPng(2, 1));
    fill(paragraph({"File {{image}} here"}), {"File", imageMarker}, {"Jane", "written"}, "picture.png");
    EXPECT_EQ(saved().runText(0, 0), "Jane  here");
    EXPECT_EQ(test::countOf(savedXml(), "<w:drawing"), 1u);
}

// The marker: removed from its run, one picture per run that held it,
// appended at the end of the paragraph; a split marker is plain text.
TEST_F(Filler, TurnsEachMarkerRunIntoOnePictureAtTheParagraphEnd) {
    stage.fileSystem.addFile("picture.png", test::tinyPng(2, 1));
    stage.dialog.answers.push_back("picture.png");
    const std::string body = paragraph({"Signed: {{image}} (manager)"}) +      // one picture after the text
                             paragraph({"{{image}}{{image}}"}) +                // twice in a run: one picture
                             paragraph({"a{{image}}", "Name", "{{image}}b"}) +  // two runs: two pictures
                             paragraph({"{{ima", "ge}}"});                      // split: no picture

    EXPECT_EQ(fill(body, {"File", "Name"}, {"Jane", "Ann"}), "picture.png");
    EXPECT_EQ(stage.dialog.titles, std::vector<std::string>{imageDialogTitle});

    WordDocument document = saved();
    ASSERT_EQ(document.paragraphCount(), 4u);
    ASSERT_EQ(document.runCount(0), 2u);
    EXPECT_EQ(document.runText(0, 0), "Signed:  (manager)");
    ASSERT_EQ(document.runCount(1), 2u);
    EXPECT_EQ(document.runText(1, 0), "");
    ASSERT_EQ(document.runCount(2), 5u);
    EXPECT_EQ(document.runText(2, 0), "a");
    EXPECT_EQ(document.runText(2, 1), "Ann");
    EXPECT_EQ(document.runText(2, 2), "b");
    ASSERT_EQ(document.runCount(3), 2u);
    EXPECT_EQ(document.runText(3, 0) + document.runText(3, 1), "{{image}}");

    const std::string xml = savedXml();
    EXPECT_EQ(test::countOf(xml, "<w:drawing"), 4u);
    EXPECT_LT(xml.find("(manager)"), xml.find("<w:drawing"));
    const auto pictureParts = savedPackage().entryNames();
    EXPECT_EQ(std::count_if(pictureParts.begin(), pictureParts.end(),
                            [](const std::string& name) { return name.rfind("word/media/", 0) == 0; }),
              1);  // the four pictures share the one file's media part
}

// The picture is asked for and read once a run: every document of the run
// places the same bytes.
TEST_F(Filler, ReadsThePictureOnceForAllTheRunsDocuments) {
    stage.fileSystem.addFile("picture.png", test::tinyPng(2, 1));
    stage.dialog.answers.push_back("picture.png");
    RunPicture picture;
    fillWith(picture, paragraph({"File {{image}}"}), {"File"}, {"Jane"});
    fillWith(picture, paragraph({"File {{image}}"}), {"File"}, {"Bob"});
    EXPECT_EQ(picture.path(), "picture.png");
    EXPECT_EQ(stage.dialog.titles, std::vector<std::string>{imageDialogTitle});
    EXPECT_EQ(calls(test::MemoryFileSystem::Operation::readFile), 1u);
    EXPECT_EQ(savedPackage("Bob - Offer.docx").read("word/media/image1.png"), test::tinyPng(2, 1));
}

TEST_F(Filler, UsesThePicturePathItIsGivenWithoutAsking) {
    stage.fileSystem.addFile("picture.png", test::tinyPng(2, 1));
    const std::string image = "picture.png";
    EXPECT_EQ(fill(paragraph({"{{image}}"}), {"File"}, {"Jane"}, image), image);
    EXPECT_TRUE(stage.dialog.titles.empty());
    EXPECT_EQ(test::countOf(savedXml(), "<w:drawing"), 1u);
}

TEST_F(Filler, GivesRepeatedNamesTheFirstFreeNumber) {
    fill(paragraph({"x"}), {"File"}, {"Jane"});
    fill(paragraph({"x"}), {"File"}, {"Jane"});
    stage.fileSystem.addFile(savedPath("Jane - Offer (3).docx"), "someone else's");
    fill(paragraph({"x"}), {"File"}, {"Jane"});
    EXPECT_EQ(savedNames(), (std::vector<std::string>{"Jane - Offer (2).docx", "Jane - Offer (3).docx",
                                                      "Jane - Offer (4).docx", "Jane - Offer.docx"}));
    EXPECT_EQ(stage.fileSystem.contentOf(savedPath("Jane - Offer (3).docx")), "someone else's");
}

TEST(DocumentName, TreatsANameDifferingOnlyInCaseAsTakenWhereTheFileSystemDoes) {
    // A file system that ignores case, as Windows' and macOS's usually do.
    test::MemoryFileSystem fileSystem;
    fileSystem.caseBlind = true;
    fileSystem.files["result/out/jane - offer.docx"] = "";
    DocumentNames names;
    EXPECT_EQ(names.pick(fileSystem, "Result/out", "JANE", "Offer.docx").generic_string(),
              "Result/out/JANE - Offer (2).docx");
    EXPECT_EQ(names.pick(fileSystem, "Result/out", "Jane", "README").generic_string(), "Result/out/Jane - README");
}

// Rows sharing a first value start from the number the run reached for it,
// so a run's lookups grow with its rows, not with their square; the file
// system is still asked about the name picked.
TEST(DocumentName, RemembersTheNextNumberOfEachNameForTheRun) {
    test::MemoryFileSystem fileSystem;
    DocumentNames names;
    const auto pickAndTake = [&](const std::string& firstValue) {
        const std::filesystem::path path = names.pick(fileSystem, "out", firstValue, "Offer.docx");
        fileSystem.files[path.generic_string()] = "";
        return path.filename().string();
    };
    EXPECT_EQ(pickAndTake("Jane"), "Jane - Offer.docx");
    EXPECT_EQ(pickAndTake("Bob"), "Bob - Offer.docx");
    EXPECT_EQ(pickAndTake("Jane"), "Jane - Offer (2).docx");
    fileSystem.files["out/Jane - Offer (3).docx"] = "someone else's";  // appeared meanwhile
    EXPECT_EQ(pickAndTake("Jane"), "Jane - Offer (4).docx");
    EXPECT_EQ(pickAndTake("Bob"), "Bob - Offer (2).docx");

    fileSystem.lookups = 0;
    for (int row = 0; row < 2000; ++row) pickAndTake("Same");
    EXPECT_EQ(fileSystem.lookups, 2000u);
    EXPECT_EQ(pickAndTake("Same"), "Same - Offer (2001).docx");
}

// Rows that end the run: nothing of the row is saved, the message names the
// workbook row and column.
TEST_F(Filler, RefusesRowsItCannotWriteAndSavesNothingForThem) {
    struct Case {
        const char* what;
        std::vector<CellValue> values;
        std::vector<std::string> expectedInMessage;
    };
    const Case cases[] = {
        {"a number", {42.0, "x"}, {"row 2", "column 'File'", "must hold text", "a number"}},
        {"an integer", {std::int64_t{4}, "x"}, {"row 2", "a number"}},
        {"a truth value", {true, "x"}, {"row 2", "a truth value"}},
        {"a date", {ooxml::DateTime{2020, 1, 2}, "x"}, {"row 2", "a date"}},
        {"an empty first cell", {ooxml::Missing{}, "x"}, {"row 2", "an empty cell"}},
        {"a slash", {"a/b", "x"}, {"row 2", "column 'File'", "a slash"}},
        {"a backslash", {"..\\b", "x"}, {"row 2", "a backslash"}},
        // A NUL would cut the name short; the other control characters too
        // are refused on every system, each named by its code.
        {"a NUL", {std::string("Ja\0ne", 5), "x"}, {"row 2", "column 'File'", "control character U+0000"}},
        {"a tab", {"Jane\tDoe", "x"}, {"row 2", "control character U+0009"}},
        {"a line feed", {"Jane\n", "x"}, {"row 2", "control character U+000A"}},
        {"a DEL", {"Jane\x7F", "x"}, {"row 2", "control character U+007F"}},
        {"a value XML cannot hold", {"Jane", std::string("bell\x07")}, {"row 2", "column 'Name'", "U+0007"}},
        {"malformed UTF-8", {"Jane", std::string("\xC3(")}, {"row 2", "column 'Name'", "invalid UTF-8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            fill(paragraph({"File Name"}), {"File", "Name"}, c.values);
            ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
            for (const std::string& part : c.expectedInMessage)
                EXPECT_NE(std::string(failure.what()).find(part), std::string::npos) << failure.what();
        }
        EXPECT_TRUE(savedNames().empty());
    }
}

// On the real file system, whose limit it is: the save's temporary has a
// short name of its own, so every name the file system takes can be saved; a
// longer one is refused naming the row, the column, the name's length and
// the limit.
TEST(FillerOnDisk, SavesNamesUpToTheLimitAndRefusesLongerOnesSayingSo) {
    test::Stage stage;
    std::filesystem::create_directories(stage.path(resultFolder));
    DocumentNames names;
    std::vector<bool> replaced;
    const auto fill = [&](const std::string& firstValue) {
        WordDocument document = WordDocument::fromBytes(test::zipParts(test::templateParts(test::paragraph({"x"}))),
                                                        "Offer.docx", fillPatterns({"File"}));
        RunPicture picture;
        generateWordDocument(stage.platform, document, {"File"}, RowRecord{0, 2, std::vector<CellValue>{CellValue(firstValue)}},
                             resultFolder, "Offer.docx", picture, names, replaced);
    };
    const std::string extension = " - Offer.docx";
    const std::string longest(system::nameLengthLimit - extension.size(), 'a');
    fill(longest);
    EXPECT_EQ(stage.list(resultFolder), std::vector<std::string>{longest + extension});

    const std::string tooLong(system::nameLengthLimit + 1 - extension.size(), 'b');
    const std::string message = test::failureOf([&] { fill(tooLong); });
    const std::string unit = system::nameLengthUnit;
    for (const std::string& part : std::vector<std::string>{"row 2, column 'File'", "refused the document name 'bbb",
                                    "it is 256 " + unit + " long", "at most 255 " + unit})
        EXPECT_NE(message.find(part), std::string::npos) << message;
    EXPECT_EQ(stage.list(resultFolder), std::vector<std::string>{longest + extension});
}

TEST_F(Filler, AllowsAValueXmlCannotHoldWhereItsTagIsNotUsed) {
    fill(paragraph({"File"}), {"File", "Unused"}, {"Jane", std::string("\x01")});
    EXPECT_EQ(savedNames(), std::vector<std::string>{"Jane - Offer.docx"});
}

#ifdef _WIN32
TEST_F(Filler, RefusesNamesWindowsCannotHold) {
    for (const char* name : {"a:b", "a<b", "a>b", "a\"b", "a|b", "a?b", "a*b"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(fill(paragraph({"x"}), {"File"}, {std::string(name)}), Failure);
    }
    EXPECT_TRUE(savedNames().empty());
}
#endif

// The document names patterns by their place in the list it was opened for,
// so one opened for other tags is refused rather than filled wrongly.
TEST_F(Filler, RefusesADocumentOpenedForOtherTags) {
    const std::string bytes = test::zipParts(templateParts(paragraph({"File Name"})));
    const RowRecord row{0, 2, std::vector<CellValue>{std::string("Jane"), std::string("Ann")}};
    for (const std::vector<std::string>& opened : {std::vector<std::string>{}, fillPatterns({"File"}),
                                                   fillPatterns({"Name", "File"})}) {
        WordDocument document = WordDocument::fromBytes(bytes, "Offer.docx", opened);
        RunPicture picture;
        EXPECT_THROW(generateWordDocument(stage.platform, document, {"File", "Name"}, row, resultFolder, "Offer.docx",
                                          picture, names, replaced),
                     Failure);
    }
    EXPECT_TRUE(savedNames().empty());
}

TEST_F(Filler, EndsTheRowWhenThePictureCannotBeHad) {
    stage.dialog.answers.push_back(std::nullopt);
    try {
        fill(paragraph({"{{image}}"}), {"File"}, {"Jane"});
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("cancelled"), std::string::npos) << failure.what();
    }

    stage.fileSystem.addFile("notes.txt", "not a picture");
    stage.dialog.answers.push_back("notes.txt");
    const std::string notPicture = test::failureOf([&] { fill(paragraph({"{{image}}"}), {"File"}, {"Jane"}); });
    EXPECT_NE(notPicture.find("'notes.txt'"), std::string::npos) << notPicture;

    stage.dialog.answers.push_back("missing.png");
    EXPECT_EQ(test::failureOf([&] { fill(paragraph({"{{image}}"}), {"File"}, {"Jane"}); }),
              "cannot open the picture 'missing.png' (No such file or directory); check that the file exists and is "
              "readable");
    EXPECT_TRUE(savedNames().empty());
}

// A picture file is told from its first bytes and its size before it is
// read whole: a huge file that is no picture, or a picture larger than the
// limit (a stand-in for 256 MiB here), is refused without reading the rest.
TEST_F(Filler, RefusesAPictureByItsFirstBytesAndItsSizeBeforeReadingIt) {
    constexpr std::uint64_t largest = 1024;
    const std::string gifHeader = test::tinyGif().substr(0, 13);
    struct Case {
        const char* what;
        std::string bytes;
        std::string message; // empty: the picture is placed
    };
    const Case cases[] = {
        {"zeros", std::string(4096, '\0'),
         "picture 'picture.gif' is not in a picture format that can be placed; the formats accepted are PNG, JPEG, "
         "GIF, BMP or TIFF: save it in one of them or choose another picture"},
        {"a GIF header and more than the limit", gifHeader + std::string(4096, 'x'),
         "the picture 'picture.gif' is 4109 bytes, more than the 1024 bytes a picture placed in a document may have; "
         "save it with fewer pixels or in a compressed format (PNG or JPEG), or choose another picture"},
        {"a WebP file", std::string("RIFF\x10\0\0\0WEBP", 12) + std::string(4096, 'x'),
         "picture 'picture.gif' is a WebP picture, which cannot be placed; the formats accepted are PNG, JPEG, GIF, "
         "BMP or TIFF: save it in one of them or choose another picture"},
        {"a GIF of the largest size", test::tinyGif() + std::string(largest - test::tinyGif().size(), 'x'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startAgain();
        stage.fileSystem.calls.clear();
        stage.fileSystem.addFile("picture.gif", c.bytes);
        RunPicture picture("picture.gif", largest);
        const auto fillRow = [&] { fillWith(picture, paragraph({"File {{image}}"}), {"File"}, {"Jane"}); };
        if (c.message.empty()) fillRow();
        else EXPECT_EQ(test::failureOf(fillRow), c.message);
        EXPECT_EQ(calls(test::MemoryFileSystem::Operation::readFile), c.message.empty() ? 1u : 0u);
        EXPECT_EQ(savedNames().size(), c.message.empty() ? 1u : 0u);
    }
}

// A row whose values would make the document's text pass the limit (a
// stand-in for 256 MiB here) stops at the value that would take it past,
// before the text grows, with that cell named; nothing is saved for it.
TEST_F(Filler, StopsARowWhoseDocumentWouldGrowPastTheLimit) {
    const auto times = [](const std::string& text, std::size_t count) {
        std::string all;
        for (std::size_t i = 0; i < count; ++i) all += text;
        return all;
    };
    const std::string advice =
        ": writing the value would make the document's text larger than 16384 bytes, the most a part of a Word "
        "document may hold, so the row's document is not written. Shorten the value or use its tag in fewer places; "
        "if it holds the tags of later columns, remove them: they are replaced in it too, and each copy multiplies "
        "the text.";
    struct Case {
        const char* what;
        std::string body;
        std::vector<std::string> tags;
        std::vector<CellValue> values;
        std::string message; // empty: the document is saved
    };
    const Case cases[] = {
        // 30 B tags, each giving 30 C tags: 27,000 characters of C's value.
        {"values holding later tags", paragraph({"A"}), {"A", "B", "C"},
         {CellValue(times("B ", 30)), CellValue(times("C ", 30)), CellValue(times("x", 30))},
         "workbook 'InformationForPaperloom.xlsx', row 2, column 'C'" + advice},
        {"a long value in many places", paragraph({times("A ", 200)}), {"A"}, {CellValue(times("x", 100))},
         "workbook 'InformationForPaperloom.xlsx', row 2, column 'A'" + advice},
        {"pictures in many places", times(paragraph({"{{image}}"}), 30), {"A"}, {CellValue("Jane")},
         "workbook 'InformationForPaperloom.xlsx', row 2: the pictures placed for {{image}} would make the "
         "document's text larger than 16384 bytes, the most a part of a Word document may hold, so the row's "
         "document is not written. Use {{image}} in fewer places."},
        {"values holding later tags within the limit", paragraph({"A"}), {"A", "B", "C"},
         {CellValue(times("B ", 5)), CellValue(times("C ", 5)), CellValue("x")}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startAgain();
        stage.fileSystem.addFile("picture.png", test::tinyPng(2, 1));
        WordDocument document = WordDocument::fromBytes(test::zipParts(templateParts(c.body)), "Offer.docx",
                                                        fillPatterns(c.tags));
        document.setLargestMainPart(16384);
        RunPicture picture("picture.png");
        const auto fillRow = [&] {
            generateWordDocument(stage.platform, document, c.tags, RowRecord{0, 2, c.values}, resultFolder,
                                 "Offer.docx", picture, names, replaced);
        };
        if (c.message.empty()) fillRow();
        else EXPECT_EQ(test::failureOf(fillRow), c.message);
        EXPECT_EQ(savedNames().size(), c.message.empty() ? 1u : 0u);
    }
}

// Running out of memory while a row's document is filled or saved is a
// failure naming the row, not an unexpected error.
TEST_F(Filler, NamesTheRowWhenMemoryRunsOut) {
    stage.fileSystem.failAt(test::MemoryFileSystem::Operation::writeNewFile, "", "");
    stage.fileSystem.faults.back().outOfMemory = true;
    EXPECT_EQ(test::failureOf([&] { fill(paragraph({"Name"}), {"Name"}, {CellValue("Jane")}); }),
              "workbook 'InformationForPaperloom.xlsx', row 2: there was not enough memory to fill and save the "
              "row's document, which was not written; close other programs and run again, or shorten the row's "
              "values");
    EXPECT_TRUE(savedNames().empty());
}

} // namespace
} // namespace paperloom
