// Real readers of the output: documents filled by whole batch runs, with every
// kind of write the filler makes, are opened by LibreOffice (text, page count
// and pictures read back) and, for the Transitional ones, by python-docx.
// Last, one end-to-end run of the built program under valgrind. Each test is
// skipped when its outside program is not installed.

#include "app/BatchRun.h"
#include "generation/InformationWorkbook.h"
#include "tests/support/GenerationFixtures.h"
#include "tests/support/OutsidePrograms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace paperloom {
namespace {

using test::onPath;
using test::shellQuoted;

// ---- the documents -------------------------------------------------------

const char* const strictNamespaces =
    R"(xmlns:w="http://purl.oclc.org/ooxml/wordprocessingml/main" )"
    R"(xmlns:r="http://purl.oclc.org/ooxml/officeDocument/relationships" w:conformance="strict")";

// The template body: each paragraph exercises one kind of write.
const std::string templateBody =
    R"(<w:p><w:r><w:t xml:space="preserve">Dear Name,</w:t></w:r></w:p>)"
    R"(<w:p><w:r><w:t>Tab:</w:t><w:tab/><w:t>Tabbed</w:t></w:r></w:p>)"
    R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Lines</w:t></w:r></w:p>)"
    R"(<w:p><w:r><w:t>[Spaces]</w:t></w:r></w:p>)"
    R"(<w:p><w:r><w:t>Before</w:t><w:br w:type="page"/><w:t>Page</w:t></w:r></w:p>)"
    R"(<w:p><w:r><w:t xml:space="preserve">Pictures: {{image}}</w:t></w:r><w:r><w:t>{{image}}</w:t></w:r></w:p>)";

// Starts from the Transitional package and exchanges two parts: the package relationships, which
// need the Strict relationship type for the main document, and the main part itself.
std::vector<test::Part> strictTemplate() {
    const std::vector<test::Part> parts = test::withPart(
        test::templateParts(templateBody), "_rels/.rels",
        test::packageRelationshipsXml("word/document.xml",
                                      "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument"));
    // The body uses no prefix but w, so the same text serves both kinds of document; the namespace
    // bound to that prefix on the root element makes it Strict.
    return test::withPart(parts, "word/document.xml",
                          R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document )" +
                              std::string(strictNamespaces) + "><w:body>" + templateBody +
                              "<w:sectPr/></w:body></w:document>");
}

// The plain value, to be kept in step with its XML-escaped twin in workbookRows. The literal is
// split before the e because a hex escape would otherwise take that letter as a further digit.
const std::string nameValue = "Jane & <Doe> \"Q\" 'x' Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC";

// The workbook: text is written into the shared strings as XML.
std::vector<std::vector<test::Cell>> workbookRows() {
    using test::text;
    // Apart from File, whose value names the document, each heading is a word that templateBody
    // contains. The values bring a tab, a line feed and outer spaces, which have to survive as
    // such in the filled text.
    return {{text("File"), text("Name"), text("Tabbed"), text("Lines"), text("Spaces"), text("Page")},
            {text("Letter"), text("Jane &amp; &lt;Doe&gt; &quot;Q&quot; &apos;x&apos; Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC"),
             text("a\tb"), text("first\nsecond"), text("  padded  "), text("Second page")}};
}

// The paragraphs' texts as the filled document holds them.
const std::vector<std::string> filledParagraphs = {
    "Dear " + nameValue + ",", "Tab:\ta\tb", "first\nsecond", "[  padded  ]", "Before\nSecond page", "Pictures: "};

// One document to make: the flag picks the Strict or the Transitional template.
struct Filled {
    // Its stem is also the name of the converted .txt, .pdf and .odt files.
    std::string name;  // file name in the output folder
    bool strict = false;
};

