/*
 * Makes the benchmark's input: a Word template with tags, a workbook whose headings are those same
 * tags, and a picture, all written as raw XML and bytes. A WorkloadSpec sets the sizes and shapes,
 * and generateWorkload turns one into files. The text and values come from Draw objects seeded
 * from names, which are passed by reference through the builders, so each draw moves on the
 * sequence for what follows. SheetBuilder gathers the cells and shared strings row by row before
 * its parts are taken. Two further functions write a workbook alone.
 */
#include "bench/Workloads.h"

#include "bench/ZipFiles.h"
#include "tests/support/PackageBuilder.h"
#include "platform/util/Failure.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <random>
#include <string_view>
#include <unordered_map>

namespace paperloom::bench {

// The -10k entries of medium and large change only the row count, so with familyOf each shares its
// template seed and template shape with its base. The two many-tags entries have as many
// paragraphs as tags. Fields left out of an entry keep the defaults of WorkloadSpec.
std::vector<WorkloadSpec> standardWorkloads() {
    return {
        {"small", 10, 100, 7, false},
        {"medium", 200, 1000, 7, true},
        {"large", 2000, 1000, 7, true},
        {"wide", 200, 1000, 50, true},
        {"medium-10k", 200, 10000, 7, true},
        {"large-10k", 2000, 10000, 7, true},
        {"many-tags", 2000, 100, 2000, false, true},
        {"many-tags-10k", 10000, 20, 10000, false, true},
        {.name = "user-job", .paragraphs = 30, .rows = 300, .tags = 15, .decorated = true, .pictureKiB = 2560},
        {.name = "values", .paragraphs = 200, .rows = 1000, .tags = 12, .decorated = true, .variedValues = true},
        {.name = "huge", .paragraphs = 2000, .rows = 20, .tags = 7, .decorated = true, .bodyRepeats = 13,
         .timeFirstDocument = true},
    };
}

// The result seeds the template, so "medium-10k" becomes "medium" and draws the same document as
// the shorter workload. A name without the suffix comes back unchanged.
std::string familyOf(const std::string& name) {
    constexpr std::string_view suffix = "-10k";
    return name.ends_with(suffix) ? name.substr(0, name.size() - suffix.size()) : name;
}

// Small counterparts of the standard shapes: plain tags, many tags, a photo with varied values,
// and a repeated body. A few rows each are enough to run through every branch that the spec
// selects in the template.
std::vector<WorkloadSpec> smokeWorkloads() {
    return {
        {"smoke", 12, 5, 7, true},
        {"smoke-tags", 30, 3, 30, false, true},
        {.name = "smoke-job", .paragraphs = 10, .rows = 3, .tags = 12, .decorated = true, .pictureKiB = 64,
         .variedValues = true},
        {.name = "smoke-huge", .paragraphs = 12, .rows = 3, .tags = 7, .decorated = true, .bodyRepeats = 3,
         .timeFirstDocument = true},
    };
}

namespace {

// std::mt19937's output sequence is fixed by the standard (unlike the
// distributions), so drawing with modulo keeps the workloads reproducible.
class Draw {
public:
    explicit Draw(std::uint32_t seed) : engine_(seed) {}
    // The bound must not be zero, since it is the divisor. Each call uses up one engine output,
    // whatever the bound, so adding or removing a call shifts all later values of the same Draw.
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(engine_() % bound); }
    // chance(70) holds for the draws 0 to 69 of 100. A chance of 0 is never true but still uses up
    // a draw.
    bool chance(std::size_t percent) { return below(100) < percent; }

    // The words are joined by single spaces with none at either end, and a count of zero gives an
    // empty string. Only lower-case letters and spaces come out, so the text can go into XML
    // without escaping.
    std::string words(std::size_t count) {
        static constexpr std::array<std::string_view, 48> vocabulary = {
            "the", "order", "invoice", "delivery", "please", "contact", "our", "office", "regarding",
            "payment", "within", "thirty", "days", "of", "receipt", "we", "thank", "you", "for",
            "your", "continued", "business", "and", "look", "forward", "to", "serving", "again",
            "account", "balance", "statement", "attached", "reference", "number", "customer",
            "service", "team", "kind", "regards", "terms", "conditions", "apply", "renewal",
            "membership", "annual", "review", "meeting", "schedule"};
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            if (i) text += ' ';
            // About seven words in ten come from the list and the rest are made up. The choice
            // takes one draw and the word itself one or more.
            if (chance(70)) text += vocabulary[below(vocabulary.size())];
            else text += inventedWord();
        }
        return text;
    }

