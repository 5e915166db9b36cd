// The workbook reader end to end: packages built from readable XML, read
// through readFirstWorksheet, compared with the table they should give.

#include "platform/util/Failure.h"
#include "platform/ooxml/xlsx/CellReference.h"
#include "platform/ooxml/xlsx/Workbook.h"
#include "platform/ooxml/zip/ZipPackage.h"
#include "tests/support/CellValuePrinting.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/PackageBuilder.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/WorkbookPackage.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace paperloom::ooxml {
namespace {

using test::Part;

// Builds small workbook packages in memory, has readFirstWorksheet parse them, and compares the
// header, rows, row numbers and failure messages with values written out in the tests. The usual
// path runs from a WorkbookFixture through workbookParts, which turns it into named parts, to
// readParts, which zips and reads them; read joins the two steps. Tests that need their own part
// names, namespaces, separators or raw bytes enter that path further down. The tests share
// constants and helpers but no changing state, so they can run alone or in any order.
constexpr const char* mainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* relationshipsNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Ends in a slash so that a type name such as "worksheet" can be appended directly.
// relationshipsNamespace is the same address without the slash and serves as the xmlns:r value, so
// the two can't be swapped.
constexpr const char* relationshipTypes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

using test::sheetXml;

// A styles part whose cellXfs use these number formats in order (index 0 is General).
std::string stylesPart(const std::vector<std::pair<int, std::string>>& customFormats, const std::vector<int>& xfFormats) {
    // The format codes go into an attribute as they come, without escaping. Callers have to pass a
    // quote inside a code as &quot;, or the styles part stops being well-formed.
    std::string xml = std::string("<styleSheet xmlns=\"") + mainNamespace + "\"><numFmts>";
    for (const auto& [id, code] : customFormats)
        xml += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" + code + "\"/>";
    // The General entry takes index 0, so xfFormats[i] becomes style i + 1. With xfFormats {164,
    // 165, 166}, a cell with s="2" gets format 165.
    xml += "</numFmts><cellXfs><xf numFmtId=\"0\"/>";
    for (int id : xfFormats) xml += "<xf numFmtId=\"" + std::to_string(id) + "\" applyNumberFormat=\"1\"/>";
    return xml + "</cellXfs></styleSheet>";
}

// What a test wants to vary in a workbook; workbookParts supplies the rest. It is an aggregate,
// and several tests fill it by position, as in {sheetData, {}, {}, {}}, so reordering or inserting
// fields changes what those tests mean.
struct WorkbookFixture {
    // The row elements as XML, handed to sheetXml; an empty string gives a sheet without rows.
    std::string sheetData;
    std::vector<std::string> sharedStrings;  // <si> contents, as XML
    std::string styles;                      // whole styles part, or none
    std::string workbookPr;                  // attributes of <workbookPr>
};

// Lays out a package with one worksheet named Sheet1, the name that the expected failure messages
// quote. The fixture's strings are pasted in as XML, which lets a test write broken or unusual
// markup on purpose.
std::vector<Part> workbookParts(const WorkbookFixture& fixture) {
    std::string workbook = std::string("<workbook xmlns=\"") + mainNamespace + "\" xmlns:r=\"" +
                           relationshipsNamespace + "\"><workbookPr " + fixture.workbookPr +
                           "/><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    // The parts form the chain the reader has to follow: the package relationships name the
    // workbook, the workbook gives its sheet the id rId1, and the workbook's own relationships
    // turn that id into a part.
    std::vector<Part> parts = {{"_rels/.rels", test::packageRelationshipsXml("xl/workbook.xml")},
                               {"xl/workbook.xml", workbook},
                               {"xl/_rels/workbook.xml.rels", test::workbookRelationshipsXml()},
                               {"xl/worksheets/sheet1.xml", sheetXml(fixture.sheetData)}};
    // The optional parts are added only when the fixture fills them. workbookRelationshipsXml()
    // takes no argument, so the relationships stay the same whether these parts are there or not.
    if (!fixture.sharedStrings.empty())
        parts.push_back({"xl/sharedStrings.xml", test::sharedStringsXml(fixture.sharedStrings)});
    if (!fixture.styles.empty()) parts.push_back({"xl/styles.xml", fixture.styles});
    return parts;
}

// Zips the parts and reads them back without touching the disk. The name Info.xlsx is given here
// because failure messages quote it, so changing it breaks the expected texts further down.
Worksheet readParts(const std::vector<Part>& parts) {
    return readFirstWorksheet(ZipPackage::fromBytes(test::zipParts(parts), "Info.xlsx"));
}

Worksheet read(const WorkbookFixture& fixture) { return readParts(workbookParts(fixture)); }

using test::failureOf;

using Values = std::vector<CellValue>;
// Stands for an empty cell in expected rows. Cells whose text is empty are expected as this too,
// not as an empty string.
const CellValue missing = Missing{};
// Builds the std::string explicitly: a bare character pointer can also convert to bool, and a
// CellValue can hold a truth value as well.
CellValue text(const char* value) { return std::string(value); }
// The 64-bit parameter fixes the kind of value held, so that a plain literal such as 42 becomes
// the integer alternative and isn't left to choose between integer, double and bool.
CellValue integer(std::int64_t value) { return value; }

// Puts one cell of each kind in column B, a row apiece, and compares them with a list in the same
// order. Rows 2 and 3 also test text in column A.
TEST(WorkbookTest, TypesEveryKindOfCell) {
    WorkbookFixture fixture;
    // Cells refer to these by position, counted from 0. Entry 2 is rich text whose runs are joined
    // while its phonetic text is left out; entry 4 is an empty string, which has to come out as
    // Missing.
    fixture.sharedStrings = {
        "<t>Name</t>",
        "<t>Kind</t>",
        // An escape split over two runs is no escape: each run is decoded on its own.
        "<r><t>Ann</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\"> Lee_x00</t></r><r><t>41_</t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>PHONETIC</t></rPh><phoneticPr fontId=\"1\"/>",
        "<t>line_x000D_break and _x005F_x0041_ and _x0041_</t>",
        "<t/>",
    };
    // From row 4 on, column A repeats shared string 0 as a filler. Without it, rows 4, 16, 17 and
    // 18, whose column B is empty, would hold no value and be dropped, and the later rows would no
    // longer line up with the expected list.
    fixture.sheetData =
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>)"
        R"(<row r="2"><c r="A2" t="s"><v>2</v></c><c r="B2" t="s"><v>3</v></c></row>)"
        R"(<row r="3"><c r="A3" t="inlineStr"><is><r><t>in</t></r><r><t>line_x0009_</t></r></is></c>)"
        R"(<c r="B3" t="str"><f>A1&amp;"x"</f><v>formula_x000A_text</v></c></row>)"
        R"(<row r="4"><c r="A4" t="s"><v>0</v></c><c r="B4" t="str"><f>""</f><v></v></c></row>)"
        R"(<row r="5"><c r="A5" t="s"><v>0</v></c><c r="B5" t="e"><f>NA()</f><v>#N/A</v></c></row>)"
        R"(<row r="6"><c r="A6" t="s"><v>0</v></c><c r="B6" t="b"><v>1</v></c></row>)"
        R"(<row r="7"><c r="A7" t="s"><v>0</v></c><c r="B7" t="b"><v>0</v></c></row>)"
        R"(<row r="8"><c r="A8" t="s"><v>0</v></c><c r="B8"><v>42</v></c></row>)"
        R"(<row r="9"><c r="A9" t="s"><v>0</v></c><c r="B9"><v>-7.0</v></c></row>)"
        R"(<row r="10"><c r="A10" t="s"><v>0</v></c><c r="B10"><v>0.1</v></c></row>)"
        R"(<row r="11"><c r="A11" t="s"><v>0</v></c><c r="B11"><v>1E+20</v></c></row>)"
        R"(<row r="12"><c r="A12" t="s"><v>0</v></c><c r="B12"><v>999999999999999</v></c></row>)"
        R"(<row r="13"><c r="A13" t="s"><v>0</v></c><c r="B13"><v>1000000000000000</v></c></row>)"
        R"(<row r="14"><c r="A14" t="s"><v>0</v></c><c r="B14" t="d"><v>2024-02-29T13:45:10.250</v></c></row>)"
        R"(<row r="15"><c r="A15" t="s"><v>0</v></c><c r="B15" t="d"><v>07:30:00</v></c></row>)"
        R"(<row r="16"><c r="A16" t="s"><v>0</v></c><c r="B16" t="s"><v>4</v></c></row>)"
        R"(<row r="17"><c r="A17" t="s"><v>0</v></c><c r="B17" t="inlineStr"><is><t></t></is></c></row>)"
        R"(<row r="18"><c r="A18" t="s"><v>0</v></c><c r="B18"><v/></c></row>)";
    Worksheet sheet = read(fixture);