// Runs one batch on the template with the picture and copies the one document
// it writes to output/name.
void fillOne(const Filled& filled, const std::string& picture, const std::filesystem::path& output) {
    // A stage of its own for each document, because the fixed clock would give a second run in the
    // same stage the same result folder.
    test::Stage stage;
    std::filesystem::create_directory(stage.path("Result"));
    test::writePackage(stage.path("Offer.docx"), filled.strict ? strictTemplate() : test::templateParts(templateBody));
    test::writePackage(stage.path(informationWorkbookName), test::xlsxParts(workbookRows()));
    // The file has no extension, so its name tells the run nothing about the picture format.
    test::writeFile(stage.path("picture"), picture);
    stage.dialog.answers.push_back(stage.path("Offer.docx"));
    // The second question is the one for the picture. One answer serves both {{image}} places in
    // the template.
    stage.dialog.answers.push_back(stage.path("picture"));
    paperloom::main(stage.platform);
    // The name is the File value, a separator and the template's name. The copy fails if
    // output/name already exists, so names must differ.
    std::filesystem::copy_file(stage.path(test::fixedFolderFor("Offer.docx")) / "Letter - Offer.docx",
                               output / filled.name);
}

// Fills the documents once for the whole suite. The tests read them from out() and put their
// converted files and logs beside them, so one test does not depend on another having run.
class RealReaders : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Has to come first, since out() reaches through this pointer. TearDownTestSuite deletes
        // it.
        folder_ = new test::TempDirectory;
        std::filesystem::create_directory(out());
        // Five picture formats in the Transitional template, then one picture in the Strict one.
        // An entry without the flag is Transitional.
        const std::pair<Filled, std::string> documents[] = {
            {{"png.docx"}, test::tinyPng(1, 1)},   {{"jpeg.docx"}, test::tinyJpeg()}, {{"gif.docx"}, test::tinyGif()},
            {{"bmp.docx"}, test::tinyBmp()},       {{"tiff.docx"}, test::tinyTiff()},
            {{"strict.docx", true}, test::tinyPng(1, 1)},
        };
        for (const auto& [filled, picture] : documents) {
            fillOne(filled, picture, out());
            names_.push_back(filled.name);
        }
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
        // The list is static, so without this a repeated run of the suite in one process would add
        // the names a second time.
        names_.clear();
    }
    static std::filesystem::path out() { return folder_->path() / "out"; }

    static test::TempDirectory* folder_;
    static std::vector<std::string> names_;
};

test::TempDirectory* RealReaders::folder_ = nullptr;
std::vector<std::string> RealReaders::names_;

// Counts matches that do not overlap; the default-made iterator marks the end of the sequence.
std::size_t count(const std::string& haystack, const std::regex& pattern) {
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(haystack.begin(), haystack.end(), pattern), std::sregex_iterator()));
}

TEST_F(RealReaders, LibreOfficeReadsTheTextThePageBreakAndBothPictures) {
    if (!onPath("soffice")) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    // A profile of its own keeps the conversion apart from the user's settings and from a
    // LibreOffice that is already open.
    const std::string profile = "file://" + (folder_->path() / "profile").string();
    std::string files;
    for (const std::string& name : names_) files += " " + shellQuoted(name);
    // Each format answers a different question: the text for the paragraphs, the PDF for the pages
    // and the decoded picture, and the ODT for the number of pictures.
    for (const char* format : {"txt:Text (encoded):UTF8", "pdf", "odt"}) {
        const std::string command = "cd " + shellQuoted(out().string()) + " && timeout 300 soffice " +
                                    shellQuoted("-env:UserInstallation=" + profile) +
                                    " --headless --convert-to " + shellQuoted(format) + " --outdir converted" + files +
                                    " >soffice.log 2>&1";
        // An assertion, because the checks below have nothing to read when a conversion fails.
        ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << test::readFile(out() / "soffice.log");
    }
    for (const std::string& name : names_) {
        SCOPED_TRACE(name);
        // Cuts the five characters of .docx: png.docx becomes png.
        const std::string stem = name.substr(0, name.size() - 5);
        const auto converted = out() / "converted";
        std::string textRead = test::readFile(converted / (stem + ".txt"));
        // Drops a UTF-8 byte order mark, and the next line evens out the line ends, so the
        // comparison covers the text alone.
        if (textRead.rfind("\xEF\xBB\xBF", 0) == 0) textRead.erase(0, 3);
        textRead = std::regex_replace(textRead, std::regex("\r\n"), "\n");
        std::string expected;
        for (const std::string& paragraph : filledParagraphs) expected += paragraph + "\n";
        EXPECT_EQ(textRead, expected);

        const std::string pdf = test::readFile(converted / (stem + ".pdf"));
        // The last character class keeps out /Type /Pages, the node of the page tree, which would
        // otherwise be counted as a page.
        EXPECT_EQ(count(pdf, std::regex(R"(/Type\s*/Page[^s])")), 2u) << "the page break makes two pages";
        // At least one and not two, since a PDF can store a picture once and draw it twice. The
        // exact count is taken from the ODT below.
        EXPECT_GE(count(pdf, std::regex(R"(/Subtype\s*/Image)")), 1u) << "the picture was decoded";

        const std::string content = test::readEntry(converted / (stem + ".odt"), "content.xml");
        EXPECT_EQ(count(content, std::regex("<draw:image ")), 2u) << "two pictures in one paragraph";
    }
}

