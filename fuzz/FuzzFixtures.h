/*
 * Assembles whole Office packages in memory as lists of part names and contents, with one part
 * left to the caller: the main document for wordPackage, the first worksheet for workbookPackage.
 * The remaining parts are fixed and refer to each other by name, id or index, so a change to one
 * usually needs a matching change in another. The seed functions supply contents for the open part
 * that fit those fixed parts. Caller text goes in as it stands, neither escaped nor checked, which
 * lets a harness pass arbitrary bytes.
 */
#pragma once

// Minimal valid .docx and .xlsx packages as readable parts, shared by the
// fuzz harnesses (which swap one part for the fuzzed bytes), the seed corpus
// generator and the hostile-input table.

#include "tests/support/PackageBuilder.h"

#include <string>
#include <string_view>
#include <vector>

namespace paperloom::fixtures {

inline constexpr std::string_view wordNamespace =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// The xml default gives only a generic type, so the main part needs its override to be known as a
// Word document. The override's name must match the part name in wordPackage, with a leading slash
// added.
inline std::string wordContentTypes() {
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
           R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
           R"(<Default Extension="xml" ContentType="application/xml"/>)"
           R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
           R"(</Types>)";
}

// Target is resolved from the package root, so "word/document.xml" names the part
// /word/document.xml. It lands inside a quoted attribute unescaped and must hold no quotes,
// ampersands or angle brackets.
inline std::string packageRelationships(std::string_view target) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                       R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target=")") +
           std::string(target) + R"("/></Relationships>)";
}

// With no relationships listed, an r:id in the document, such as rId9 in one of the document
// seeds, resolves to nothing.
inline std::string emptyRelationships() {
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>)";
}

// A main part whose body holds the given paragraphs' inner XML, one each.
inline std::string documentXml(const std::vector<std::string>& paragraphs) {
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body>)";
    // Each string must be well-formed inner XML using only the w and r prefixes declared above. An
    // empty list leaves a body with just the section properties.
    for (const std::string& paragraph : paragraphs) xml += "<w:p>" + paragraph + "</w:p>";
    // The body's own sectPr has to be its last child, so it follows the paragraphs.
    xml += R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr></w:body></w:document>)";
    return xml;
}

// Main parts that reach every kind of content the document component reads.
inline std::vector<std::string> documentSeeds() {
    // Between them the seeds put "{{image}}" both inside other text and alone in a run, split
    // "Name" into "Na" and "me" so that neither run holds the whole word, and place a comment
    // after the root element. The last one is written out in full because documentXml fixes the
    // namespace, and this one needs the Strict namespace and a table.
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

// The content types, the root relationship and the part list all spell word/document.xml; renaming
// it means changing all three.
inline std::vector<test::Part> wordPackage(std::string documentPart) {
    return {
        {"[Content_Types].xml", wordContentTypes()},
        {"_rels/.rels", packageRelationships("word/document.xml")},
        {"word/document.xml", std::move(documentPart)},
        {"word/_rels/document.xml.rels", emptyRelationships()},
    };
}

// Each override must name a part that workbookPackage adds; the relationship parts are covered by
// the rels default.
inline std::string workbookContentTypes() {
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
           R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
           R"(<Default Extension="xml" ContentType="application/xml"/>)"
           R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
           R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
           R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)"
           R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
           R"(</Types>)";
}

// The sheet is found through r:id, not by its name: rId1 leads through workbookRelationships to
// worksheets/sheet1.xml.
inline std::string workbookXml() {
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
}

// Targets are relative to the folder of xl/workbook.xml, so "styles.xml" means xl/styles.xml.
inline std::string workbookRelationships() {
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
           R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
           R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
           R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
           R"(</Relationships>)";
}

// Shared strings 0..2; style 0 general, 1 a built-in date, 2 a custom date-time,
// 3 an elapsed time.
inline std::string sharedStringsXml() {
    // Cells refer to these by position, so new strings belong at the end. String 1 joins two runs
    // into "Jane Doe", its space kept by xml:space, while the rPh phonetic hint is not part of the
    // text. String 2 carries the _x000D_ escape, which stands for a carriage return.
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3">)"
           R"(<si><t>Name</t></si><si><r><t>Jane</t></r><r><t xml:space="preserve"> Doe</t></r><rPh><t>x</t></rPh></si><si><t>a_x000D_b</t></si></sst>)";
}

inline std::string stylesXml() {
    // A cell's s attribute is a position in cellXfs, not a format id: s="2" picks the third xf,
    // whose id 164 leads to the date-time code. Format 14 is built in and needs no numFmt entry.
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
           R"(<numFmts count="2"><numFmt numFmtId="164" formatCode="dd/mm/yyyy\ hh:mm"/><numFmt numFmtId="165" formatCode="[h]:mm:ss"/></numFmts>)"
           R"(<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs></styleSheet>)";
}

// Takes the row elements alone; unlike this wrapper, workbookPackage expects the complete
// worksheet.
inline std::string sheetXml(std::string_view sheetData) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)") +
           std::string(sheetData) + "</sheetData></worksheet>";
}

// Worksheets that reach every cell kind the reader types.
inline std::vector<std::string> sheetSeeds() {
    // The second sheet omits all cell references, so positions follow from order. Its
    // 45000.9999999999 lies a hair before midnight and rounds to seconds as the start of day
    // 45001; 1.25 days in the elapsed style is 30 hours; and serial 60 is the 29 February 1900
    // that the 1900 date system counts though it never existed. The third sheet starts at C3,
    // skips row 4, and puts E5 beyond its header cells, with a value too large for a 64-bit
    // integer.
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

// The shared strings and styles are fixed, so a sheet part can refer only to strings 0 to 2 and
// styles 0 to 3.
inline std::vector<test::Part> workbookPackage(std::string sheetPart) {
    return {
        {"[Content_Types].xml", workbookContentTypes()},
        {"_rels/.rels", packageRelationships("xl/workbook.xml")},
        {"xl/workbook.xml", workbookXml()},
        {"xl/_rels/workbook.xml.rels", workbookRelationships()},
        {"xl/sharedStrings.xml", sharedStringsXml()},
        {"xl/styles.xml", stylesXml()},
        {"xl/worksheets/sheet1.xml", std::move(sheetPart)},
    };
}

// The smallest valid PNG: one opaque pixel, no resolution chunk.
inline std::string tinyPng() {
    // Unsigned, because values above 0x7f would be a narrowing error in a braced list where char
    // is signed.
    static const unsigned char bytes[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4,
        0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0,
        0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99, 0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
        0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The length is passed explicitly since the data contains zero bytes, at which a string built
    // from the pointer alone would stop.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

} // namespace paperloom::fixtures