    EXPECT_EQ(sheet.header, (Values{text("Name"), text("Kind")}));
    // Entry i belongs to sheet row i + 2. In the first, _x000D_ becomes a carriage return, and
    // _x005F_ becomes an underscore that isn't scanned again, so _x005F_x0041_ ends as the literal
    // _x0041_ while the plain _x0041_ becomes A. The pair 999999999999999 and 1e15 sits on either
    // side of the 15-digit limit for integers.
    const std::vector<CellValue> expected = {
        text("line\rbreak and _x0041_ and A"),
        text("formula\ntext"),
        missing,
        text("#N/A"),
        true,
        false,
        integer(42),
        integer(-7),
        0.1,
        1e20,
        integer(999999999999999),
        1e15,
        DateTime{2024, 2, 29, 13, 45, 10, 250},
        TimeOfDay{7, 30, 0},
        missing,
        missing,
        missing,
    };
    // An assertion that ends the test, because the checks below index into sheet.rows and would
    // run past its end if rows were lost.
    ASSERT_EQ(sheet.rows.size(), expected.size());
    // The runs "Ann", " Lee_x00" and "41_" join to Ann Lee_x0041_. Decoding after joining would
    // give Ann LeeA instead.
    EXPECT_EQ(sheet.rows[0].values, (Values{text("Ann Lee_x0041_"), expected[0]}));
    // Here the escape lies whole within the second run, so "in" and "line_x0009_" give inline
    // followed by a tab.
    EXPECT_EQ(sheet.rows[1].values, (Values{text("inline\t"), expected[1]}));
    for (std::size_t i = 2; i < expected.size(); ++i) {
        EXPECT_EQ(sheet.rows[i].values[1], expected[i]) << "row " << sheet.rows[i].rowNumber;
        // Row numbers are those of the sheet, counted from 1 with the header in row 1: rows[2] is
        // sheet row 4.
        EXPECT_EQ(sheet.rows[i].rowNumber, i + 2);
    }
}

