#pragma once

// Stand-ins for the platform facilities and small .docx/.xlsx fixtures for the
// batch-run and filling tests. A Stage is one test's own temporary working
// directory with a scripted dialog, a fixed clock and a recording browser
// launcher around the real file system; a MemoryStage puts the same around
// the in-memory file system, for tests of the run's own logic.

#include "platform/Platform.h"
#include "platform/system/BrowserLauncher.h"
#include "platform/system/Clock.h"
#include "platform/system/FileDialog.h"
#include "platform/system/FileSystem.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/PackageBuilder.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace paperloom::test {

// Answers chooseFile from a queue and records every title shown.
class ScriptedFileDialog final : public system::FileDialog {
public:
    std::deque<std::optional<std::filesystem::path>> answers;
    std::vector<std::string> titles;

    std::optional<std::filesystem::path> chooseFile(std::string_view title) override {
        titles.emplace_back(title);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected dialog \"" << title << "\"";
            return std::nullopt;
        }
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class FixedClock final : public system::Clock {
public:
    system::LocalTime time{2021, 3, 5, 14, 7, 9};
    system::LocalTime now() const override { return time; }
};

class RecordingBrowserLauncher final : public system::BrowserLauncher {
public:
    std::vector<std::string> addresses;
    void open(std::string_view address) override { addresses.emplace_back(address); }
};

// The folder name the fixed clock gives for template file name.
inline std::string fixedFolderFor(const std::string& wordFile) {
    return "Result/" + wordFile + " (Created at 05-03-21 (Time 14-07-09))";
}

struct Stage {
    TempDirectory directory;
    ScopedWorkingDirectory workingDirectory{directory.path()};
    system::SystemFileSystem fileSystem;
    ScriptedFileDialog dialog;
    FixedClock clock;
    RecordingBrowserLauncher browser;
    Platform platform{dialog, fileSystem, clock, browser};

    std::filesystem::path path(const std::string& name) const { return directory.path() / name; }

    // Sorted names of the entries of folder (relative to the stage).
    std::vector<std::string> list(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path(folder)))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The working directory is the in-memory file system's root.
struct MemoryStage {
    MemoryFileSystem fileSystem;
    ScriptedFileDialog dialog;
    FixedClock clock;
    RecordingBrowserLauncher browser;
    Platform platform{dialog, fileSystem, clock, browser};

    // Sorted names of the entries of folder.
    std::vector<std::string> list(const std::string& folder) const {
        std::vector<std::string> names = fileSystem.listDirectory(pathFromUtf8(folder));
        std::sort(names.begin(), names.end());
        return names;
    }
};

// --- .docx fixtures -------------------------------------------------------

inline const char* const wordNamespaces =
    R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";

// A paragraph of plain runs, one per text.
inline std::string paragraph(const std::vector<std::string>& runTexts) {
    std::string xml = "<w:p>";
    for (const std::string& text : runTexts) xml += R"(<w:r><w:t xml:space="preserve">)" + text + "</w:t></w:r>";
    return xml + "</w:p>";
}

// A template whose body holds bodyXml; with headerText, also a header part
// holding one paragraph of that text.
inline std::vector<Part> docxParts(const std::string& bodyXml, const std::string& headerText = "") {
    const bool withHeader = !headerText.empty();
    std::vector<Part> parts;
    parts.push_back({"[Content_Types].xml",
                     R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                     R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                     R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                     R"(<Default Extension="xml" ContentType="application/xml"/>)"
                     R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)" +
                         std::string(withHeader ? R"(<Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/>)" : "") +
                         "</Types>"});
    parts.push_back({"_rels/.rels",
                     R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                     R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                     R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
                     "</Relationships>"});
    std::string sectPr = "<w:sectPr>";
    if (withHeader) sectPr += R"(<w:headerReference w:type="default" r:id="rIdHeader"/>)";
    sectPr += "</w:sectPr>";
    parts.push_back({"word/document.xml", R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                                          "<w:document " + std::string(wordNamespaces) + "><w:body>" + bodyXml +
                                              sectPr + "</w:body></w:document>"});
    parts.push_back({"word/_rels/document.xml.rels",
                     R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                     R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" +
                         std::string(withHeader ? R"(<Relationship Id="rIdHeader" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header1.xml"/>)" : "") +
                         "</Relationships>"});
    if (withHeader) {
        parts.push_back({"word/header1.xml", R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                                             "<w:hdr " + std::string(wordNamespaces) + ">" + paragraph({headerText}) +
                                                 "</w:hdr>"});
    }
    return parts;
}

// A 2 x 1 pixel PNG.
inline std::string pngBytes() {
    static const char bytes[] =
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01\x08\x02"
        "\x00\x00\x00\x7b\x40\xe8\xdd\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\x00\x04\xff\x01\x07\x00"
        "\x01\xff\xe2\x23\x9e\x59\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
    return std::string(bytes, sizeof bytes - 1);
}

// How often needle occurs in haystack.
inline std::size_t countOf(const std::string& haystack, const std::string& needle) {
    std::size_t count = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
    return count;
}

// The XML of the run (<w:r ...>...</w:r>) of the main part that holds text.
inline std::string runXmlHolding(const std::string& xml, const std::string& text) {
    const std::size_t at = xml.find(text);
    if (at == std::string::npos) return {};
    std::size_t begin = xml.rfind("<w:r>", at);
    const std::size_t withAttributes = xml.rfind("<w:r ", at);
    if (begin == std::string::npos || (withAttributes != std::string::npos && withAttributes > begin)) begin = withAttributes;
    const std::size_t end = xml.find("</w:r>", at);
    if (begin == std::string::npos || end == std::string::npos) return {};
    return xml.substr(begin, end + 6 - begin);
}

// --- .xlsx fixtures -------------------------------------------------------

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

// A workbook whose first worksheet holds rows (the first is the header), text
// in the shared strings and dates with the built-in date format.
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
                strings.push_back(cell.value);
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
    std::string shared = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                         R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    for (const std::string& s : strings) shared += R"(<si><t xml:space="preserve">)" + s + "</t></si>";
    shared += "</sst>";

    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    return {
        {"[Content_Types].xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/>)"
         R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
         R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
         R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)"
         R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
         "</Types>"},
        {"_rels/.rels",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type=")" + rel + R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml", R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><workbook xmlns=")" + main +
                                R"(" xmlns:r=")" + rel +
                                R"("><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type=")" + rel + R"(/worksheet" Target="worksheets/sheet1.xml"/>)"
         R"(<Relationship Id="rId2" Type=")" + rel + R"(/sharedStrings" Target="sharedStrings.xml"/>)"
         R"(<Relationship Id="rId3" Type=")" + rel + R"(/styles" Target="styles.xml"/></Relationships>)"},
        {"xl/worksheets/sheet1.xml", R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><worksheet xmlns=")" +
                                         main + R"("><sheetData>)" + sheetData + "</sheetData></worksheet>"},
        {"xl/sharedStrings.xml", shared},
        {"xl/styles.xml", R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><styleSheet xmlns=")" + main +
                              R"("><cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14" applyNumberFormat="1"/>)"
                              "</cellXfs></styleSheet>"},
    };
}

} // namespace paperloom::test
