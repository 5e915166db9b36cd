// Workbooks written at test time by real producers (LibreOffice Calc,
// openpyxl, XlsxWriter) give one and the same table, cell by cell. Each test
// skips when its producer is not installed.

#include "platform/ooxml/xlsx/Workbook.h"
#include "platform/ooxml/zip/ZipPackage.h"
#include "tests/support/CellValuePrinting.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/PackageBuilder.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace paperloom::ooxml {
namespace {

// Paths configured by the build: the interpreter that has the Python
// producers, soffice, and the folder of the producer scripts (empty when absent).
constexpr const char* python = PAPERLOOM_TEST_PYTHON;
// An empty string makes the LibreOffice tests skip, so the macro has to be defined as a string
// literal even where soffice is absent.
constexpr const char* soffice = PAPERLOOM_TEST_SOFFICE;
// Joined with a script's file name in writeWithPython to form the path handed to the interpreter.
constexpr const char* scripts = PAPERLOOM_PRODUCER_SCRIPTS;

using Values = std::vector<CellValue>;

// The one expectation shared by the producers: the file differs in its inner layout from one to
// the next, but the values read must not. A change to the table has to be made here, in the flat
// spreadsheet below and in the producer scripts together.
void expectTheTable(const std::filesystem::path& workbook) {
    Worksheet sheet = test::readWorksheet(workbook);
    EXPECT_EQ(sheet.firstColumn, 1u);
    // The parentheses around Values{...} are needed: the preprocessor does not treat braces as
    // grouping, so the commas inside would otherwise split into extra macro arguments.
    EXPECT_EQ(sheet.header, (Values{std::string("Name"), std::string("Count"), std::string("Price"),
                                    std::string("Paid"), std::string("Born"), std::string("Start"),
                                    std::string("Note")}));
    // Fatal, because the lines below index rows 0 and 1 and would read past the end of a shorter
    // table.
    ASSERT_EQ(sheet.rows.size(), 2u);
    // Row numbers are those of the sheet, counted from 1. The header takes row 1, so the first
    // data row is 2.
    EXPECT_EQ(sheet.rows[0].rowNumber, 2u);
    // The comparison covers the type as well as the value. The whole number 3 must arrive as an
    // integer and 2.5 as a double, and the date and the time must be recognised as such although a
    // workbook stores both as plain numbers with a format.
    EXPECT_EQ(sheet.rows[0].values, (Values{std::string("Ann"), std::int64_t{3}, 2.5, true, DateTime{2001, 2, 3},
                                            TimeOfDay{8, 30, 0}, std::string("first")}));
    EXPECT_EQ(sheet.rows[1].rowNumber, 3u);
    // The name is spelled out as UTF-8 bytes, so it does not depend on the encoding of this
    // source. 0.1 is compared exactly, which holds only if the stored text reads back to the same
    // double. The last cell has no value and must come out as Missing, not as an empty string.
    EXPECT_EQ(sheet.rows[1].values, (Values{std::string("Zo\xC3\xAB"), std::int64_t{-12}, 0.1, false,
                                            DateTime{1999, 12, 31, 13, 45}, TimeOfDay{23, 59, 59}, Missing{}}));
}

// The command goes through the shell, so quoting and redirections in it take effect. The callers
// only compare the result with 0, since the form of any other value depends on the platform.
int run(const std::string& command) { return std::system(command.c_str()); }

// Single quotes keep spaces and shell characters in the path literal. The path must not contain a
// single quote itself, as that would end the quoting early.
std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// The skip and assert macros return from this function only, not from the test that calls it. That
// is enough here because each test consists of this one call; a test that goes on afterwards would
// have to check the outcome first.
void writeWithPython(const char* script, const char* module) {
    // Tested before any command is built: with an empty interpreter name the command line would
    // begin with its option.
    if (std::string(python).empty()) GTEST_SKIP() << "no python3 interpreter found";
    // Importing the module is a cheap probe for its presence, with the traceback discarded. A
    // missing module skips the test, whereas a script that fails once the module is there counts
    // as a real failure below.
    if (run(std::string(python) + " -c 'import " + module + "' 2>/dev/null") != 0)
        GTEST_SKIP() << "python module " << module << " is not installed";
    // Kept in scope until expectTheTable has read the workbook at the end of the function.
    test::TempDirectory directory;
    const std::filesystem::path workbook = directory.path() / "table.xlsx";
    // The script receives the output path as its only argument and has to exit with 0. The timeout
    // command ends a hanging script after 120 seconds and then exits with a non-zero status, so a
    // hang shows up as a failure and does not block the run.
    ASSERT_EQ(run(std::string("timeout 120 ") + python + " " + quoted(std::filesystem::path(scripts) / script) +
                  " " + quoted(workbook)),
              0);
    expectTheTable(workbook);
}

// The script and the module are given separately, because the module is probed by import before
// the script is run.
TEST(RealProducerTest, OpenpyxlWorkbook) { writeWithPython("write_openpyxl.py", "openpyxl"); }

TEST(RealProducerTest, XlsxWriterWorkbook) { writeWithPython("write_xlsxwriter.py", "xlsxwriter"); }

// A flat OpenDocument spreadsheet with typed cells, converted by LibreOffice Calc.
constexpr const char* flatSpreadsheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
 <number:date-style style:name="D"><number:day number:style="long"/><number:text>/</number:text><number:month number:style="long"/><number:text>/</number:text><number:year number:style="long"/></number:date-style>
 <number:date-style style:name="DT"><number:day number:style="long"/><number:text>/</number:text><number:month number:style="long"/><number:text>/</number:text><number:year number:style="long"/><number:text> </number:text><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/></number:date-style>
 <number:time-style style:name="T"><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:time-style>
 <number:boolean-style style:name="B"><number:boolean/></number:boolean-style>
 <style:style style:name="cD" style:family="table-cell" style:data-style-name="D"/>
 <style:style style:name="cDT" style:family="table-cell" style:data-style-name="DT"/>
 <style:style style:name="cT" style:family="table-cell" style:data-style-name="T"/>
 <style:style style:name="cB" style:family="table-cell" style:data-style-name="B"/>
</office:automatic-styles>
<office:body><office:spreadsheet>
<table:table table:name="Table">
<table:table-row>
 <table:table-cell office:value-type="string"><text:p>Name</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>Count</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>Price</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>Paid</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>Born</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>Start</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>Note</text:p></table:table-cell>
</table:table-row>
<table:table-row>
 <table:table-cell office:value-type="string"><text:p>Ann</text:p></table:table-cell>
 <table:table-cell office:value-type="float" office:value="3"><text:p>3</text:p></table:table-cell>
 <table:table-cell office:value-type="float" office:value="2.5"><text:p>2.5</text:p></table:table-cell>
 <table:table-cell table:style-name="cB" office:value-type="boolean" office:boolean-value="true"><text:p>TRUE</text:p></table:table-cell>
 <table:table-cell table:style-name="cD" office:value-type="date" office:date-value="2001-02-03"><text:p>03/02/2001</text:p></table:table-cell>
 <table:table-cell table:style-name="cT" office:value-type="time" office:time-value="PT08H30M00S"><text:p>08:30:00</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>first</text:p></table:table-cell>
</table:table-row>
<table:table-row>
 <table:table-cell office:value-type="string"><text:p>Zoë</text:p></table:table-cell>
 <table:table-cell office:value-type="float" office:value="-12"><text:p>-12</text:p></table:table-cell>
 <table:table-cell office:value-type="float" office:value="0.1"><text:p>0.1</text:p></table:table-cell>
 <table:table-cell table:style-name="cB" office:value-type="boolean" office:boolean-value="false"><text:p>FALSE</text:p></table:table-cell>
 <table:table-cell table:style-name="cDT" office:value-type="date" office:date-value="1999-12-31T13:45:00"><text:p>31/12/1999 13:45</text:p></table:table-cell>
 <table:table-cell table:style-name="cT" office:value-type="time" office:time-value="PT23H59M59S"><text:p>23:59:59</text:p></table:table-cell>
 <table:table-cell table:style-name="cD"/>
</table:table-row>
</table:table>
<table:table table:name="Ignored"><table:table-row><table:table-cell office:value-type="string"><text:p>not read</text:p></table:table-cell></table:table-row></table:table>
</office:spreadsheet></office:body></office:document>
)";