// Numbers as producers write them: whole numbers of up to 15 digits are
// integers, longer ones and fractions doubles, read exactly as written.
TEST(WorkbookTest, ReadsNumbersAsWritten) {
    struct Case {
        const char* text;
        CellValue expected;
    };
    // The digit limit counts significant digits: 0000000000000001 has 16 characters yet is the
    // integer 1, while 1234567890123456 becomes a double. Exponents and a zero fraction don't
    // prevent an integer, so 1e3 gives 1000 and 4.0 gives 4. Spaces and tabs around the number are
    // ignored, and -0 loses its sign.
    const std::vector<Case> cases = {
        {"0", integer(0)},
        {"-0", integer(0)},
        {"007", integer(7)},
        {"+12", integer(12)},
        {" 12\t", integer(12)},
        {"123456789012345", integer(123456789012345)},
        {"-999999999999999", integer(-999999999999999)},
        {"1234567890123456", 1234567890123456.0},
        {"0000000000000001", integer(1)},
        {"-5.5", -5.5},
        {"1e3", integer(1000)},
        {"4.0", integer(4)},
        {"0.30000000000000004", 0.30000000000000004},
    };
    std::string sheetData = R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)";
    // Case i lands in sheet row i + 2, below the header, and comes back as rows[i].
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string row = std::to_string(i + 2);
        sheetData += "<row r=\"" + row + "\"><c r=\"A" + row + "\"><v>" + cases[i].text + "</v></c></row>";
    }
    // Filled by position: the rows, one shared string for the header, no styles part and no
    // workbook attributes.
    Worksheet sheet = read({sheetData, {"<t>Number</t>"}, {}, {}});
    ASSERT_EQ(sheet.rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(sheet.rows[i].values[0], cases[i].expected) << cases[i].text;
        // Compares the kind of value held as well. For 1e3 the integer 1000 is wanted, not the
        // double 1000.0, and this line tells a wrong kind apart from a wrong number.
        EXPECT_EQ(sheet.rows[i].values[0].index(), cases[i].expected.index()) << cases[i].text;
    }
}

// Number formats decide whether a number is a date, a time or stays a number.
TEST(WorkbookTest, TypesNumbersByTheirCellStyle) {
    // One number and the format it is shown in; serial is the text put into the cell's v element
    // as it stands.
    struct Case {
        int numberFormatId;
        const char* serial;
        CellValue expected;
    };
    // The whole part of a serial counts days and the fraction is the part of a day: 45000.75 is 15
    // March 2023 plus 0.75 × 24 = 18 hours. Elapsed formats keep the days and clock formats drop
    // them, so 1.25 is 30 hours under format 46 but 6 hours under format 20. Format 55 goes by the
    // number itself: 0.5 reads as a time, 45000 as a date. A number that its format can't show as
    // a date or time stays a double, as -1.5 does under format 14.
    const std::vector<Case> cases = {
        {14, "45000", DateTime{2023, 3, 15}},               // built-in m/d/yyyy
        {22, "45000.75", DateTime{2023, 3, 15, 18}},         // built-in m/d/yy h:mm
        {31, "45000", DateTime{2023, 3, 15}},                // East Asian yyyy"年"m"月"d"日"
        {57, "45000", DateTime{2023, 3, 15}},                // East Asian era date
        {14, "0", DateTime{1900, 1, 0}},                     // Excel's 0 January 1900
        {14, "60", DateTime{1900, 2, 29}},                   // and its 29 February 1900
        {20, "0.5", TimeOfDay{12, 0, 0}},                    // built-in h:mm
        {20, "1.25", TimeOfDay{6, 0, 0}},                    // a time of day drops the day
        {19, "45000.5", TimeOfDay{12, 0, 0}},                // built-in h:mm:ss AM/PM
        {20, "-0.25", -0.25},                                // no time: Excel shows ####
        {46, "1.25", TimeOfDay{30, 0, 0}},                   // built-in [h]:mm:ss
        {55, "0.5", TimeOfDay{12, 0, 0}},                    // a time in Chinese, a date elsewhere
        {55, "45000", DateTime{2023, 3, 15}},
        {164, "45000", DateTime{2023, 3, 15}},               // custom dd/mm/yyyy
        {165, "0.75", TimeOfDay{18, 0, 0}},                  // custom hh:mm AM/PM
        {165, "1.75", TimeOfDay{18, 0, 0}},
        {166, "12.5", text("12.5h")},                        // custom 0.0\h: shown as the sheet shows it
        {167, "3", text("3 days")},                          // custom #,##0 "days"
        {168, "-2.25", text("-2.25")},                       // custom [Red]0.00
        {169, "1.5", TimeOfDay{36, 0, 0}},                   // custom [h]:mm
        {170, "45000", DateTime{2023, 3, 15}},               // custom d
        {171, "0.5", 0.5},                                   // custom # ?/?: a fraction stays a number
        {4, "45000", text("45,000.00")},                     // built-in #,##0.00
        {10, "0.05", text("5.00%")},                         // built-in 0.00%
        {11, "12345", text("1.23E+04")},                     // built-in 0.00E+00
        {12, "0.5", 0.5},                                    // built-in # ?/?
        {49, "12", integer(12)},                             // built-in @: a number stays a number
        {7, "12", integer(12)},                              // a currency whose code depends on the locale
        {14, "-1.5", -1.5},                                  // no date: Excel shows ####
        {46, "-0.5", -0.5},
    };
    std::vector<int> xfFormats;
    std::string sheetData = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Value</t></is></c></row>)";
    // Each case gets its own style entry, even where a format id repeats, which keeps the sums
    // simple: case i uses style i + 1, after the General entry, and sits in sheet row i + 2.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        xfFormats.push_back(cases[i].numberFormatId);
        std::string row = std::to_string(i + 2);
        sheetData += "<row r=\"" + row + "\"><c r=\"A" + row + "\" s=\"" + std::to_string(i + 1) + "\"><v>" +
                     cases[i].serial + "</v></c></row>";
    }
    WorkbookFixture fixture;
    fixture.sheetData = sheetData;
    // Declares just the custom codes. The smaller ids in the cases, such as 14 or 46, have no
    // entry here, so the reader has to know what they mean by itself. In C++ source "0.0\\h" is
    // the code 0.0\h, where the backslash makes the h a literal letter and not an hour.
    fixture.styles = stylesPart({{164, "dd/mm/yyyy"},
                                 {165, "hh:mm AM/PM"},
                                 {166, "0.0\\h"},
                                 {167, "#,##0 &quot;days&quot;"},
                                 {168, "[Red]0.00"},
                                 {169, "[h]:mm"},
                                 {170, "d"},
                                 {171, "# ?/?"}},
                                xfFormats);
    Worksheet sheet = read(fixture);
    ASSERT_EQ(sheet.rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(sheet.rows[i].values[0], cases[i].expected) << "numFmtId " << cases[i].numberFormatId;

    // The same serial in the 1904 date system is four years and a day later.
    fixture.workbookPr = "date1904=\"true\"";
    // The first case is serial 45000 in format 14. The 1904 system moves it by 1462 days: four
    // years with one leap day, 1461 days, lead from 15 March 2023 to 15 March 2027, and one more
    // day to the 16th.
    EXPECT_EQ(read(fixture).rows[0].values[0], CellValue(DateTime{2027, 3, 16}));
}