    // A name of two or three syllables, capitalised.
    std::string name() {
        std::string word = inventedWord();
        // An invented word starts with a lower-case consonant from a to z, so the plain letter
        // arithmetic holds: 'b' - 'a' + 'A' is 'B'.
        word[0] = static_cast<char>(word[0] - 'a' + 'A');
        return word;
    }

private:
    // A word of two or three syllables, so that the text does not compress
    // far better than real prose does.
    std::string inventedWord() {
        static constexpr std::string_view consonants = "bcdfghklmnprstvz";
        static constexpr std::string_view vowels = "aeiou";
        std::string word;
        // The count is drawn once, in the loop's initialiser, and not again on each pass. Each
        // syllable is a consonant and a vowel, closed by another consonant about three times in
        // ten, so words run from 4 to 9 letters.
        for (std::size_t syllable = 0, count = 2 + below(2); syllable < count; ++syllable) {
            word += consonants[below(consonants.size())];
            word += vowels[below(vowels.size())];
            if (chance(30)) word += consonants[below(consonants.size())];
        }
        return word;
    }

    std::mt19937 engine_;
};

std::string numberText(double value) {
    std::array<char, 64> buffer{};
    // to_chars writes the shortest digits that read back as the same double and ignores the
    // locale, so 1234.50 becomes 1234.5 with a point everywhere. The text is not null-terminated,
    // hence the end pointer in the return.
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

// Column letters of a 1-based column number: 1 -> A, 27 -> AA.
std::string columnName(std::size_t column) {
    std::string name;
    while (column > 0) {
        // The letters stand for 1 to 26 with no zero, which is why one is taken off in both steps.
        // Column 28 gives 27 % 26 = 1, a B, then 27 / 26 = 1, an A put before it: AB. Column 52
        // gives Z, then A: AZ. Column 0 gives an empty name.
        name.insert(name.begin(), static_cast<char>('A' + (column - 1) % 26));
        column = (column - 1) / 26;
    }
    return name;
}

// The kinds a column of the generated workbooks holds; the first is text
// because the first column names each document.
enum class Kind { text, integer, decimal, date, truth, note };

// Takes a zero-based column, unlike columnName. The pattern repeats after seven, so column 10 is
// 10 % 7 = 3, a decimal.
Kind columnKind(std::size_t column) {
    static constexpr std::array<Kind, 7> kinds = {Kind::text, Kind::text, Kind::text, Kind::decimal,
                                                  Kind::integer, Kind::date, Kind::truth};
    return kinds[column % kinds.size()];
}

// The values workload's twelfth column holds notes of several lines.
Kind variedColumnKind(std::size_t column) { return column % 12 == 11 ? Kind::note : columnKind(column); }

// The braces belong to the name, because the same string serves as the tag in the template and as
// the heading in the workbook. The column is zero-based and must be below spec.tags, which also
// keeps it inside the list of names. The first seven names fit the kinds columnKind gives them,
// such as Amount for a decimal and Due for a date, and Notes falls on the twelfth column, which
// variedColumnKind fills with notes.
std::string tagName(const WorkloadSpec& spec, std::size_t column) {
    static constexpr std::array<std::string_view, 20> names = {
        "Name",   "Company", "City",    "Amount", "Quantity", "Due",   "Member",  "Street",  "Postcode", "Country",
        "Title",  "Notes",   "Account", "Phone",  "Email",    "Start", "Manager", "Balance", "Plan",     "Region"};
    if (spec.tags <= names.size()) return "{{" + std::string(names[column]) + "}}";
    std::string number = std::to_string(column + 1);
    // Pads to at least two digits, so column 0 becomes Field01 and column 1999 becomes Field2000.
    // The min keeps the unsigned subtraction from wrapping when the number has three digits or
    // more.
    return "{{Field" + std::string(2 - std::min<std::size_t>(2, number.size()), '0') + number + "}}";
}

constexpr std::string_view xmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
// Starts with a space so that it can follow an element name directly.
constexpr std::string_view wordNamespaces =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// ---- the template ------------------------------------------------------

void appendRun(std::string& xml, std::string_view properties, std::string_view text) {
    // The text and properties go in as they are, so callers must pass text without & or <. Drawn
    // words, tag names and the fixed phrases used here meet that.
    xml += "<w:r>";
    if (!properties.empty()) {
        xml += "<w:rPr>";
        xml += properties;
        xml += "</w:rPr>";
    }
    // Without xml:space="preserve" a word processor may drop the space at the end of a run, and
    // the words of two neighbouring runs would join.
    xml += "<w:t xml:space=\"preserve\">";
    xml += text;
    xml += "</w:t></w:r>";
}

std::string_view runProperties(Draw& draw) {
    // Two of the four choices are empty, so about half of the runs carry no properties. The views
    // point to string literals and stay valid after the return.
    static constexpr std::array<std::string_view, 4> choices = {
        "", "", "<w:b/>", "<w:lang w:val=\"en-GB\"/>"};
    return choices[draw.below(choices.size())];
}

// Paragraphs of one to three runs; two in three hold a run with two tags.
void appendParagraph(std::string& xml, const WorkloadSpec& spec, std::size_t index, Draw& draw) {
    std::size_t runs = 1 + draw.below(3);
    // Indexes 2, 5, 8 and so on stay plain. The tagged run is drawn for those paragraphs too, and
    // then ignored.
    bool tagged = index % 3 != 2;
    std::size_t taggedRun = draw.below(runs);
    // Revision-session marks as Word writes them on every paragraph.
    static constexpr std::array<std::string_view, 4> sessions = {"00B51F2A", "004C7D11", "00E4A1C2", "0061D9B3"};
    xml += "<w:p w:rsidR=\"";
    xml += sessions[draw.below(sessions.size())];
    xml += "\">";
    if (index % 8 == 0) xml += "<w:pPr><w:spacing w:after=\"120\" w:line=\"276\" w:lineRule=\"auto\"/></w:pPr>";
    for (std::size_t run = 0; run < runs; ++run) {
        std::string text;
        if (tagged && run == taggedRun) {
            // The two tags walk through the columns in pairs and wrap at the end. With seven tags,
            // index 0 takes columns 0 and 1, index 3 takes columns 6 and 0, and index 4 takes 1
            // and 2. Both tags sit whole in a single run.
            text = draw.words(1 + draw.below(2)) + " " + tagName(spec, (2 * index) % spec.tags) + " " +
                   draw.words(1 + draw.below(2)) + " " + tagName(spec, (2 * index + 1) % spec.tags) + " " +
                   draw.words(1);
        } else {
            text = draw.words(1 + draw.below(3));
        }
        // Each run but the last ends in a space, which keeps its last word apart from the first
        // word of the next run.
        appendRun(xml, runProperties(draw), (run + 1 < runs) ? text + " " : text);
    }
    xml += "</w:p>";
}

// A paragraph of a few words and the tag of column index, as a form lists its fields.
void appendTagParagraph(std::string& xml, const WorkloadSpec& spec, std::size_t index, Draw& draw) {
    xml += "<w:p>";
    // With as many paragraphs as tags, each column's tag comes up once in these paragraphs. With
    // more paragraphs the tags start again from column 0.
    appendRun(xml, runProperties(draw), draw.words(1 + draw.below(2)) + ": " + tagName(spec, index % spec.tags));
    xml += "</w:p>";
}

void appendTable(std::string& xml, const WorkloadSpec& spec, Draw& draw) {
    // Two columns of 4513 fill the text width that documentPart sets: a page of 11906 less two
    // margins of 1440 is 9026.
    xml += "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>"
           "<w:tblGrid><w:gridCol w:w=\"4513\"/><w:gridCol w:w=\"4513\"/></w:tblGrid>";
    for (std::size_t row = 0; row < 3; ++row) {
        xml += "<w:tr>";
        for (std::size_t cell = 0; cell < 2; ++cell) {
            xml += "<w:tc><w:tcPr><w:tcW w:w=\"4513\" w:type=\"dxa\"/></w:tcPr><w:p>";
            // The six cells take tags 0 to 5 in reading order, and the remainder wraps them when
            // there are fewer tags. Row 1, cell 1 takes tag 3.
            appendRun(xml, "", draw.words(2) + " " + tagName(spec, (row * 2 + cell) % spec.tags));
            xml += "</w:p></w:tc>";
        }
        xml += "</w:tr>";
    }
    xml += "</w:tbl>";
}

std::string documentPart(const WorkloadSpec& spec, Draw& draw) {
    std::string xml(xmlDeclaration);
    xml += "<w:document";
    xml += wordNamespaces;
    xml += "><w:body>";
    xml += "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>";
    appendRun(xml, "", "Statement for " + tagName(spec, 0));
    xml += "</w:p>";
    // The body is drawn once into its own string so that repeats are exact copies. The heading and
    // the signature line stay outside it and appear once however large the document grows.
    std::string body;
    for (std::size_t index = 0; index < spec.paragraphs; ++index) {
        if (spec.tagPerParagraph) appendTagParagraph(body, spec, index, draw);
        else appendParagraph(body, spec, index, draw);
        // The table follows the middle paragraph, index 6 of 12, and becomes part of the body, so
        // it is repeated with it. With no paragraphs there is no table.
        if (spec.decorated && index == spec.paragraphs / 2) appendTable(body, spec, draw);
    }
    // A repeat count of zero still gives one body. The huge workload copies 2000 paragraphs 13
    // times, 26000 in all, without any further draws.
    for (std::size_t repeat = 0; repeat < std::max<std::size_t>(1, spec.bodyRepeats); ++repeat) xml += body;
    if (spec.decorated) {
        xml += "<w:p>";
        appendRun(xml, "", "Signed: {{image}} (manager)");
        xml += "</w:p>";
    }
    // The section properties must be the last child of the body.
    xml += "<w:sectPr>";
    // The id must match the header relationship that templateParts adds under the same condition.
    // A reference with no relationship behind it would leave the package broken.
    if (spec.decorated) xml += "<w:headerReference w:type=\"default\" r:id=\"rIdHeader1\"/>";
    xml += "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\""
           " w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/><w:cols w:space=\"708\"/>"
           "</w:sectPr></w:body></w:document>";
    return xml;
}

// Puts the first column's tag into a part other than the main one, so a decorated template has
// tags to fill in two parts.
std::string headerPart(const WorkloadSpec& spec) {
    std::string xml(xmlDeclaration);
    xml += "<w:hdr";
    xml += wordNamespaces;
    xml += "><w:p><w:pPr><w:pStyle w:val=\"Header\"/></w:pPr>";
    appendRun(xml, "", "Customer statement " + tagName(spec, 0));
    xml += "</w:p></w:hdr>";
    return xml;
}

// Defines the styles that the other parts name by id: Heading1 and TableGrid in the document,
// Header in the header part. Renaming an id here means renaming it there as well.
std::string stylesPart() {
    std::string xml(xmlDeclaration);
    xml += "<w:styles";
    xml += wordNamespaces;
    xml += "><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Calibri\" w:eastAsia=\"Calibri\""
           " w:hAnsi=\"Calibri\" w:cs=\"Times New Roman\"/><w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/>"
           "<w:lang w:val=\"en-GB\" w:eastAsia=\"en-US\" w:bidi=\"ar-SA\"/></w:rPr></w:rPrDefault>"
           "<w:pPrDefault><w:pPr><w:spacing w:after=\"160\" w:line=\"259\" w:lineRule=\"auto\"/></w:pPr>"
           "</w:pPrDefault></w:docDefaults>"
           "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
           "<w:qFormat/></w:style>"
           "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
           "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/>"
           "<w:spacing w:before=\"240\" w:after=\"0\"/><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr>"
           "<w:color w:val=\"2F5496\"/><w:sz w:val=\"32\"/></w:rPr></w:style>"
           "<w:style w:type=\"paragraph\" w:styleId=\"Header\"><w:name w:val=\"header\"/>"
           "<w:basedOn w:val=\"Normal\"/><w:pPr><w:tabs><w:tab w:val=\"center\" w:pos=\"4513\"/>"
           "<w:tab w:val=\"right\" w:pos=\"9026\"/></w:tabs><w:spacing w:after=\"0\"/></w:pPr></w:style>"
           "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/>"
           "<w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/>"
           "<w:left w:w=\"108\" w:type=\"dxa\"/><w:bottom w:w=\"0\" w:type=\"dxa\"/>"
           "<w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style>"
           "<w:style w:type=\"table\" w:styleId=\"TableGrid\"><w:name w:val=\"Table Grid\"/>"
           "<w:basedOn w:val=\"TableNormal\"/><w:tblPr><w:tblBorders>"
           "<w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
           "<w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
           "<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
           "<w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
           "<w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
           "<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
           "</w:tblBorders></w:tblPr></w:style></w:styles>";
    return xml;
}

// Builds the parts in memory, so nothing touches the disk until the caller writes them. Each part
// besides the relationship parts needs its content type here, and the ones reached from the
// package or the document need a relationship too. Only the document part draws from draw.
std::vector<test::Part> templateParts(const WorkloadSpec& spec, Draw& draw) {
    std::string types(xmlDeclaration);
    types += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
             "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
             "<Override PartName=\"/word/settings.xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>";
    // The header depends on four places that test spec.decorated alike: this content type, the
    // relationship, the reference in the section properties and the part itself. They have to
    // change together.
    if (spec.decorated)
        types += "<Override PartName=\"/word/header1.xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>";
    types += "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/"
             "vnd.openxmlformats-package.core-properties+xml\"/>"
             "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.extended-properties+xml\"/></Types>";

    std::string packageRels(xmlDeclaration);
    packageRels +=
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"word/document.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
        "core-properties\" Target=\"docProps/core.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "extended-properties\" Target=\"docProps/app.xml\"/></Relationships>";

    // Targets here are relative to the word folder, so styles.xml means word/styles.xml. Those in
    // packageRels start from the root of the package.
    std::string documentRels(xmlDeclaration);
    documentRels +=
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "styles\" Target=\"styles.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "settings\" Target=\"settings.xml\"/>";
    if (spec.decorated)
        documentRels += "<Relationship Id=\"rIdHeader1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                        "2006/relationships/header\" Target=\"header1.xml\"/>";
    documentRels += "</Relationships>";

    std::string settings(xmlDeclaration);
    settings += "<w:settings";
    settings += wordNamespaces;
    settings += "><w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"720\"/>"
                "<w:characterSpacingControl w:val=\"doNotCompress\"/><w:compat>"
                "<w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\""
                " w:val=\"15\"/></w:compat></w:settings>";

    std::string core(xmlDeclaration);
    core += "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
            "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/"
            "terms/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>Statement</dc:title>"
            "<dc:creator>Benchmark</dc:creator><dcterms:created xsi:type=\"dcterms:W3CDTF\">2024-01-01T00:00:00Z"
            "</dcterms:created></cp:coreProperties>";
    std::string app(xmlDeclaration);
    app += "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
           "<Application>Benchmark</Application></Properties>";

    std::vector<test::Part> parts = {
        {"[Content_Types].xml", types},
        {"_rels/.rels", packageRels},
        {"word/document.xml", documentPart(spec, draw)},
        {"word/_rels/document.xml.rels", documentRels},
        {"word/styles.xml", stylesPart()},
        {"word/settings.xml", settings},
        {"docProps/core.xml", core},
        {"docProps/app.xml", app},
    };
    if (spec.decorated) parts.push_back({"word/header1.xml", headerPart(spec)});
    return parts;
}

// ---- the workbook ------------------------------------------------------

std::string escapeXml(std::string_view text) {
    // Quotes are left alone because the result is used only as element text, never inside an
    // attribute.
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

// Builds the sheet XML and its shared-string table side by side.
class SheetBuilder {
public:
    // Keeps the row number for the cell references, so cells must be added between this call and
    // endRow. Rows count from 1, as in the sheet, and callers should go upwards through rows and
    // columns.
    void beginRow(std::size_t row) {
        row_ = row;
        sheet_ += "<row r=\"" + std::to_string(row) + "\">";
    }
    void endRow() { sheet_ += "</row>"; }

    // Text goes to the shared-string table once, as spreadsheet programs write it.
    void text(std::size_t column, std::string_view value) {
        // The size is read before the insertion, so a new string gets the next free index: 0 for
        // the first, 2 for the third distinct one. A string seen before keeps its old index and
        // nothing is inserted.
        auto [entry, added] = stringIndex_.try_emplace(std::string(value), stringIndex_.size());
        // Entries must be appended in the order the indexes are given out, since a cell refers to
        // its string by position alone.
        if (added) sharedStrings_ += "<si><t>" + escapeXml(value) + "</t></si>";
        // Counts each text cell, repeats included, for the table's count attribute, while
        // uniqueCount comes from the size of the map.
        ++references_;
        cellStart(column, " t=\"s\"");
        sheet_ += std::to_string(entry->second);
        cellEnd();
    }
    void number(std::size_t column, std::string_view value, bool asDate) {
        // Style 1 is the second entry of cellXfs in styles. A date is stored as a plain number,
        // and without the style it would read as one.
        cellStart(column, asDate ? " s=\"1\"" : "");
        sheet_ += value;
        cellEnd();
    }
    void truth(std::size_t column, bool value) {
        cellStart(column, " t=\"b\"");
        sheet_ += value ? '1' : '0';
        cellEnd();
    }

    // Wraps copies of the gathered XML and leaves the builder unchanged. All rows should be closed
    // with endRow by now, as nothing here checks for an open one.
    std::vector<test::Part> parts() const {
        std::string sheet(xmlDeclaration);
        sheet += "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
        sheet += sheet_;
        sheet += "</sheetData></worksheet>";
        std::string shared(xmlDeclaration);
        shared += "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
                  std::to_string(references_) + "\" uniqueCount=\"" + std::to_string(stringIndex_.size()) + "\">";
        shared += sharedStrings_;
        shared += "</sst>";
        // append returns a reference to the temporary string, but the lambda's deduced return type
        // drops the reference, so the caller gets a string of its own.
        auto withDeclaration = [](std::string_view body) { return std::string(xmlDeclaration).append(body); };
        return {
            {"[Content_Types].xml", withDeclaration(contentTypes)},
            {"_rels/.rels", withDeclaration(packageRels)},
            {"xl/workbook.xml", withDeclaration(workbook)},
            {"xl/_rels/workbook.xml.rels", withDeclaration(workbookRels)},
            {"xl/styles.xml", withDeclaration(styles)},
            {"xl/sharedStrings.xml", shared},
            {"xl/worksheets/sheet1.xml", sheet},
        };
    }

private:
    // Opens both the cell and its value, so each call needs a cellEnd after the value. Column 3 in
    // row 2 gets the reference C2.
    void cellStart(std::size_t column, std::string_view attributes) {
        sheet_ += "<c r=\"" + columnName(column) + std::to_string(row_) + "\"";
        sheet_ += attributes;
        sheet_ += "><v>";
    }
    void cellEnd() { sheet_ += "</v></c>"; }

    static constexpr std::string_view contentTypes =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></Types>";
    static constexpr std::string_view packageRels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    // The sheet's r:id of rId1 has to match the worksheet relationship in workbookRels.
    static constexpr std::string_view workbook =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""
        " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"Information\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    static constexpr std::string_view workbookRels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "styles\" Target=\"styles.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
    // Cell style 1 shows a serial number as a date (built-in format 14).
    static constexpr std::string_view styles =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
        "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
        "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
        "</styleSheet>";

    std::string sheet_;
    std::string sharedStrings_;
    // Maps each distinct text to its position in sharedStrings_. The two grow together, one entry
    // at a time.
    std::unordered_map<std::string, std::size_t> stringIndex_;
    std::size_t references_ = 0;
    std::size_t row_ = 0;
};

// One data cell of the given kind; the first column gets a distinct name per
// row so that every document gets its own file.
void appendCell(SheetBuilder& sheet, Kind kind, std::size_t column, std::size_t dataRow, Draw& draw) {
    // The column counts from 1 here while dataRow counts from 0, so data row 41 gives "Client
    // 000042". The zeros pad to six digits, and longer numbers are kept whole.
    if (column == 1) {
        std::string number = std::to_string(dataRow + 1);
        sheet.text(column, "Client " + std::string(6 - std::min<std::size_t>(6, number.size()), '0') + number);
        return;
    }
    switch (kind) {
        case Kind::text: sheet.text(column, draw.words(1 + draw.below(3))); break;
        case Kind::integer: sheet.number(column, std::to_string(draw.below(100000)), false); break;
        case Kind::decimal:
            // Draws whole hundredths and divides, so amounts run from 0 to 99999.99 with at most
            // two decimals.
            sheet.number(column, numberText(static_cast<double>(draw.below(10000000)) / 100.0), false);
            break;
        // Serial numbers 40000 to 48999, which the 1900 date system shows as days from July 2009
        // to February 2034.
        case Kind::date: sheet.number(column, std::to_string(40000 + draw.below(9000)), true); break;
        case Kind::truth: sheet.truth(column, draw.chance(50)); break;
        case Kind::note: sheet.text(column, draw.words(3)); break;
    }
}

// A cell as people's workbooks hold them: a person's name in the first
// column; text from a word to several hundred characters; notes of two to
// six lines; and in one cell in ten, nothing at all.
void appendVariedCell(SheetBuilder& sheet, Kind kind, std::size_t column, Draw& draw) {
    // These names are drawn, so two rows may hold the same one, unlike the numbered clients of
    // appendCell.
    if (column == 1) {
        sheet.text(column, draw.name() + " " + draw.name());
        return;
    }
    // The cell is left out of the row altogether, which its neighbours' own references allow. The
    // first column has returned before this test, so it is never empty.
    if (draw.chance(10)) return; // an empty cell
    switch (kind) {
        case Kind::text: {
            // Half of the cells get 1 to 3 words. Of the other half, six in ten get 4 to 23 words,
            // about 30 percent overall, and the rest get 30 to 89 words, about 20 percent.
            const std::size_t length = draw.chance(50) ? 1 + draw.below(3) : draw.chance(60) ? 4 + draw.below(20) : 30 + draw.below(60);
            sheet.text(column, draw.words(length));
            break;
        }
        case Kind::note: {
            std::string note;
            // The number of lines is drawn once, from 2 to 6, and each line holds 3 to 14 words.
            // Breaks go between lines only, so a note does not end in one.
            for (std::size_t line = 0, lines = 2 + draw.below(5); line < lines; ++line) {
                if (line) note += '\n';
                note += draw.words(3 + draw.below(12));
            }
            sheet.text(column, note);
            break;
        }
        // The row passed is 0 because appendCell uses it only for the first column, which has been
        // dealt with above.
        default: appendCell(sheet, kind, column, 0, draw); break;
    }
}

std::vector<test::Part> workbookParts(std::size_t rows, const std::vector<std::string>& headers,
                                     std::size_t emptyPercent, bool varied, Draw& draw) {
    SheetBuilder sheet;
    sheet.beginRow(1);
    for (std::size_t column = 0; column < headers.size(); ++column) sheet.text(column + 1, headers[column]);
    sheet.endRow();
    for (std::size_t row = 0; row < rows; ++row) {
        // Row 1 holds the headings, so data row 0 goes to sheet row 2.
        sheet.beginRow(row + 2);
        for (std::size_t column = 0; column < headers.size(); ++column) {
            // Varied cells decide for themselves whether to stay empty, so emptyPercent has no
            // effect on them.
            if (varied) {
                appendVariedCell(sheet, variedColumnKind(column), column + 1, draw);
                continue;
            }
            // The first column is tested before the draw, so it is never left empty and uses no
            // draw for this. For the others a draw is taken even when the percentage is 0.
            if (column > 0 && draw.chance(emptyPercent)) continue; // an empty cell
            appendCell(sheet, columnKind(column), column + 1, row, draw);
        }
        sheet.endRow();
    }
    return sheet.parts();
}

// ---- the picture -------------------------------------------------------

void appendChunk(std::string& png, std::string_view type, const std::string& data) {
    auto appendBig32 = [&png](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((value >> shift) & 0xFF);
    };
    // A PNG chunk's length counts its data alone, without the type or the checksum, whereas the
    // checksum below covers the type and the data. Both are written highest byte first.
    appendBig32(static_cast<std::uint32_t>(data.size()));
    std::string body(type);
    body += data;
    png += body;
    appendBig32(static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// A 120 x 60 truecolour PNG of a gradient.
std::string picture() {
    constexpr std::uint32_t width = 120, height = 60;
    std::string pixels;
    for (std::uint32_t y = 0; y < height; ++y) {
        pixels += '\0'; // filter: none
        for (std::uint32_t x = 0; x < width; ++x) {
            // The largest values are 119 * 2 = 238 and 59 * 4 = 236, so neither channel wraps
            // within the picture.
            pixels += static_cast<char>(x * 2);
            pixels += static_cast<char>(y * 4);
            pixels += static_cast<char>(128);
        }
    }
    // size goes in as the room available and comes back as the bytes written, so the buffer has to
    // be cut to it afterwards or the chunk would end in stray zeros.
    uLongf size = compressBound(static_cast<uLong>(pixels.size()));
    std::string compressed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
                  reinterpret_cast<const Bytef*>(pixels.data()), static_cast<uLong>(pixels.size()), 9) != Z_OK)
        throw Failure("compressing the benchmark picture failed");
    compressed.resize(size);

    std::string header;
    for (std::uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>((value >> shift) & 0xFF);
    // The length is given because the literal contains zero bytes, at which a plain conversion to
    // a string would stop.
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, deflate, no filter, no interlace
    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", "");
    return png;
}

// A baseline JPEG of 4000 x 3000 pixels, as a phone takes them, of about
// kib KiB: real headers, and entropy-coded data of random bytes (0xFF
// stuffed as the format asks), which compress no better than a photo's.
// Nothing here decodes it; the program reads its headers and copies it.
std::string photo(std::size_t kib, Draw& draw) {
    std::string jpeg("\xFF\xD8", 2);
    auto segment = [&jpeg](unsigned marker, const std::string& body) {
        jpeg += '\xFF';
        jpeg += static_cast<char>(marker);
        // A segment's length counts its own two bytes but not the marker, so a body of 14 bytes is
        // written as 16. Two bytes limit a body to 65533 bytes.
        const std::size_t length = body.size() + 2;
        jpeg += static_cast<char>(length >> 8);
        jpeg += static_cast<char>(length & 0xFF);
        jpeg += body;
    };
    segment(0xE0, std::string("JFIF\0\x01\x01\x01\x00\x48\x00\x48\0\0", 14)); // 72 dpi
    segment(0xDB, std::string(1, '\0') + std::string(64, '\x01'));                // one quantisation table
    segment(0xC0, std::string("\x08\x0B\xB8\x0F\xA0\x03\x01\x22\x00\x02\x11\x00\x03\x11\x00", 15));
    segment(0xC4, std::string("\x00\x00\x01", 3) + std::string(14, '\0') + std::string(1, '\0'));
    segment(0xDA, std::string("\x03\x01\x00\x02\x00\x03\x00\x00\x3F\x00", 10));
    const std::size_t size = kib * 1024;
    // The headers count towards the size. The loop ends at the target or one byte past it, when
    // the last byte needed stuffing, and the end marker adds two more.
    while (jpeg.size() < size) {
        const auto byte = static_cast<char>(draw.below(256));
        jpeg += byte;
        if (byte == '\xFF') jpeg += '\0';
    }
    jpeg += std::string("\xFF\xD9", 2);
    return jpeg;
}

// A CRC depends only on the bytes of the name, while std::hash may differ from one standard
// library to another and would change the data with it.
std::uint32_t seedOf(std::string_view name) {
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(name.data()),
                                            static_cast<uInt>(name.size())));
}

} // namespace