// LibreOffice Calc's .xlsx of the flat spreadsheet text, saved as stem.fods in
// directory: stem.xlsx beside it. A private profile, so the conversion neither
// meets nor disturbs a running LibreOffice.
void convertWithCalc(const test::TempDirectory& directory, const std::string& stem, const char* flatText) {
    // The .fods extension marks the flat, single-file XML form of an OpenDocument spreadsheet.
    // Calc names its output after the source's stem, so \"table\" yields table.xlsx, and the
    // caller opens that name.
    const std::filesystem::path source = directory.path() / (stem + ".fods");
    test::writeFile(source, flatText);
    const std::string command = "timeout 180 " + std::string(soffice) + " -env:UserInstallation=file://" +
                                (directory.path() / "lo-profile").string() +
                                " --headless --convert-to xlsx --outdir " + quoted(directory.path()) + " " +
                                quoted(source) + " >/dev/null 2>&1";
    // The command is printed on failure so that it can be repeated by hand, as its own output is
    // gone. The assertion returns only from this helper, so the callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_EQ(run(command), 0) << command;
}

TEST(RealProducerTest, LibreOfficeCalcWorkbook) {
    if (std::string(soffice).empty()) GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    test::TempDirectory directory;
    ASSERT_NO_FATAL_FAILURE(convertWithCalc(directory, "table", flatSpreadsheet));
    // The flat spreadsheet has a second table named Ignored. Matching the shared expectation
    // therefore also shows that only the first sheet is read. Its last cell carries a date style
    // without a value, which has to become Missing.
    expectTheTable(directory.path() / "table.xlsx");
}