// A number in a number format arrives as the text the sheet shows, with the
// separators given: in the header as in the data rows, each format read once
// however many cells use it; General numbers, text and truth values stay.
TEST(WorkbookTest, ShowsFormattedNumbersWithTheSeparatorsGiven) {
    WorkbookFixture fixture;
    // The last code has four sections, for positive numbers, negative numbers, zero and text. Its
    // zero section is empty, so a 0 in that format shows nothing and is expected as Missing.
    fixture.styles = stylesPart({{164, "&quot;$&quot;#,##0.00"}, {165, "0.0%"}, {166, "#,##0;-#,##0;;@"}},
                                {164, 165, 166});
    // Some cells leave out or resist the format: B3 has no style and stays the double 0.075, A4 is
    // text and B4 a truth value although both carry a number style, and C4 isn't written at all.
    fixture.sheetData =
        R"(<row r="1"><c r="A1" s="1"><v>2024.5</v></c><c r="B1" t="inlineStr"><is><t>Rate</t></is></c>)"
        R"(<c r="C1" t="inlineStr"><is><t>Count</t></is></c></row>)"
        R"(<row r="2"><c r="A2" s="1"><v>1945.6</v></c><c r="B2" s="2"><v>0.075</v></c><c r="C2" s="3"><v>0</v></c></row>)"
        R"(<row r="3"><c r="A3" s="1"><v>-3</v></c><c r="B3"><v>0.075</v></c><c r="C3" s="3"><v>12345</v></c></row>)"
        R"(<row r="4"><c r="A4" s="1" t="s"><v>0</v></c><c r="B4" s="2" t="b"><v>1</v></c></row>)";
    fixture.sharedStrings = {"<t>text</t>"};
    // The package is kept in a variable because it is read twice, with different separators each
    // time; the second read must not be affected by the first.
    const ZipPackage package = ZipPackage::fromBytes(test::zipParts(workbookParts(fixture)), "Info.xlsx");
    // The decimal separator comes first, then the one between thousands, so 2024.5 in the dollar
    // format becomes $2.024,50.
    const Worksheet german = readFirstWorksheet(package, {",", "."});
    EXPECT_EQ(german.header, (Values{text("$2.024,50"), text("Rate"), text("Count")}));
    ASSERT_EQ(german.rows.size(), 3u);
    EXPECT_EQ(german.rows[0].values, (Values{text("$1.945,60"), text("7,5%"), missing}));  // zero shows nothing
    // The dollar format has a single section, so a negative number gets its minus sign in front of
    // the whole text: -$3,00 and not $-3,00.
    EXPECT_EQ(german.rows[1].values, (Values{text("-$3,00"), 0.075, text("12.345")}));
    EXPECT_EQ(german.rows[2].values, (Values{text("text"), true, missing}));
    // Without separators given, the point marks decimals and the comma groups thousands.
    EXPECT_EQ(readFirstWorksheet(package).rows[0].values, (Values{text("$1,945.60"), text("7.5%"), missing}));
}

// Of an mc:AlternateContent the fallback counts, as written in place (a
// Korean office suite wraps cell formats so); a choice would add a style.
TEST(WorkbookTest, TakesTheFallbackOfAlternateContent) {
    WorkbookFixture fixture;
    // Taking only the fallback gives the formats 0, 14, 20 at indexes 0 to 2. If the choice
    // counted too, the list would be 0, 0, 14, 20: style 1 would leave the 2 a plain number and
    // style 2 would show 0.25 as a date. If the whole element were skipped, style 2 wouldn't
    // exist.
    fixture.styles = std::string("<styleSheet xmlns=\"") + mainNamespace +
                     "\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><cellXfs>"
                     "<xf numFmtId=\"0\"/><mc:AlternateContent><mc:Choice Requires=\"hs\"><xf numFmtId=\"0\"/></mc:Choice>"
                     "<mc:Fallback><xf numFmtId=\"14\"/></mc:Fallback></mc:AlternateContent><xf numFmtId=\"20\"/>"
                     "</cellXfs></styleSheet>";
    fixture.sheetData = R"(<row><c t="inlineStr"><is><t>A</t></is></c><c t="inlineStr"><is><t>B</t></is></c></row>)"
                        R"(<row><c s="1"><v>2</v></c><c s="2"><v>0.25</v></c></row>)";
    Worksheet sheet = read(fixture);
    ASSERT_EQ(sheet.rows.size(), 1u);
    // With the right indexes, serial 2 in format 14 is 2 January 1900 and 0.25 in format 20 is a
    // quarter of a day, 06:00.
    EXPECT_EQ(sheet.rows[0].values, (Values{DateTime{1900, 1, 2}, TimeOfDay{6, 0, 0}}));
}