// Escapes what the expected texts contain: quotes, backslashes, line feeds and tabs. UTF-8 bytes
// pass unchanged; a text with another control character would not give valid JSON.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

TEST_F(RealReaders, PythonDocxReadsTheParagraphsAndInlineShapesOfTheTransitionalOnes) {
    std::string python;
    // Looks for an interpreter that can import the module, not just for Python: the one first on
    // the path may lack a package that the system's own has.
    for (const char* candidate : {"python3", "/usr/bin/python3"})
        if (std::system((std::string(candidate) + " -c 'import docx' >/dev/null 2>&1").c_str()) == 0) {
            python = candidate;
            break;
        }
    if (python.empty()) GTEST_SKIP() << "python-docx is not installed";

    // python-docx reads a page break as a line feed, as it reads every w:br.
    std::string expectations = "{";
    for (const std::string& name : names_) {
        if (name == "strict.docx") continue;  // python-docx cannot open Strict files
        // The text starts as a single brace, so a length over 1 means an entry is already there
        // and needs a comma after it.
        if (expectations.size() > 1) expectations += ",";
        expectations += jsonString(name) + ": {\"inline_shapes\": 2, \"paragraphs\": [";
        for (std::size_t i = 0; i < filledParagraphs.size(); ++i)
            expectations += (i ? ", " : "") + jsonString(filledParagraphs[i]);
        expectations += "]}";
    }
    test::writeFile(folder_->path() / "expected.json", expectations + "}");
    // The script's folder is joined as a string literal, so the macro has to expand to one. The
    // script gets the expectations first and the folder of documents second, and its output is
    // kept to be shown on failure.
    const std::string command = python + " " + shellQuoted(PAPERLOOM_READERS_DIR "/check_docx.py") + " " +
                                shellQuoted((folder_->path() / "expected.json").string()) + " " +
                                shellQuoted(out().string()) + " >" +
                                shellQuoted((folder_->path() / "python.log").string()) + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << test::readFile(folder_->path() / "python.log");
}

TEST(Valgrind, OneEndToEndRunOfTheProgramIsClean) {
    if (!onPath("valgrind")) GTEST_SKIP() << "valgrind is not installed";
    test::TempDirectory directory;
    std::filesystem::create_directory(directory.path() / "Result");
    test::writePackage(directory.path() / "Offer.docx", test::templateParts(templateBody));
    test::writePackage(directory.path() / informationWorkbookName, test::xlsxParts(workbookRows()));
    test::writeFile(directory.path() / "picture.png", test::tinyPng(1, 1));
    // This run has no scripted dialog: with both display variables removed, the two file names
    // arrive on standard input, template first. Valgrind turns a memory error or a definite leak
    // into exit status 1; other kinds of leak do not fail the test.
    const std::string command = "cd " + shellQuoted(directory.path().string()) +
                                " && printf 'Offer.docx\\npicture.png\\n' | env -u DISPLAY -u WAYLAND_DISPLAY "
                                "valgrind -q --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite " +
                                shellQuoted(PAPERLOOM_BINARY) + " >out.txt 2>err.txt";
    EXPECT_EQ(std::system(command.c_str()), 0) << test::readFile(directory.path() / "err.txt");
    // The program uses the real clock here, so the result folder's name is not known and Result is
    // searched instead. Each comparison adds 0 or 1.
    std::size_t documents = 0;
    for (const auto& folder : std::filesystem::directory_iterator(directory.path() / "Result"))
        for (const auto& document : std::filesystem::directory_iterator(folder.path()))
            documents += document.path().filename() == "Letter - Offer.docx";
    EXPECT_EQ(documents, 1u);
}

} // namespace
} // namespace paperloom
