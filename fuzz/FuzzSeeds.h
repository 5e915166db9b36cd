#pragma once

// The fixed packages of the fuzz harnesses (which swap one part for the
// fuzzed bytes) and the seed XML that reaches every kind of content the
// readers read; shared by the harnesses, the seed corpus generator and the
// hostile-input table. The packages come from the tests' package builder.

#include "tests/support/WordPackage.h"
#include "tests/support/WorkbookPackage.h"

#include <string>
#include <vector>

namespace paperloom::fixtures {

// A main part whose body holds the given paragraphs' inner XML, one each,
// then an A4 section.
inline std::string documentXml(const std::vector<std::string>& paragraphs) {
    std::string body;
    for (const std::string& paragraph : paragraphs) body += "<w:p>" + paragraph + "</w:p>";
    return test::documentXml(body + R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr>)", test::wordNs,
                             test::relationshipsPrefix);
}

// Main parts that reach every kind of content the document component reads.
inline std::vector<std::string> documentSeeds() {
    return {
        documentXml({"<w:r><w:t>Dear Name,</w:t></w:r>"}),
        documentXml({R"(<w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve"> Name </w:t><w:tab/><w:t>Amount</w:t></w:r>)",
                     R"(<w:r><w:t>Signed: {{image}} (manager)</w:t></w:r><w:r><w:t>{{image}}</w:t></w:r>)"}),
        documentXml({R"(<w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:t>Na</w:t></w:r><w:r><w:t>me</w:t></w:r>)",
                     R"(<w:r><w:t>before</w:t><w:br w:type="page"/><w:t>Name after</w:t><w:cr/><w:lastRenderedPageBreak/></w:r>)",
                     R"(<w:hyperlink r:id="rId9"><w:r><w:t>Name</w:t></w:r></w:hyperlink><w:r><w:fldChar w:fldCharType="begin"/></w:r>)"}),
        documentXml({R"(<w:r><w:sym w:font="Wingdings" w:char="F04A"/><w:t>&amp;&lt;Name&gt;&quot;'</w:t></w:r>)",
                     R"(<w:r><w:t>Grüße Name – 日本</w:t></w:r>)"}) +
            "<!-- trailing comment -->",
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        R"(<w:document xmlns:w="http://purl.oclc.org/ooxml/wordprocessingml/main"><w:body>)"
        R"(<w:p><w:r><w:t>Strict Name {{image}}</w:t></w:r></w:p>)"
        R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Name in a table</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)"
        R"(</w:body></w:document>)",
    };
}

// The document harness's package around documentPart, with an empty
// relationships part for the main part.
inline std::vector<test::Part> wordPackage(std::string documentPart) {
    return test::docxParts(documentPart, test::contentTypesXml(), {{"word/_rels/document.xml.rels", test::relationshipsXml()}});
}

// Shared strings 0..2.
inline std::string sharedStringsXml() {
    return test::sharedStringsXml({"<t>Name</t>",
                                   R"(<r><t>Jane</t></r><r><t xml:space="preserve"> Doe</t></r><rPh><t>x</t></rPh>)",
                                   "<t>a_x000D_b</t>"});
}

// Style 0 general, 1 a built-in date, 2 a custom date-time, 3 an elapsed time.
inline std::string stylesXml() {
    return test::stylesXml(
        R"(<numFmts count="2"><numFmt numFmtId="164" formatCode="dd/mm/yyyy\ hh:mm"/><numFmt numFmtId="165" formatCode="[h]:mm:ss"/></numFmts>)"
        R"(<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs>)");
}

// Worksheets that reach every cell kind the reader types.
inline std::vector<std::string> sheetSeeds() {
    using test::sheetXml;
    return {
        sheetXml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t> Amount </t></is></c></row>)"
                 R"(<row r="2"><c r="A2" t="s"><v>1</v></c><c r="B2"><v>42</v></c></row>)"),
        sheetXml(R"(<row><c t="inlineStr"><is><t>Name</t></is></c><c t="inlineStr"><is><t>When</t></is></c><c t="inlineStr"><is><t>Took</t></is></c></row>)"
                 R"(<row><c t="str"><f>A1</f><v>Joe</v></c><c s="2"><v>45000.9999999999</v></c><c s="3"><v>1.25</v></c></row>)"
                 R"(<row><c t="s"><v>2</v></c><c s="1"><v>60</v></c><c t="b"><v>1</v></c></row>)"),
        sheetXml(R"(<row r="3"><c r="C3" t="inlineStr"><is><t>Name</t></is></c><c r="D3" t="d"><v>2021-03-05T14:07:09</v></c></row>)"
                 R"(<row r="5"><c r="C5" t="inlineStr"><is><t>x</t></is></c><c r="D5" t="e"><v>#N/A</v></c><c r="E5"><v>1e20</v></c></row>)"),
    };
}

// The workbook harness's package around sheetPart (its last part), with the
// shared strings and styles above.
inline std::vector<test::Part> workbookPackage(std::string sheetPart) {
    return test::xlsxParts(sheetPart, sharedStringsXml(), stylesXml());
}

} // namespace paperloom::fixtures