// The header row is the first row holding a value; columns run from the
// leftmost column holding a value to the last header; rows without a value
// in those columns are no data rows, and values right of the header go.
TEST(WorkbookTest, BoundsTheTableByTheValuesItHolds) {
    WorkbookFixture fixture;
    fixture.styles = stylesPart({}, {14});
    // Row 2 holds a styled blank and an empty string, neither of which counts as a value, so row 3
    // is the header. F4 and G7 lie right of the last header in column E: the first is cut off, the
    // second leaves row 7 without a value in the table. Row 5 isn't written, and row 8 carries
    // styles only.
    fixture.sheetData =
        R"(<row r="2" s="1" customFormat="1"><c r="B2" s="1"/><c r="C2" t="inlineStr"><is><t></t></is></c></row>)"
        R"(<row r="3"><c r="C3" t="inlineStr"><is><t>Name</t></is></c><c r="E3" t="inlineStr"><is><t>City</t></is></c></row>)"
        R"(<row r="4"><c r="B4"><v>1</v></c><c r="C4" t="inlineStr"><is><t>Ann</t></is></c><c r="F4"><v>9</v></c></row>)"
        R"(<row r="6"><c r="C6" t="inlineStr"><is><t>Bo</t></is></c><c r="E6" t="inlineStr"><is><t>Oslo</t></is></c></row>)"
        R"(<row r="7"><c r="G7"><v>5</v></c></row>)"
        R"(<row r="8" s="1" customFormat="1"><c r="B8" s="1"/><c r="C8" s="1"/></row>)";
    Worksheet sheet = read(fixture);
    // Column B, set by the 1 in B4 although no header stands above it. The left edge comes from
    // the data rows as well as from the header.
    EXPECT_EQ(sheet.firstColumn, 2u);
    // The header spans B to E, so columns B and D appear as Missing to keep each position in step
    // with the rows' values.
    EXPECT_EQ(sheet.header, (Values{missing, text("Name"), missing, text("City")}));
    ASSERT_EQ(sheet.rows.size(), 2u);
    // Dropped and absent rows leave gaps in the numbers: the two data rows keep their sheet
    // numbers 4 and 6.
    EXPECT_EQ(sheet.rows[0].rowNumber, 4u);
    EXPECT_EQ(sheet.rows[0].values, (Values{integer(1), text("Ann"), missing, missing}));
    EXPECT_EQ(sheet.rows[1].rowNumber, 6u);
    EXPECT_EQ(sheet.rows[1].values, (Values{missing, text("Bo"), missing, text("Oslo")}));
}

// Tables whose cells are nearly all empty read in full, each row keeping
// only the values it holds: many tags with only the names filled in, and a
// stray header at the sheet's last column.
TEST(WorkbookTest, ReadsSparseTables) {
    // A table given by its size, so that the XML can be generated in a loop.
    struct Case {
        const char* what;
        std::uint32_t lastColumn;  // of the header, which is filled from A to here, or A and this column only
        bool fullHeader;
        std::uint32_t rows;
    };
    // The first case spans 60,000 × 100 = 6 million positions for 60,000 names. The second spans
    // 300 × 16,384, about 4.9 million, for 300 names. A reader that stored a value for every
    // position would need room for all of these.
    const Case cases[] = {
        {"100 tags over 60,000 rows, only names filled", 100, true, 60000},
        {"a stray header in column XFD", maxSheetColumn, false, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string sheetData = "<row r=\"1\">";
        for (std::uint32_t column = 1; column <= c.lastColumn; ++column) {
            // For the stray header only column 1 and the last column are written; the columns
            // between them are left out of the XML entirely, not written as empty cells.
            if (!c.fullHeader && column != 1 && column != c.lastColumn) continue;
            sheetData += "<c r=\"" + columnName(column) + "1\" t=\"inlineStr\"><is><t>Tag " +
                         std::to_string(column) + "</t></is></c>";
        }
        sheetData += "</row>";
        // Data starts in sheet row 2, so the last row is c.rows + 1. Each name carries its own row
        // number, which lets the checks notice a shifted row.
        for (std::uint32_t row = 2; row <= c.rows + 1; ++row)
            sheetData += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) +
                         "\" t=\"inlineStr\"><is><t>Name " + std::to_string(row) + "</t></is></c></row>";
        Worksheet sheet = read({sheetData, {}, {}, {}});

        // The header is as wide as its last filled column, gaps included: 16,384 entries in the
        // second case, although just two are written.
        ASSERT_EQ(sheet.header.size(), c.lastColumn);
        EXPECT_EQ(sheet.header.back(), text(("Tag " + std::to_string(c.lastColumn)).c_str()));
        ASSERT_EQ(sheet.rows.size(), c.rows);
        // The braces copy both rows, so changing row here wouldn't touch the sheet. The first and
        // last row stand for the rest.
        for (const SheetRow& row : {sheet.rows.front(), sheet.rows.back()}) {
            ASSERT_EQ(row.values.size(), c.lastColumn);
            EXPECT_EQ(row.values[0], text(("Name " + std::to_string(row.rowNumber)).c_str()));
            EXPECT_EQ(row.values[1], missing);
            EXPECT_EQ(row.values.at(c.lastColumn - 1), missing);
            EXPECT_EQ(row.values.cells().size(), 1u);  // the empty cells take no room
        }
    }
}

// A row read by column gives Missing for its empty cells and refuses a
// column past its width, whether built from its cells or written out in full.
TEST(WorkbookTest, RowValuesGiveOneValuePerColumn) {
    // Two ways to build the same row: from one value per column, or from a width and pairs of a
    // column, counted from 0, and its value.
    const Values dense = {missing, text("Ann"), missing, integer(3), missing};
    const RowValues fromDense(dense);
    const RowValues fromCells(5, {{1, text("Ann")}, {3, integer(3)}});
    EXPECT_EQ(fromDense, fromCells);
    // Building from the full list drops the Missing entries, leaving the two values in columns 1
    // and 3. This is what lets the two forms compare equal.
    EXPECT_EQ(fromDense.cells().size(), 2u);
    // Both ways of reading a column have to agree with the full list, for the gaps as well as for
    // the values.
    for (std::size_t column = 0; column < dense.size(); ++column) {
        EXPECT_EQ(fromCells[column], dense[column]) << column;
        EXPECT_EQ(fromCells.at(column), dense[column]) << column;
    }
    // The width is 5, so column 4 is the last one allowed. The cast marks the result as unused on
    // purpose.
    EXPECT_THROW((void)fromCells.at(5), std::out_of_range);
    // Both rows hold the same cells in columns 1 and 3 and differ only in width, 5 against 4, so
    // equality has to take the width into account.
    EXPECT_NE(fromDense, RowValues(Values{missing, text("Ann"), missing, integer(3)}));  // narrower
}

