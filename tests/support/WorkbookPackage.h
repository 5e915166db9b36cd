#pragma once

// The parts of small .xlsx packages, from readable XML: a workbook of one
// worksheet with shared strings and styles, given as XML or as a table of
// typed cells.

#include "tests/support/WordPackage.h"

#include <string>
#include <utility>
#include <vector>

namespace paperloom::test {

inline const std::string spreadsheetNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

inline std::string workbookContentTypesXml() {
    return xmlDeclaration +
           R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
           R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
           R"(<Default Extension="xml" ContentType="application/xml"/>)"
           R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
           R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
           R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)"
           R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
           "</Types>";
}

// xl/workbook.xml: the one sheet Sheet1, relationship rId1.
inline std::string workbookXml() {
    return xmlDeclaration + "<workbook xmlns=\"" + spreadsheetNs + "\"" + relationshipsPrefix +
           R"(><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
}

// xl/_rels/workbook.xml.rels: rId1 the worksheet, rId2 the shared strings, rId3 the styles.
inline std::string workbookRelationshipsXml() {
    return relationshipsXml(R"(<Relationship Id="rId1" Type=")" + relationshipsNs + R"(/worksheet" Target="worksheets/sheet1.xml"/>)"
                            R"(<Relationship Id="rId2" Type=")" + relationshipsNs + R"(/sharedStrings" Target="sharedStrings.xml"/>)"
                            R"(<Relationship Id="rId3" Type=")" + relationshipsNs + R"(/styles" Target="styles.xml"/>)");
}

inline std::string sheetXml(const std::string& sheetData) {
    return xmlDeclaration + "<worksheet xmlns=\"" + spreadsheetNs + "\"><sheetData>" + sheetData +
           "</sheetData></worksheet>";
}

// A shared strings part of the given items, each the inner XML of an <si>.
inline std::string sharedStringsXml(const std::vector<std::string>& items) {
    std::string xml = xmlDeclaration + "<sst xmlns=\"" + spreadsheetNs + "\">";
    for (const std::string& item : items) xml += "<si>" + item + "</si>";
    return xml + "</sst>";
}

// A styles part holding content (numFmts, cellXfs).
inline std::string stylesXml(const std::string& content) {
    return xmlDeclaration + "<styleSheet xmlns=\"" + spreadsheetNs + "\">" + content + "</styleSheet>";
}

// A workbook of one worksheet: content types, relationships, the workbook
// and its relationships, shared strings, styles and last the worksheet.
inline std::vector<Part> xlsxParts(const std::string& sheet, const std::string& sharedStrings, const std::string& styles) {
    return {
        {"[Content_Types].xml", workbookContentTypesXml()},
        {"_rels/.rels", packageRelationshipsXml("xl/workbook.xml")},
        {"xl/workbook.xml", workbookXml()},
        {"xl/_rels/workbook.xml.rels", workbookRelationshipsXml()},
        {"xl/sharedStrings.xml", sharedStrings},
        {"xl/styles.xml", styles},
        {"xl/worksheets/sheet1.xml", sheet},
    };
}

// ---- a table of typed cells

// One cell of a fixture sheet, as the cell XML's type, style and value.
struct Cell {
    enum class Kind { text, number, boolean, date, empty } kind = Kind::empty;
    std::string value;
};
inline Cell text(std::string value) { return {Cell::Kind::text, std::move(value)}; }
inline Cell number(std::string value) { return {Cell::Kind::number, std::move(value)}; }
inline Cell boolean(bool value) { return {Cell::Kind::boolean, value ? "1" : "0"}; }
inline Cell dateSerial(std::string serial) { return {Cell::Kind::date, std::move(serial)}; }
inline Cell empty() { return {}; }

// A workbook whose worksheet holds rows (the first is the header), text in
// the shared strings and dates in style 1, the built-in date format.
inline std::vector<Part> xlsxParts(const std::vector<std::vector<Cell>>& rows) {
    std::vector<std::string> strings;
    std::string sheetData;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string rowNumber = std::to_string(r + 1);
        sheetData += "<row r=\"" + rowNumber + "\">";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const Cell& cell = rows[r][c];
            const std::string reference = std::string(1, static_cast<char>('A' + c)) + rowNumber;
            switch (cell.kind) {
            case Cell::Kind::text:
                sheetData += "<c r=\"" + reference + "\" t=\"s\"><v>" + std::to_string(strings.size()) + "</v></c>";
                strings.push_back(R"(<t xml:space="preserve">)" + cell.value + "</t>");
                break;
            case Cell::Kind::number:
                sheetData += "<c r=\"" + reference + "\"><v>" + cell.value + "</v></c>";
                break;
            case Cell::Kind::boolean:
                sheetData += "<c r=\"" + reference + "\" t=\"b\"><v>" + cell.value + "</v></c>";
                break;
            case Cell::Kind::date:
                sheetData += "<c r=\"" + reference + "\" s=\"1\"><v>" + cell.value + "</v></c>";
                break;
            case Cell::Kind::empty:
                break;
            }
        }
        sheetData += "</row>";
    }
    return xlsxParts(sheetXml(sheetData), sharedStringsXml(strings),
                     stylesXml(R"(<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14" applyNumberFormat="1"/></cellXfs>)"));
}

} // namespace paperloom::test
