// What a completed run says at its end: how many documents it wrote and
// where, and a note for each tag that no document had replaced, naming where
// the template holds its text, one template per place.

#include "app/BatchRun.h"
#include "generation/InformationWorkbook.h"
#include "tests/support/GenerationFixtures.h"

#include <gtest/gtest.h>

namespace paperloom {
namespace {

using test::empty;
using test::paragraph;
using test::text;

const std::string folder = test::fixedFolderFor("Offer.docx");
const std::string wordType = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
const std::string vmlNs = "urn:schemas-microsoft-com:vml";

// A part of its own that holds text (a header, the footnotes, ...): its
// name, content type and XML.
struct TextPart {
    std::string name;
    std::string type;
    std::string xml;
};

// A part whose root element, in the Word namespace, holds content.
TextPart textPart(const std::string& name, const std::string& kind, const std::string& root, const std::string& content) {
    return {name, wordType + kind + "+xml",
            test::xmlDeclaration + "<w:" + root + " xmlns:w=\"" + test::wordNs + "\">" + content + "</w:" + root + ">"};
}

// A template whose body holds bodyXml, with the extra parts, each named by
// its content type and related to the main part.
std::string templateBytes(const std::string& bodyXml, const std::vector<TextPart>& extra = {}) {
    std::string overrides;
    std::string relationships;
    std::vector<test::Part> parts{{"word/_rels/document.xml.rels", ""}};
    for (std::size_t i = 0; i < extra.size(); ++i) {
        const TextPart& part = extra[i];
        overrides += "<Override PartName=\"/" + part.name + "\" ContentType=\"" + part.type + "\"/>";
        const std::string kind = part.type.substr(wordType.size(), part.type.size() - wordType.size() - 4);
        relationships += "<Relationship Id=\"rIdText" + std::to_string(i) + "\" Type=\"" + test::relationshipsNs + "/" +
                         kind + "\" Target=\"" + part.name.substr(5) + "\"/>";
        parts.push_back({part.name, part.xml});
    }
    parts.front().content = test::relationshipsXml(relationships);
    return test::zipParts(test::docxParts(test::documentXml(bodyXml + "<w:sectPr/>", test::wordNs, test::relationshipsPrefix),
                                          test::contentTypesXml(test::documentType, overrides), parts));
}

class ClosingLines : public ::testing::Test {
protected:
    test::MemoryStage stage;

    void SetUp() override {
        stage.fileSystem.addDirectory("Result");
        stage.fileSystem.addFile("picture.png", test::tinyPng(2, 1));
    }
    void reset() {
        stage.fileSystem = test::MemoryFileSystem();
        stage.dialog = test::ScriptedFileDialog();
        SetUp();
    }