// A sheet with nothing in it is a valid result and not a failure: no header, no rows and no
// exception.
TEST(WorkbookTest, ASheetWithoutValuesIsAnEmptyTable) {
    // The second sheet holds a cell with a style but no value, which counts as empty just like a
    // sheet without rows.
    for (const char* sheetData : {"", R"(<row r="1"><c r="A1" s="0"/></row>)"}) {
        Worksheet sheet = read({sheetData, {}, {}, {}});
        EXPECT_TRUE(sheet.header.empty());
        EXPECT_TRUE(sheet.rows.empty());
    }
    // One row with a value becomes the header and leaves no data rows, so a caller can tell this
    // sheet from an empty one by its header.
    Worksheet headerOnly = read({R"(<row><c t="inlineStr"><is><t>Name</t></is></c></row>)", {}, {}, {}});
    EXPECT_EQ(headerOnly.header, (Values{text("Name")}));
    EXPECT_TRUE(headerOnly.rows.empty());
}

// Rows without r count on from the previous row, cells without r from the
// previous cell; a row without r takes the number its first cell names.
TEST(WorkbookTest, PlacesCellsAndRowsWithoutReferences) {
    // The rows land in 1, 2, 5, 6 and 9. The fourth counts on from the given 5, and the last would
    // be 7 but takes 9 from its first cell, B9. This holds only for a row without r: if the row
    // gives a number, a cell naming another one is refused, as the B3 case of
    // NamesTheCellItCannotRead shows.
    Worksheet sheet = read({R"(<row><c t="inlineStr"><is><t>A</t></is></c><c t="inlineStr"><is><t>B</t></is></c></row>)"
                            R"(<row><c><v>1</v></c><c r="C2"><v>3</v></c></row>)"
                            R"(<row r="5"><c r="B5"><v>2</v></c></row>)"
                            R"(<row><c><v>6</v></c></row>)"
                            R"(<row><c r="B9"><v>9</v></c></row>)",
                            {}, {}, {}});
    EXPECT_EQ(sheet.header, (Values{text("A"), text("B")}));
    ASSERT_EQ(sheet.rows.size(), 4u);
    EXPECT_EQ(sheet.rows[0].rowNumber, 2u);
    EXPECT_EQ(sheet.rows[0].values, (Values{integer(1), missing}));  // C2 lies right of the table
    EXPECT_EQ(sheet.rows[1].rowNumber, 5u);
    EXPECT_EQ(sheet.rows[1].values, (Values{missing, integer(2)}));
    EXPECT_EQ(sheet.rows[2].rowNumber, 6u);
    EXPECT_EQ(sheet.rows[3].rowNumber, 9u);
}