// Money and percentages as a user of LibreOffice Calc formats them: each
// arrives as the text the sheet shows.
constexpr const char* formattedSpreadsheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
 <number:currency-style style:name="USD"><number:currency-symbol number:language="en" number:country="US">$</number:currency-symbol><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:currency-style>
 <number:currency-style style:name="EUR"><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1" number:grouping="true"/><number:text> </number:text><number:currency-symbol number:language="de" number:country="DE">€</number:currency-symbol></number:currency-style>
 <number:percentage-style style:name="P2"><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1"/><number:text>%</number:text></number:percentage-style>
 <number:percentage-style style:name="P1"><number:number number:decimal-places="1" number:min-decimal-places="1" number:min-integer-digits="1"/><number:text>%</number:text></number:percentage-style>
 <style:style style:name="cUSD" style:family="table-cell" style:data-style-name="USD"/>
 <style:style style:name="cEUR" style:family="table-cell" style:data-style-name="EUR"/>
 <style:style style:name="cP2" style:family="table-cell" style:data-style-name="P2"/>
 <style:style style:name="cP1" style:family="table-cell" style:data-style-name="P1"/>
</office:automatic-styles>
<office:body><office:spreadsheet>
<table:table table:name="Table">
<table:table-row>
 <table:table-cell office:value-type="string"><text:p>Name</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>Dollars</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>Euros</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>Rate</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>Share</text:p></table:table-cell>