    // Runs on a template and a workbook; returns the closing lines.
    std::vector<std::string> run(const std::string& templateBytes, const std::vector<std::vector<test::Cell>>& rows) {
        stage.fileSystem.addFile("Offer.docx", templateBytes);
        stage.fileSystem.addFile(informationWorkbookName, test::zipParts(test::xlsxParts(rows)));
        stage.dialog.answers.push_back("Offer.docx");
        return paperloom::main(stage.platform);
    }
};

TEST_F(ClosingLines, SayHowManyDocumentsTheRunWroteAndWhere) {
    const std::string bytes = templateBytes(paragraph({"Dear Name,"}));
    const std::string quoted = "\"" + folder + "\"";
    const struct {
        const char* name;
        std::vector<std::vector<test::Cell>> rows;
        std::string line;
    } cases[] = {
        {"many", {{text("Name")}, {text("Jane")}, {text("Bob")}}, "Wrote 2 documents to " + quoted + "."},
        {"one", {{text("Name")}, {text("Jane")}}, "Wrote 1 document to " + quoted + "."},
        {"header only",
         {{text("Name")}},
         "Wrote no documents: the first sheet 'Sheet1' has a header row and no data rows, so the folder " + quoted +
             " stays empty."},
        {"empty sheet",
         {},
         "Wrote no documents: the first sheet 'Sheet1' is empty (Paperloom reads only the first sheet), so the folder " +
             quoted + " stays empty."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // No row means no note either, though no tag was replaced.
        EXPECT_EQ(run(bytes, c.rows), std::vector<std::string>{c.line});
        EXPECT_EQ(stage.list(folder).size(), c.rows.empty() ? 0 : c.rows.size() - 1);
    }
}

TEST_F(ClosingLines, NameWhereTheTemplateHoldsATagNoDocumentHadReplaced) {
    const std::string city = R"(<w:r><w:t>City</w:t></w:r>)";
    const std::string names = paragraph({"File"});
    const std::string prefix = "The tag of column 'City' was replaced in no document: ";
    const struct {
        const char* name;
        std::string body;
        std::vector<TextPart> parts;
        std::string note; // empty: none
        std::vector<test::Cell> headers = {text("File"), text("City")};
        std::vector<test::Cell> row = {}; // empty: "Jane", then "Paris" under each later header
    } cases[] = {
        {"table", names + "<w:tbl><w:tr><w:tc><w:p>" + city + "</w:p></w:tc></w:tr></w:tbl>", {},
         prefix + "it stands in a table."},
        {"header", names, {textPart("word/header1.xml", "header", "hdr", "<w:p>" + city + "</w:p>")},
         prefix + "it stands in a header or footer."},
        {"footer", names, {textPart("word/footer1.xml", "footer", "ftr", "<w:p>" + city + "</w:p>")},
         prefix + "it stands in a header or footer."},
        {"text box",
         names + "<w:p><w:r><w:pict><v:shape xmlns:v=\"" + vmlNs + "\"><v:textbox><w:txbxContent><w:p>" + city +
             "</w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>",
         {}, prefix + "it stands in a text box."},
        {"footnote", names,
         {textPart("word/footnotes.xml", "footnotes", "footnotes", "<w:footnote w:id=\"1\"><w:p>" + city + "</w:p></w:footnote>")},
         prefix + "it stands in a footnote or endnote."},
        {"comment", names,
         {textPart("word/comments.xml", "comments", "comments", "<w:comment w:id=\"0\" w:author=\"A\"><w:p>" + city +
                                                                    "</w:p></w:comment>")},
         prefix + "it stands in a comment."},
        {"hyperlink", names + "<w:p><w:hyperlink w:anchor=\"top\">" + city + "</w:hyperlink></w:p>", {},
         prefix + "it stands in a hyperlink."},
        {"tracked change", names + "<w:p><w:ins w:id=\"1\" w:author=\"A\">" + city + "</w:ins></w:p>", {},
         prefix + "it stands in a tracked change."},
        {"content control", names + "<w:sdt><w:sdtContent><w:p>" + city + "</w:p></w:sdtContent></w:sdt>", {},
         prefix + "it stands in a content control."},
        {"split runs", names + "<w:p><w:r><w:t>Ci</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>ty</w:t></w:r></w:p>", {},
         prefix + "it is split over runs of different formatting in one paragraph."},
        {"other case", names + paragraph({"Dear CITY"}), {},
         prefix + "it stands in the template only in another letter case, as 'CITY'."},
        {"absent", names, {}, prefix + "it does not stand in the template."},
        {"two places", names + "<w:tbl><w:tr><w:tc><w:p>" + city + "</w:p></w:tc></w:tr></w:tbl>",
         {textPart("word/header1.xml", "header", "hdr", "<w:p>" + city + "</w:p>")},
         prefix + "it stands in a table and in a header or footer."},
        {"taken by an earlier tag", names + paragraph({"Dear FirstName"}), {},
         "The tag of column 'FirstName' was replaced in no document: where it stands, the tag of the column 'Name' to its "
         "left is replaced first within its text.",
         {text("File"), text("Name"), text("FirstName")}},
        {"same header twice", names + paragraph({"City"}), {},
         prefix + "a column to its left has the same header and is filled first.",
         {text("File"), text("City"), text("City")}},
        {"blank header", names + paragraph({"Zip"}), {},
         "Column 2 of the table has a blank header, so no tag stands for it and its values are in no document.",
         {text("File"), empty(), text("Zip")}},
        // Where it is also replaced, the rest is no matter; an empty cell removes it.
        {"replaced and in a table", names + paragraph({"City"}) + "<w:tbl><w:tr><w:tc><w:p>" + city +
                                        "</w:p></w:tc></w:tr></w:tbl>", {}, ""},
        {"removed", names + paragraph({"City"}), {}, "", {text("File"), text("City")}, {text("Jane"), empty()}},
        // The marker only where it stands out of reach; no marker wants no picture.
        {"marker in a table", names + "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>{{image}}</w:t></w:r></w:p></w:tc></w:tr></w:tbl>",
         {}, "The marker {{image}} placed a picture in no document: it stands in a table.", {text("File")}},
        {"marker in a header", names, {textPart("word/header1.xml", "header", "hdr", paragraph({"{{image}}"}))},
         "The marker {{image}} placed a picture in no document: it stands in a header or footer.", {text("File")}},
        {"marker split", names + paragraph({"{{ima", "ge}}"}), {},
         "The marker {{image}} placed a picture in no document: it is split over runs of different formatting in one "
         "paragraph.",
         {text("File")}},
        {"no marker", names, {}, "", {text("File")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        std::vector<test::Cell> values = c.row;
        if (values.empty()) {
            values.push_back(text("Jane"));
            for (std::size_t column = 1; column < c.headers.size(); ++column) values.push_back(text("Paris"));
        }
        std::vector<std::string> expected{"Wrote 1 document to \"" + folder + "\"."};
        if (!c.note.empty()) expected.push_back(c.note);
        EXPECT_EQ(run(templateBytes(c.body, c.parts), {c.headers, values}), expected);
        // The document is written as ever.
        EXPECT_EQ(stage.list(folder), std::vector<std::string>{"Jane - Offer.docx"});
    }
}

// A part that cannot be read is no reason to end a run that never reads it;
// a note that found nothing says where it could not look.
TEST_F(ClosingLines, SayWhichPartCouldNotBeLookedIn) {
    const std::vector<std::string> lines =
        run(templateBytes(paragraph({"File"}), {{"word/header1.xml", wordType + "header+xml", "<w:hdr><w:p>City"}}),
            {{text("File"), text("City")}, {text("Jane"), text("Paris")}});
    ASSERT_EQ(lines.size(), 2u);
    const std::string start = "The tag of column 'City' was replaced in no document: it does not stand in the template "
                              "(where Paperloom could look; it could not read 'Offer.docx': word/header1.xml";
    EXPECT_EQ(lines[1].rfind(start, 0), 0u) << lines[1];
    EXPECT_EQ(stage.list(folder), std::vector<std::string>{"Jane - Offer.docx"});
}

// Notes count every document of the run: a tag one row's value removes is
// filled, and so is one another row's value brings in.
TEST_F(ClosingLines, CountATagFilledInAnyDocument) {
    EXPECT_EQ(run(templateBytes(paragraph({"File Name"})),
                  {{text("File"), text("Name"), text("City")}, {text("A"), empty(), text("x")},
                   {text("B"), text("City"), text("y")}}),
              std::vector<std::string>{"Wrote 2 documents to \"" + folder + "\"."});
}

} // namespace
} // namespace paperloom