// Feeds the reader one bad sheet at a time and checks that the message leads to the place:
// workbook, sheet, then the cell, or the row where the row itself is at fault. XML that can't be
// parsed is reported by its part name instead.
TEST(WorkbookTest, NamesTheCellItCannotRead) {
    struct Case {
        const char* sheetData;
        const char* message;
    };
    // Each case is read with one shared string and two styles, hence "the workbook has 1" and "has
    // 2". Leading zeros are fine in an index, so 0000000001 is read as 1 and then found missing,
    // but a sign or a value too large to hold is refused as no number. XFE and 1048577 are each
    // one past the last column and row. A formula without a v element is refused, also for text;
    // with an empty v, text is accepted elsewhere in these tests as an empty result, whereas a
    // number or truth value is refused.
    const std::vector<Case> cases = {
        {R"(<row r="2"><c r="B2" t="s"><v>5</v></c></row>)",
         "workbook 'Info.xlsx', sheet 'Sheet1', cell B2: shared string 5 does not exist (the workbook has 1)"},
        {R"(<row r="2"><c r="B2" t="s"><v>0000000001</v></c></row>)",
         "workbook 'Info.xlsx', sheet 'Sheet1', cell B2: shared string 1 does not exist (the workbook has 1)"},
        {R"(<row r="2"><c r="B2" t="s"><v>+0</v></c></row>)",
         "workbook 'Info.xlsx', sheet 'Sheet1', cell B2: the shared string index '+0' is not a number"},
        {R"(<row r="2"><c r="B2" t="s"><v>99999999999999999999999</v></c></row>)",
         "workbook 'Info.xlsx', sheet 'Sheet1', cell B2: the shared string index '99999999999999999999999' is not a "
         "number"},
        {R"(<row r="2"><c r="B2" s="7"><v>1</v></c></row>)",
         "workbook 'Info.xlsx', sheet 'Sheet1', cell B2: the cell's style 7 does not exist (the workbook has 2)"},
        {R"(<row r="2"><c r="B2" s="1x"><v>1</v></c></row>)",
         "workbook 'Info.xlsx', sheet 'Sheet1', cell B2: the style index '1x' is not a number"},
        {R"(<row r="2"><c r="XFE2"><v>1</v></c></row>)",
         "workbook 'Info.xlsx', sheet 'Sheet1', cell XFE2: the cell lies past the sheet's limits"},
        {R"(<row r="1048577"><c><v>1</v></c></row>)",
         "workbook 'Info.xlsx', sheet 'Sheet1', row 1048577: the row lies past the sheet's last row"},
        {R"(<row r="2"><c r="B2"><v>1e400</v></c></row>)",
         "workbook 'Info.xlsx', sheet 'Sheet1', cell B2: the number '1e400' is too large to be read"},
        {R"(<row r="2"><c r="B2"><v>nan</v></c></row>)",
         "workbook 'Info.xlsx', sheet 'Sheet1', cell B2: the number 'nan' is not a number Excel can hold"},
        {R"(<row r="2"><c r="B2"><v>12abc</v></c></row>)",
         "workbook 'Info.xlsx', sheet 'Sheet1', cell B2: the number '12abc' cannot be read"},
        {R"(<row r="2"><c r="B2" t="b"><v>yes</v></c></row>)",
         "workbook 'Info.xlsx', sheet 'Sheet1', cell B2: the truth value 'yes' is neither 1 nor 0"},
        {R"(<row r="2"><c r="B2" t="d"><v>2023-02-29</v></c></row>)",
         "workbook 'Info.xlsx', sheet 'Sheet1', cell B2: the date '2023-02-29' is not an ISO 8601 date"},
        {R"(<row r="2"><c r="B2" t="d"><v>-1:-5</v></c></row>)",
         "workbook 'Info.xlsx', sheet 'Sheet1', cell B2: the date '-1:-5' is not an ISO 8601 date, time or date-time"},
        {R"(<row r="2"><c r="C2"><v>1</v></c><c r="B2"><v>1</v></c></row>)",
         "workbook 'Info.xlsx', sheet 'Sheet1', cell B2: the cell comes after cell C2"},
        {R"(<row r="3"><c><v>1</v></c></row><row r="2"><c><v>1</v></c></row>)",
         "workbook 'Info.xlsx', sheet 'Sheet1', row 2: the row comes after row 3"},
        {R"(<row r="2"><c r="B3"><v>1</v></c></row>)",
         "workbook 'Info.xlsx', sheet 'Sheet1', cell B3: the cell stands in row 2 of the file"},
        // A formula without its result, as programs that do not calculate write it.
        {R"(<row r="2"><c r="B2"><f>1+2</f></c></row>)",
         "workbook 'Info.xlsx', sheet 'Sheet1', cell B2: the cell holds a formula whose result is not stored in the "
         "file (the program that wrote it does not calculate formulas). Open the workbook in Excel or LibreOffice "
         "Calc and save it, so that the results are stored, then run Paperloom again."},
        {R"(<row r="2"><c r="B2"><f>1+2</f><v></v></c></row>)",
         "workbook 'Info.xlsx', sheet 'Sheet1', cell B2: the cell holds a formula whose result is not stored"},
        {R"(<row r="2"><c r="B2" t="b"><f>TRUE()</f><v/></c></row>)",
         "workbook 'Info.xlsx', sheet 'Sheet1', cell B2: the cell holds a formula whose result is not stored"},
        {R"(<row r="2"><c r="B2" t="str"><f t="shared" si="0"/></c></row>)",
         "workbook 'Info.xlsx', sheet 'Sheet1', cell B2: the cell holds a formula whose result is not stored"},
        {R"(<row r="2"><c r="B2" t="x"><v>1</v></c></row>)",
         "workbook 'Info.xlsx', sheet 'Sheet1', cell B2: the cell has the unknown type 'x'"},
        {R"(<row r="2"><c r="B2"><v>1</v></row>)",
         "workbook 'Info.xlsx': xl/worksheets/sheet1.xml is not well-formed XML"},
    };
    for (const Case& c : cases) {
        // The style list {14} gives two styles, because stylesPart puts General in front of it.
        WorkbookFixture fixture{c.sheetData, {"<t>only</t>"}, stylesPart({}, {14}), {}};
        std::string message = failureOf([&] { read(fixture); });
        // Compares only as much of the message as the case spells out. That lets later formula
        // cases stop after the first sentence, since one case before them checks the advice in
        // full.
        EXPECT_EQ(message.substr(0, std::string(c.message).size()), c.message) << c.sheetData;
    }
}

// The workbook, its sheets and their parts are found through relationships,
// whatever the producer named them.
TEST(WorkbookTest, FindsTheFirstWorksheetThroughRelationships) {
    const std::string worksheetType = std::string(relationshipTypes) + "worksheet";
    const std::string chartsheetType = std::string(relationshipTypes) + "chartsheet";
    // The first sheet listed is a chart and has to be passed over; the next is hidden but is a
    // worksheet, so it is the one to read. The third has the tempting marks of a first sheet,
    // sheetId 1, rId1 and the file name sheet1.xml, and must not be chosen.
    std::string workbook = std::string("<workbook xmlns=\"") + mainNamespace + "\" xmlns:r=\"" +
                           relationshipsNamespace + "\"><sheets>"
                           R"(<sheet name="Chart" sheetId="3" r:id="rId9"/>)"
                           R"(<sheet name="Hidden" sheetId="2" state="hidden" r:id="rId5"/>)"
                           R"(<sheet name="Later" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    // Targets come in both forms: with a leading slash they count from the package root, without
    // one from the workbook's folder, xl. Two of them differ in case from the parts below,
    // Data.xml against data.xml and sharedStrings.xml against SharedStrings.xml, and still have to
    // be found.
    std::string relationships =
        std::string(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)") +
        "<Relationship Id=\"rId1\" Type=\"" + worksheetType + "\" Target=\"/xl/worksheets/sheet1.xml\"/>" +
        "<Relationship Id=\"rId5\" Type=\"" + worksheetType + "\" Target=\"/xl/worksheets/Data.xml\"/>" +
        "<Relationship Id=\"rId9\" Type=\"" + chartsheetType + "\" Target=\"chartsheets/sheet1.xml\"/>" +
        "<Relationship Id=\"rId2\" Type=\"" + relationshipTypes + "sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>" +
        "</Relationships>";
    // The workbook is called book.xml, so its relationships are in xl/_rels/book.xml.rels. It has
    // to stay at index 1, because the test replaces parts[1] later on.
    std::vector<Part> parts = {
        {"_rels/.rels", std::string(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                                    R"(<Relationship Id="rId1" Type=")") +
                            relationshipTypes + R"(officeDocument" Target="/xl/book.xml"/></Relationships>)"},
        {"xl/book.xml", workbook},
        {"xl/_rels/book.xml.rels", relationships},
        {"xl/chartsheets/sheet1.xml", "<chartsheet/>"},
        {"xl/worksheets/sheet1.xml", sheetXml(R"(<row><c t="inlineStr"><is><t>Wrong</t></is></c></row>)")},
        {"xl/worksheets/data.xml", sheetXml(R"(<row><c t="s"><v>0</v></c></row><row><c t="s"><v>1</v></c></row>)")},
        {"xl/SharedStrings.xml",
         std::string("<sst xmlns=\"") + mainNamespace + "\"><si><t>Name</t></si><si><t>Ann</t></si></sst>"},
    };
    Worksheet sheet = readParts(parts);
    // A header of "Wrong" here would mean that the sheet was picked by its file name, id or number
    // and not by its place in the workbook's list.
    EXPECT_EQ(sheet.header, (Values{text("Name")}));
    ASSERT_EQ(sheet.rows.size(), 1u);
    EXPECT_EQ(sheet.rows[0].values, (Values{text("Ann")}));

    // Only a chart sheet: nothing to read.
    parts[1].content = std::string("<workbook xmlns=\"") + mainNamespace + "\" xmlns:r=\"" + relationshipsNamespace +
                       R"("><sheets><sheet name="Chart" sheetId="3" r:id="rId9"/></sheets></workbook>)";
    // The relationships still name two worksheets at this point, but the workbook no longer lists
    // them, and it is the workbook's list that counts. The whole message is compared here, not
    // just its beginning.
    EXPECT_EQ(failureOf([&] { readParts(parts); }),
              "workbook 'Info.xlsx' holds no worksheet (only chart sheets or none at all); put the table on a "
              "worksheet, make it the first one and save the workbook again.");
}