</table:table-row>
<table:table-row>
 <table:table-cell office:value-type="string"><text:p>Ann</text:p></table:table-cell>
 <table:table-cell table:style-name="cUSD" office:value-type="currency" office:currency="USD" office:value="1945.6"><text:p>$1,945.60</text:p></table:table-cell>
 <table:table-cell table:style-name="cEUR" office:value-type="currency" office:currency="EUR" office:value="-1234.5"><text:p>-1,234.50 €</text:p></table:table-cell>
 <table:table-cell table:style-name="cP2" office:value-type="percentage" office:value="0.05"><text:p>5.00%</text:p></table:table-cell>
 <table:table-cell table:style-name="cP1" office:value-type="percentage" office:value="0.075"><text:p>7.5%</text:p></table:table-cell>
</table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document>
)";

TEST(RealProducerTest, LibreOfficeCalcMoneyAndPercentagesReadAsTheSheetShowsThem) {
    if (std::string(soffice).empty()) GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    test::TempDirectory directory;
    ASSERT_NO_FATAL_FAILURE(convertWithCalc(directory, "money", formattedSpreadsheet));
    // The package is opened once and read with two sets of separators below, so any difference
    // between the results comes from the separators and not from another conversion.
    const ZipPackage package = ZipPackage::fromBytes(test::readFile(directory.path() / "money.xlsx"), "money.xlsx");
    // Fatal for the same reason as in expectTheTable: rows[0] is used next. The header is kept
    // apart, so the one data row gives a count of 1.
    ASSERT_EQ(readFirstWorksheet(package).rows.size(), 1u);
    // Cells in a currency or percentage format arrive as strings, unlike the bare 2.5 in the other
    // table: 1945.6 becomes $1,945.60 and 0.075 becomes 7.5%. The sheet returned is a temporary
    // that lives until the end of the statement, so its row may be used here but not kept by
    // reference.
    EXPECT_EQ(readFirstWorksheet(package).rows[0].values,
              (Values{std::string("Ann"), std::string("$1,945.60"), std::string("-1,234.50 \u20AC"),
                      std::string("5.00%"), std::string("7.5%")}));
    // The braces give the decimal separator first and the grouping separator second. Only those
    // two characters change: the currency signs, the minus and the percent sign stay where they
    // were.
    EXPECT_EQ(readFirstWorksheet(package, {",", "."}).rows[0].values,
              (Values{std::string("Ann"), std::string("$1.945,60"), std::string("-1.234,50 \u20AC"),
                      std::string("5,00%"), std::string("7,5%")}));
}

// openpyxl writes formulas without calculating them: the run stops on the cell.
TEST(RealProducerTest, OpenpyxlFormulasWithoutResultsStopTheRead) {
    // The same two guards as in writeWithPython, repeated because this test runs an inline program
    // and expects the read to fail.
    if (std::string(python).empty()) GTEST_SKIP() << "no python3 interpreter found";
    if (run(std::string(python) + " -c 'import openpyxl' 2>/dev/null") != 0)
        GTEST_SKIP() << "python module openpyxl is not installed";
    test::TempDirectory directory;
    const std::filesystem::path workbook = directory.path() / "formulas.xlsx";
    // The program is passed in double quotes on the command line, so it uses only single quotes
    // itself and contains no dollar sign or backtick that the shell would expand. sys.argv[1] is
    // the workbook path.
    const std::string program = "import openpyxl, sys; w = openpyxl.Workbook(); s = w.active; s.title = 'Table'; "
                                "s.append(['Name', 'Total']); s.append(['Ann', '=1+2']); w.save(sys.argv[1])";
    ASSERT_EQ(run("timeout 120 " + std::string(python) + " -c \"" + program + "\" " + quoted(workbook)), 0);
    // The workbook itself is written without trouble; the refusal is expected from the read, whose
    // message is captured here.
    const std::string message = test::failureOf([&] { test::readWorksheet(workbook); });
    // The header fills row 1 and Ann is in A2, so the formula =1+2 is in B2. The message must name
    // both the sheet and the cell, so that a user can find the formula.
    EXPECT_NE(message.find("sheet 'Table', cell B2: the cell holds a formula whose result is not stored"),
              std::string::npos)
        << message;
}

} // namespace
} // namespace paperloom::ooxml