// Has to choose on the same condition as generateWorkload does for the content, or the extension
// would not fit the bytes.
std::string pictureFileName(const WorkloadSpec& spec) { return spec.pictureKiB ? "picture.jpg" : "picture.png"; }

void generateWorkload(const WorkloadSpec& spec, const std::filesystem::path& directory) {
    std::filesystem::create_directories(directory);
    // The template, the rows and the picture each get a Draw of their own, so more rows do not
    // change the template or the photo.
    Draw templateDraw(seedOf(familyOf(spec.name)));
    test::writePackage(directory / templateFileName, templateParts(spec, templateDraw));

    std::vector<std::string> headers;
    for (std::size_t column = 0; column < spec.tags; ++column) headers.push_back(tagName(spec, column));
    // Seeded by the full name and not the family, so medium and medium-10k share a template but
    // hold different rows.
    Draw rowDraw(seedOf(spec.name) + 1);
    // About 5 percent of the cells after the first column are left empty, except with varied
    // values, which follow their own rate.
    test::writePackage(directory / "InformationForPaperloom.xlsx",
                       workbookParts(spec.rows, headers, 5, spec.variedValues, rowDraw));
    Draw pictureDraw(seedOf(spec.name) + 2);
    writeWholeFile(directory / pictureFileName(spec), spec.pictureKiB ? photo(spec.pictureKiB, pictureDraw) : picture());
}

// The seed is fixed, so for the same columns and percentage a longer workbook begins with the same
// rows as a shorter one. Headings are "Column A", "Column B" and so on, not tags.
void generateWorkbook(const std::filesystem::path& path, std::size_t rows, std::size_t columns,
                      std::size_t emptyPercent) {
    std::vector<std::string> headers;
    for (std::size_t column = 0; column < columns; ++column) headers.push_back("Column " + columnName(column + 1));
    Draw draw(seedOf("workbook"));
    // A bare file name has an empty parent path, for which there is no folder to make.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    test::writePackage(path, workbookParts(rows, headers, emptyPercent, false, draw));
}

// The caller picks the headings and the seed name, and a different seed name gives different rows
// under the same headings. The 0 passed for emptyPercent is not used, since appendVariedCell
// leaves about one cell in ten empty after the first column.
void generateVariedWorkbook(const std::filesystem::path& path, const std::vector<std::string>& headers,
                            std::size_t rows, std::string_view seedName) {
    Draw draw(seedOf(seedName));
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    test::writePackage(path, workbookParts(rows, headers, 0, true, draw));
}

} // namespace paperloom::bench