// Strict SpreadsheetML: other namespaces and relationship types, same table.
TEST(WorkbookTest, ReadsStrictWorkbooks) {
    const std::string strictMain = "http://purl.oclc.org/ooxml/spreadsheetml/main";
    // Ends in a slash for appending type names; the workbook part cuts that slash off again to get
    // the namespace for its r prefix.
    const std::string strictTypes = "http://purl.oclc.org/ooxml/officeDocument/relationships/";
    // The workbook and the sheet use the prefix x while the styles part uses a default namespace,
    // so elements have to be recognised by namespace and not by how their names are written. The
    // date flag is given as 1 here and as true in the format test; both forms have to work.
    std::vector<Part> parts = {
        {"_rels/.rels", R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                        R"(<Relationship Id="rId1" Type=")" + strictTypes +
                            R"(officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml", "<x:workbook xmlns:x=\"" + strictMain + "\" xmlns:r=\"" + strictTypes.substr(0, strictTypes.size() - 1) +
                                "\" conformance=\"strict\"><x:workbookPr date1904=\"1\"/><x:sheets>"
                                "<x:sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></x:sheets></x:workbook>"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type=")" + strictTypes + R"(worksheet" Target="worksheets/sheet1.xml"/>)"
         R"(<Relationship Id="rId2" Type=")" + strictTypes + R"(styles" Target="styles.xml"/></Relationships>)"},
        {"xl/styles.xml", "<styleSheet xmlns=\"" + strictMain +
                              "\"><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>"},
        {"xl/worksheets/sheet1.xml",
         "<x:worksheet xmlns:x=\"" + strictMain + "\"><x:sheetData>"
         R"(<x:row r="1"><x:c r="A1" t="inlineStr"><x:is><x:t>When</x:t></x:is></x:c></x:row>)"
         R"(<x:row r="2"><x:c r="A2" s="1"><x:v>0</x:v></x:c></x:row>)"
         R"(<x:row r="3"><x:c r="A3" t="d"><x:v>2020-01-01</x:v></x:c></x:row>)"
         "</x:sheetData></x:worksheet>"},
    };
    Worksheet sheet = readParts(parts);
    EXPECT_EQ(sheet.header, (Values{text("When")}));
    ASSERT_EQ(sheet.rows.size(), 2u);
    // Serial 0 in the 1904 date system is its first day, 1 January 1904, and not the 0 January
    // 1900 of the default system.
    EXPECT_EQ(sheet.rows[0].values, (Values{DateTime{1904, 1, 1}}));
    EXPECT_EQ(sheet.rows[1].values, (Values{DateTime{2020, 1, 1}}));  // ISO dates ignore the 1904 flag
}

// Input that isn't a zip package has to end in a failure that names the file, whether opening the
// package or reading the sheet notices it first; the lambda covers both steps.
TEST(WorkbookTest, RefusesFilesThatAreNoWorkbook) {
    const std::string notZip = "Name,City\nAnn,Oslo\n";
    // Eight leading bytes and 504 zeros make 512 bytes. The lengths are given explicitly because
    // zero bytes would end an ordinary C string.
    const std::string encrypted = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0');
    for (const std::string& bytes : {notZip, encrypted}) {
        std::string message = failureOf([&] { readFirstWorksheet(ZipPackage::fromBytes(bytes, "folder/Info.xlsx")); });
        // The name is expected exactly as it was passed in, with its folder and in quotes. The
        // message itself is printed if the search fails.
        EXPECT_NE(message.find("'folder/Info.xlsx'"), std::string::npos) << message;
    }
    // For these bytes the message also has to tell the user what to do. Only a fragment is
    // searched for, so the wording around it can change.
    EXPECT_NE(failureOf([&] { readFirstWorksheet(ZipPackage::fromBytes(encrypted, "locked.xlsx")); }).find("remove its password"),
              std::string::npos);
}

} // namespace
} // namespace paperloom::ooxml
