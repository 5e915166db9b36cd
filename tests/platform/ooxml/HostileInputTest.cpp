// Broken and hostile packages fed to the .docx component and the .xlsx
// reader. Each one is refused with a Failure that names the file and says what
// is wrong, or, where the component defines a value, gives that value; none
// may crash, hang or allocate without bound. Inputs the fuzzers found stay
// here as regression cases.

#include "fuzz/FuzzSeeds.h"
#include "platform/util/Failure.h"
#include "platform/ooxml/docx/WordDocument.h"
#include "platform/ooxml/xlsx/Workbook.h"
#include "platform/ooxml/zip/ZipPackage.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/PackageBuilder.h"
#include "tests/support/RawZip.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace paperloom {
namespace {

using fixtures::documentXml;
using fixtures::wordPackage;
using fixtures::workbookPackage;
using test::Part;

using test::centralRecordField;
using test::deflatedEntries;
using test::deflatedEntry;
using test::overwrite32;
using test::rawZip;
using test::RawEntry;
using test::sheetXml;

// A main part of roughly size bytes, most of it whitespace inside the body,
// deflated as it is produced.
RawEntry inflatingMainPart(const std::string& name, std::uint64_t size) {
    // Held outside the lambda and captured by reference, so the count carries over from one call
    // of the generator to the next. The generator must be used up before this function returns,
    // because these locals end with it.
    std::uint64_t left = size;
    bool started = false;
    // One block of 1 MiB is reused for the whole body, so even a part past 256 MiB never exists
    // inflated in memory here.
    const std::string spaces(1 << 20, ' ');
    return deflatedEntry(name, [&]() -> std::optional<std::string> {
        // The first call yields the XML declaration and the opening tags. They are not counted in
        // left, so the part inflates to slightly more than size bytes.
        if (!started) {
            started = true;
            return std::string(R"(<?xml version="1.0"?><w:document xmlns:w=")") +
                   test::wordNs + R"("><w:body>)";
        }
        // An empty optional ends the entry. The body and document elements are never closed, so
        // this part serves tests of size limits and not tests that need a document to parse.
        if (left == 0) return std::nullopt;
        // The last block is cut to what is left: a size of (256 << 20) + 1 gives 256 full blocks
        // and then one of a single byte, just over the cap.
        const std::uint64_t take = std::min<std::uint64_t>(left, spaces.size());
        left -= take;
        return spaces.substr(0, static_cast<std::size_t>(take));
    });
}

// Zips a sound package with one part changed: content takes the place of the named part, and
// std::nullopt drops the part altogether. The other parts stay sound, so a refusal can be traced
// to that one change.
std::string replaced(std::vector<Part> parts, const std::string& name, std::optional<std::string> content) {
    return test::zipParts(content ? test::withPart(std::move(parts), name, *content)
                                  : test::withoutPart(std::move(parts), name));
}

// Puts a DOCTYPE with nested entities before root, which has to refer to &lol9; itself. Each level
// holds ten references to the one below, so lol9 stands for 10^9 copies of "lol", about 3 GB of
// text from a few hundred bytes.
std::string billionLaughs(const std::string& root) {
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    for (int i = 1; i < 10; ++i) {
        xml += "<!ENTITY lol" + std::to_string(i) + " \"";
        // The lowest entity has no number, so level 1 refers to &lol; and level 2 to &lol1;, up to
        // level 9, which refers to &lol8;.
        for (int j = 0; j < 10; ++j) xml += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
        xml += "\">\n";
    }
    return xml + "]>\n" + root;
}

// Paragraph content with one ordinary run first, then depth empty elements nested inside a
// customXml element. The x prefix is declared once on customXml and inherited by every level,
// which keeps the tags short.
std::string deeplyNested(std::size_t depth) {
    std::string open, close;
    open.reserve(depth * 12);
    for (std::size_t i = 0; i < depth; ++i) {
        open += "<x:n>";
        close += "</x:n>";
    }
    return R"(<w:r><w:t>x</w:t></w:r><w:customXml xmlns:x="urn:deep">)" + open + close + "</w:customXml>";
}

// The sound packages that cases damage by cutting bytes off or overwriting zip fields. Each call
// builds a new one, so a case can change its copy without touching another's.
std::string validDocx() { return test::zipParts(wordPackage(documentXml({"<w:r><w:t>Name</w:t></w:r>"}))); }
std::string validXlsx() { return test::zipParts(workbookPackage(fixtures::sheetSeeds().front())); }

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF, and a message may hold bytes above 0x7F where char is signed.
std::string lowercase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// ---- the table ----------------------------------------------------------

struct HostileCase {
    // Becomes part of the test's name, so it must be unique within its table and hold only
    // letters, digits and underscores, or GoogleTest rejects it.
    const char* name;
    // A function and not a finished string, so the bytes are built only when the case runs.
    // Otherwise every large package would be deflated and kept in memory as soon as the tables are
    // initialized.
    std::function<std::string()> bytes;
    // A phrase the message must hold (compared without regard to case); the
    // file's name must be there too.
    const char* phrase;
};

// GoogleTest finds this by argument lookup when it prints a parameter. Without it a failing case
// would be shown as a dump of the struct's raw bytes.
void PrintTo(const HostileCase& hostile, std::ostream* out) { *out << hostile.name; }

// Gives each instance its case name in place of a running index, so a test can be picked by
// filter, as in Package/HostileDocumentTest.IsRefusedWithAMessageNamingTheFile/EmptyFile.
std::string caseName(const testing::TestParamInfo<HostileCase>& info) { return info.param.name; }

// Refusals at the zip layer, the same for both kinds of file.
const std::vector<HostileCase> packageCases = {
    {"EmptyFile", [] { return std::string(); }, "empty"},
    {"TextFileNamedAsPackage", [] { return std::string("Dear customer,\nthis is a letter, not a package.\n"); },
     "not a zip"},
    {"TruncatedZip", [] { std::string zip = validDocx(); return zip.substr(0, zip.size() / 2); },
     "not a zip package (it is truncated, damaged or not an Office file)"},
    {"TruncatedInsideCentralDirectory", [] { std::string zip = validDocx(); return zip.substr(0, zip.size() - 30); },
     "not a zip package (it is truncated, damaged or not an Office file)"},
    {"OleCompoundFile",
     [] { return std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(1024, '\0'); },
     "encrypted or an old binary .doc/.xls file"},
    {"TwoEntriesWithOneName",
     [] {
         // The second entry is added to the raw list after the package is complete, so both
         // records reach the archive under the same name with different content. A reader that
         // picked either one silently would hide the conflict.
         std::vector<RawEntry> entries = deflatedEntries(wordPackage(documentXml({})));
         entries.push_back(deflatedEntry("word/document.xml", documentXml({"<w:r><w:t>second</w:t></w:r>"})));
         return rawZip(entries);
     },
     "two entries"},
};

// Holds no state of its own. It exists so that the one test below can run over both the zip layer
// cases and the document cases.
class HostileDocumentTest : public testing::TestWithParam<HostileCase> {};

// Only a Failure counts as a refusal: opening without an error reaches FAIL, and an exception of
// another type leaves the test body and is reported by GoogleTest as a failure.
TEST_P(HostileDocumentTest, IsRefusedWithAMessageNamingTheFile) {
    test::TempDirectory directory;
    const auto path = directory.path() / "hostile.docx";
    test::writeFile(path, GetParam().bytes());
    try {
        ooxml::WordDocument document = test::openDocument(path);
        FAIL() << "opened with " << document.paragraphCount() << " paragraphs";
    } catch (const Failure& failure) {
        const std::string message = failure.what();
        EXPECT_NE(message.find("hostile.docx"), std::string::npos) << message;
        // Both sides are lowered, so a change of capitals in a message does not break the table.
        // Where the phrase is just "hostile.docx", this check adds nothing to the one above, and
        // the case asks only for a refusal that names the file.
        EXPECT_NE(lowercase(message).find(lowercase(GetParam().phrase)), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Package, HostileDocumentTest, testing::ValuesIn(packageCases), caseName);

// Cases that get past the plain "is this a zip" question: false zip directory fields first, then
// missing, misdirected or malformed parts of the Word package.
const std::vector<HostileCase> documentCases = {
    {"CentralDirectoryLiesAboutCompressedSize",
     [] {
         std::string zip = validDocx();
         // Byte 20 of a central directory record is the compressed size. Three bytes cannot hold
         // the deflated main part, so trusting the field would cut its stream short.
         overwrite32(zip, centralRecordField(zip, "word/document.xml", 20), 3);
         return zip;
     },
     "hostile.docx"},
    {"CentralDirectoryOffsetPointsPastTheFile",
     [] {
         std::string zip = validDocx();
         // Byte 42 of the record is the offset of the entry's local header. This value is just
         // under 2 GiB, far beyond the few kilobytes of the file, so following it unchecked would
         // read out of bounds.
         overwrite32(zip, centralRecordField(zip, "word/document.xml", 42), 0x7ffffff0u);
         return zip;
     },
     "hostile.docx"},
    {"CentralDirectoryOffsetPointsAtAnotherEntry",
     [] {
         std::string zip = validDocx();
         // Offset 0 lies inside the file and does lead to a valid local header, but to that of the
         // first entry. A bounds check alone cannot catch this; the record has to be compared with
         // the header it points to.
         overwrite32(zip, centralRecordField(zip, "word/document.xml", 42), 0);
         return zip;
     },
     "hostile.docx"},
    {"MainPartInflatesPastTheCap",
     [] {
         // The content types and the package relationships are sound, so that opening gets as far
         // as the main part and the size cap is what stops it.
         return rawZip({deflatedEntry("[Content_Types].xml", test::contentTypesXml()),
                        deflatedEntry("_rels/.rels", test::packageRelationshipsXml("word/document.xml")),
                        inflatingMainPart("word/document.xml", (256ull << 20) + 1)});
     },
     "inflates to more than 256 MiB"},
    {"NoContentTypes", [] { return replaced(wordPackage(documentXml({})), "[Content_Types].xml", std::nullopt); },
     "[Content_Types].xml"},
    {"NoPackageRelationships", [] { return replaced(wordPackage(documentXml({})), "_rels/.rels", std::nullopt); },
     "_rels/.rels"},
    {"NoMainPart", [] { return replaced(wordPackage(documentXml({})), "word/document.xml", std::nullopt); },
     "word/document.xml"},
    {"MainPartRelationshipLeavesThePackage",
     [] {
         // The relationship target climbs above the package root. The phrase asks that the message
         // quote the target, so the user can see which relationship is wrong.
         return replaced(wordPackage(documentXml({})), "_rels/.rels",
                         test::packageRelationshipsXml("../../../etc/passwd"));
     },
     "passwd"},
    {"MainPartRelationshipIsExternal",
     [] {
         return replaced(wordPackage(documentXml({})), "_rels/.rels",
                         test::packageRelationshipsXml("file:///etc/passwd"));
     },
     "passwd"},
    {"MainPartRelationshipNamesAMissingPart",
     [] { return replaced(wordPackage(documentXml({})), "_rels/.rels", test::packageRelationshipsXml("word/gone.xml")); },
     "word/gone.xml"},
    {"MainPartIsNotWordprocessingML",
     [] { return replaced(wordPackage(documentXml({})), "word/document.xml", sheetXml("")); },
     "not a WordprocessingML"},
    {"MalformedMainPart",
     [] {
         return replaced(wordPackage(documentXml({})), "word/document.xml",
                         documentXml({"<w:r><w:t>unclosed</w:r>"}));
     },
     "not well-formed"},
    {"MainPartWithBillionLaughs",
     [] {
         // The phrase is DOCTYPE and not a size, so the part has to be refused for declaring a
         // document type at all, before any entity is expanded.
         return replaced(wordPackage(documentXml({})), "word/document.xml",
                         billionLaughs(R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>&lol9;</w:t></w:r></w:p></w:body></w:document>)"));
     },
     "DOCTYPE"},
    {"RelationshipsWithBillionLaughs",
     [] {
         // The same entities in a relationships part, this time used in an attribute value. It
         // shows that the rule holds for the package's own parts as well as for the main part.
         return replaced(wordPackage(documentXml({})), "_rels/.rels",
                         billionLaughs(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="&lol9;" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)"));
     },
     "DOCTYPE"},
    {"InvalidUtf8InARun",
     [] {
         // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is a plain parenthesis and no
         // continuation byte; 0xFF and 0xFE occur nowhere in UTF-8.
         return replaced(wordPackage(documentXml({})), "word/document.xml",
                         documentXml({"<w:r><w:t>caf\xC3\x28 \xFF\xFE</w:t></w:r>"}));
     },
     "not well-formed"},
};

INSTANTIATE_TEST_SUITE_P(Document, HostileDocumentTest, testing::ValuesIn(documentCases), caseName);

// Limits set through ZipLimits, lower than the defaults so the test stays fast.
TEST(HostilePackageLimits, EntryAndPackageCapsHoldWhateverTheHeadersClaim) {
    const std::string bomb = rawZip({inflatingMainPart("word/document.xml", 3u << 20)});
    // The entry cap comes first, then the cap for the package: 1 MiB and 4 MiB. The 3 MiB entry is
    // below the second, so only the entry cap can refuse it.
    ooxml::ZipLimits limits{1u << 20, 4u << 20};
    // Made outside the try block, because building the package must succeed even with an oversized
    // entry in it. The cap takes effect when the entry is read. The name given here is the one the
    // message has to show, as there is no file on disk.
    const ooxml::ZipPackage package = ooxml::ZipPackage::fromBytes(bomb, "bomb.docx", limits);
    try {
        (void)package.read("word/document.xml");
        FAIL() << "an entry past the entry cap was inflated";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("bomb.docx"), std::string::npos) << failure.what();
        EXPECT_NE(std::string(failure.what()).find("inflates to more than 1 MiB"), std::string::npos)
            << failure.what();
    }

    // Three entries of 600 KiB each stay under the entry cap but not under a 1.5 MiB package cap.
    std::vector<RawEntry> entries;
    for (const char* name : {"a.xml", "b.xml", "c.xml"})
        entries.push_back(inflatingMainPart(name, 600u << 10));
    // The package cap is 3 << 19 bytes, or 1536 KiB. Two entries come to about 1200 KiB and fit;
    // the third would bring the total to about 1800 KiB.
    const ooxml::ZipPackage several =
        ooxml::ZipPackage::fromBytes(rawZip(entries), "several.docx", {1u << 20, 3u << 19});
    (void)several.read("a.xml");
    (void)several.read("b.xml");
    // Fails only if the package keeps a running total over its reads, since c.xml on its own is no
    // larger than the two entries read before it.
    EXPECT_THROW((void)several.read("c.xml"), Failure);
}

// The inflated size the central directory states is not trusted either way:
// a workbook's entry is inflated to its real end under the cap, and its
// checksum holds. A template, whose entries are copied raw by the central
// directory's record, is refused, naming the entry.
TEST(HostilePackageLimits, ACentralDirectoryLyingAboutInflatedSizesStillGivesTheTrueContent) {
    test::TempDirectory directory;
    // One claim far too small and one close to 4 GiB. The first would cut the content short if it
    // were believed, the second would ask for a huge buffer.
    for (std::uint32_t claimed : {10u, 0xfffffff0u}) {
        SCOPED_TRACE(claimed);
        std::string docx = validDocx();
        // Byte 24 of the record is the uncompressed size. Only the central directory is changed,
        // so it now disagrees with the entry itself.
        overwrite32(docx, centralRecordField(docx, "word/document.xml", 24), claimed);
        test::writeFile(directory.path() / "lying.docx", docx);
        try {
            test::openDocument(directory.path() / "lying.docx");
            // ADD_FAILURE records the error and goes on, where FAIL would return and skip the
            // workbook half and the second claimed size.
            ADD_FAILURE() << "a template whose zip directory lies was opened";
        } catch (const Failure& failure) {
            EXPECT_NE(std::string(failure.what()).find("lying.docx' is damaged: the zip directory's record of the entry "
                                                       "'word/document.xml' disagrees with the entry itself (its "
                                                       "uncompressed size)"),
                      std::string::npos)
                << failure.what();
        }

        // The same false size on a worksheet must do no harm: the reader inflates to the real end
        // of the stream, and the cell values below show that nothing was lost.
        std::string xlsx = validXlsx();
        overwrite32(xlsx, centralRecordField(xlsx, "xl/worksheets/sheet1.xml", 24), claimed);
        test::writeFile(directory.path() / "lying.xlsx", xlsx);
        const ooxml::Worksheet sheet = test::readWorksheet(directory.path() / "lying.xlsx");
        ASSERT_EQ(sheet.rows.size(), 1u);
        EXPECT_EQ(sheet.rows[0].values[1], ooxml::CellValue(std::int64_t{42}));
    }
}

// Code that recursed once per element could exhaust the call stack at this depth. The run before
// the nested elements must still be found, edited and saved.
TEST(HostileDocument, HundredThousandNestedElementsAreReadWithoutRecursionLimits) {
    test::TempDirectory directory;
    const auto path = directory.path() / "deep.docx";
    test::writePackage(path, wordPackage(documentXml({deeplyNested(100000)})));
    ooxml::WordDocument document = test::openDocument(path);
    ASSERT_EQ(document.paragraphCount(), 1u);
    ASSERT_EQ(document.runCount(0), 1u);
    EXPECT_EQ(document.runText(0, 0), "x");
    // The edit forces the saved file to differ from the source, and reopening it shows that the
    // deep content also survives being written and parsed a second time.
    document.replaceInRun(0, 0, "x", "y");
    test::saveDocument(document, directory.path() / "saved.docx");
    EXPECT_EQ(test::openDocument(directory.path() / "saved.docx").runText(0, 0), "y");
}

// ---- the workbook -------------------------------------------------------

class HostileWorkbookTest : public testing::TestWithParam<HostileCase> {};

// The counterpart of the document test for the .xlsx reader. Reading the worksheet covers opening
// the package, following the relationships and parsing the cells, so a case may fail at any of
// these stages.
TEST_P(HostileWorkbookTest, IsRefusedWithAMessageNamingTheFile) {
    test::TempDirectory directory;
    const auto path = directory.path() / "hostile.xlsx";
    test::writeFile(path, GetParam().bytes());
    try {
        const ooxml::Worksheet sheet = test::readWorksheet(path);
        FAIL() << "read with " << sheet.header.size() << " columns and " << sheet.rows.size() << " rows";
    } catch (const Failure& failure) {
        const std::string message = failure.what();
        EXPECT_NE(message.find("hostile.xlsx"), std::string::npos) << message;
        EXPECT_NE(lowercase(message).find(lowercase(GetParam().phrase)), std::string::npos) << message;
    }
}

// The zip layer table runs a second time here, so its phrases must fit the messages for both kinds
// of file.
INSTANTIATE_TEST_SUITE_P(Package, HostileWorkbookTest, testing::ValuesIn(packageCases), caseName);

std::string withRelationships(const std::string& rels) {
    return replaced(workbookPackage(fixtures::sheetSeeds().front()), "xl/_rels/workbook.xml.rels", rels);
}

// Changes the first occurrence of from in the workbook's relationships. If the fixture no longer
// holds that text, find gives npos and replace throws std::out_of_range, so the case fails loudly
// instead of testing an unchanged package.
std::string workbookRelationshipsWith(const std::string& from, const std::string& to) {
    std::string rels = test::workbookRelationshipsXml();
    rels.replace(rels.find(from), from.size(), to);
    return withRelationships(rels);
}

std::string withSheet(const std::string& sheetData) {
    return test::zipParts(workbookPackage(sheetXml(sheetData)));
}

// A sheet with the header Name and Value, and one data row that starts with Jane in A2. The given
// cell is put in after A2 as it stands, so its own reference decides where it claims to be: B2 is
// the proper place, while A0 or XFE2 are not.
std::string headerAndCell(const std::string& cell) {
    return withSheet(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c><c r="B1" t="inlineStr"><is><t>Value</t></is></c></row>)"
                     R"(<row r="2"><c r="A2" t="inlineStr"><is><t>Jane</t></is></c>)" + cell + "</row>");
}

// When the shared strings or styles cannot be found through their relationship, the phrase names
// the cell that needs them and not the part, as in "cell A1: shared string 0".
const std::vector<HostileCase> workbookCases = {
    {"CentralDirectoryOffsetPointsPastTheFile",
     [] {
         std::string zip = validXlsx();
         overwrite32(zip, centralRecordField(zip, "xl/workbook.xml", 42), 0x7ffffff0u);
         return zip;
     },
     "hostile.xlsx"},
    {"SheetInflatesPastTheCap",
     [] {
         std::vector<RawEntry> entries = deflatedEntries(workbookPackage(""));
         // Relies on workbookPackage listing the worksheet last. If another part came last, it
         // would be lost and the package would hold two entries for sheet1.xml, a different
         // refusal from the one wanted.
         entries.back() = inflatingMainPart("xl/worksheets/sheet1.xml", (256ull << 20) + 1);
         return rawZip(entries);
     },
     "inflates to more than 256 MiB"},
    {"NoPackageRelationships",
     [] { return replaced(workbookPackage(sheetXml("")), "_rels/.rels", std::nullopt); }, "_rels/.rels"},
    {"NoWorkbookPart", [] { return replaced(workbookPackage(sheetXml("")), "xl/workbook.xml", std::nullopt); },
     "xl/workbook.xml"},
    {"WorkbookRelationshipLeavesThePackage",
     [] {
         return replaced(workbookPackage(sheetXml("")), "_rels/.rels",
                         test::packageRelationshipsXml("../../outside.xml"));
     },
     "outside.xml"},
    {"SheetRelationshipLeavesThePackage",
     [] { return workbookRelationshipsWith("worksheets/sheet1.xml", "../../../sheet1.xml"); }, "sheet1.xml"},
    {"SheetRelationshipNamesAMissingPart",
     [] { return workbookRelationshipsWith("worksheets/sheet1.xml", "worksheets/gone.xml"); }, "gone.xml"},
    {"SharedStringsRelationshipNamesAMissingPart",
     [] { return workbookRelationshipsWith("sharedStrings.xml", "strings-gone.xml"); }, "cell A1: shared string 0"},
    {"SharedStringsRelationshipLeavesThePackage",
     [] { return workbookRelationshipsWith("sharedStrings.xml", "../../sharedStrings.xml"); }, "cell A1: shared string 0"},
    {"StylesRelationshipNamesAMissingPart",
     [] {
         // A2 refers to style 1, which has nothing to stand for once the styles part cannot be
         // found. The refusal must name that cell, since reading 45000 as a plain number would
         // silently lose the date.
         std::vector<Part> parts = workbookPackage(sheetXml(
             R"(<row><c t="inlineStr"><is><t>When</t></is></c></row><row><c r="A2" s="1"><v>45000</v></c></row>)"));
         // Index 3 must be the workbook's relationships in the order workbookPackage returns its
         // parts. The 10 below is the length of "styles.xml".
         std::string& rels = parts[3].content;
         rels.replace(rels.find("styles.xml"), 10, "styles-gone.xml");
         return test::zipParts(parts);
     },
     "A2"},
    {"NoWorksheetAtAll",
     [] {
         // The workbook part itself is well-formed and of the right kind; its sheet list is simply
         // empty, so there is no first worksheet to read.
         return replaced(workbookPackage(sheetXml("")), "xl/workbook.xml",
                         R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheets/></workbook>)");
     },
     "worksheet"},
    {"MalformedSheet", [] { return withSheet("<row><c><v>1</v></row>"); }, "not well-formed"},
    {"MalformedSharedStrings",
     [] {
         return replaced(workbookPackage(fixtures::sheetSeeds().front()), "xl/sharedStrings.xml",
                         "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>x</si></sst>");
     },
     "not well-formed"},
    {"SheetWithBillionLaughs",
     [] {
         return replaced(workbookPackage(""), "xl/worksheets/sheet1.xml",
                         billionLaughs(R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row><c t="inlineStr"><is><t>&lol9;</t></is></c></row></sheetData></worksheet>)"));
     },
     "DOCTYPE"},
    {"SharedStringsWithBillionLaughs",
     [] {
         // The package uses the first sheet seed, as in the malformed case above, so that the
         // sheet has cells that draw on the shared strings.
         return replaced(workbookPackage(fixtures::sheetSeeds().front()), "xl/sharedStrings.xml",
                         billionLaughs(R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>&lol9;</t></si></sst>)"));
     },
     "DOCTYPE"},
    {"InvalidUtf8InASheet",
     [] { return withSheet("<row><c t=\"inlineStr\"><is><t>caf\xC3\x28</t></is></c></row>"); }, "not well-formed"},
    {"RowZero", [] { return headerAndCell(R"(<c r="A0"><v>1</v></c>)"); }, "A0"},
    {"ColumnPastXFD", [] { return headerAndCell(R"(<c r="XFE2"><v>1</v></c>)"); }, "XFE2"},
    {"ColumnWithSevenLetters", [] { return headerAndCell(R"(<c r="ZZZZZZZ2"><v>1</v></c>)"); }, "ZZZZZZZ2"},
    {"RowPastTheSheet", [] { return headerAndCell(R"(<c r="A1048577"><v>1</v></c>)"); }, "A1048577"},
    {"RowNumberPastTheSheet", [] { return withSheet(R"(<row r="1048577"><c><v>1</v></c></row>)"); }, "1048577"},
    {"RowNumberFarPastTheSheet", [] { return withSheet(R"(<row r="99999999999"><c><v>1</v></c></row>)"); },
     "99999999999"},
    {"SharedStringIndexOutOfRange", [] { return headerAndCell(R"(<c r="B2" t="s"><v>3</v></c>)"); }, "B2"},
    {"SharedStringIndexNegative", [] { return headerAndCell(R"(<c r="B2" t="s"><v>-1</v></c>)"); }, "B2"},
    {"SharedStringIndexHuge",
     [] { return headerAndCell(R"(<c r="B2" t="s"><v>184467440737095516160</v></c>)"); }, "B2"},
    {"StyleIndexOutOfRange", [] { return headerAndCell(R"(<c r="B2" s="4"><v>1</v></c>)"); }, "B2"},
    {"StyleIndexHuge", [] { return headerAndCell(R"(<c r="B2" s="99999999999999999999"><v>1</v></c>)"); }, "B2"},
};

INSTANTIATE_TEST_SUITE_P(Workbook, HostileWorkbookTest, testing::ValuesIn(workbookCases), caseName);

// Cell texts the reader defines a value or an error for: the number in B2
// under style s (0 general, 1 a date format).
struct CellCase {
    const char* name;
    // The XML of one cell, passed to headerAndCell. It must carry the reference B2, because the
    // test looks for its value in the second column or for "B2" in the message.
    const char* cell;
    std::optional<ooxml::CellValue> value;  // nothing: refused, naming the cell
};

void PrintTo(const CellCase& cell, std::ostream* out) { *out << cell.name; }

class HostileCellTest : public testing::TestWithParam<CellCase> {};

// The optional value picks the branch. With a value the sheet must be read, and a Failure thrown
// there is not caught and fails the test; without one, reading must throw a Failure that names
// both file and cell.
TEST_P(HostileCellTest, GivesItsDefinedValueOrARefusalNamingTheCell) {
    test::TempDirectory directory;
    const auto path = directory.path() / "hostile.xlsx";
    test::writeFile(path, headerAndCell(GetParam().cell));
    if (GetParam().value) {
        const ooxml::Worksheet sheet = test::readWorksheet(path);
        // The header is kept apart from the rows, so the two rows in the file give one here. These
        // checks are ASSERTs because the next lines index into the vectors.
        ASSERT_EQ(sheet.rows.size(), 1u);
        ASSERT_EQ(sheet.rows[0].values.size(), 2u);
        EXPECT_EQ(sheet.rows[0].values[1], *GetParam().value);
        return;
    }
    try {
        const ooxml::Worksheet sheet = test::readWorksheet(path);
        FAIL() << "read " << sheet.rows.size() << " rows";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("hostile.xlsx"), std::string::npos) << failure.what();
        EXPECT_NE(std::string(failure.what()).find("B2"), std::string::npos) << failure.what();
    }
}

// std::nullopt means refused, while Missing means read as an empty cell. 1e400 is past the largest
// double, about 1.8e308, and is refused; 1e300 fits and stays a number even under a date style.
// Serial 2958465 is 31/12/9999, so 2958466 has no date and stays an integer.
const std::vector<CellCase> cellCases = {
    {"NumberOverflowingADouble", R"(<c r="B2"><v>1e400</v></c>)", std::nullopt},
    {"NegativeNumberOverflowingADouble", R"(<c r="B2"><v>-1e400</v></c>)", std::nullopt},
    {"NotANumber", R"(<c r="B2"><v>nan</v></c>)", std::nullopt},
    {"Infinity", R"(<c r="B2"><v>inf</v></c>)", std::nullopt},
    {"NumberThatIsNoNumber", R"(<c r="B2"><v>12abc</v></c>)", std::nullopt},
    {"EmptyNumber", R"(<c r="B2"><v></v></c>)", ooxml::Missing{}},
    {"EmptyValueElement", R"(<c r="B2"><v/></c>)", ooxml::Missing{}},
    // A serial no date can show stays the number it is, as Excel shows #### for it.
    {"DateSerialBelowZero", R"(<c r="B2" s="1"><v>-1</v></c>)", std::int64_t{-1}},
    {"DateSerialPastTheLastDay", R"(<c r="B2" s="1"><v>2958466</v></c>)", std::int64_t{2958466}},
    {"DateSerialAtTheLastDay", R"(<c r="B2" s="1"><v>2958465</v></c>)", ooxml::DateTime{9999, 12, 31}},
    {"DateSerialHuge", R"(<c r="B2" s="2"><v>1e300</v></c>)", 1e300},
    {"ElapsedTimeHuge", R"(<c r="B2" s="3"><v>1e300</v></c>)", 1e300},
    {"IsoDateThatIsNoDate", R"(<c r="B2" t="d"><v>2021-13-45T99:00:00</v></c>)", std::nullopt},
    {"TruthValueThatIsNeither", R"(<c r="B2" t="b"><v>7</v></c>)", std::nullopt},
};

// A second naming function is needed because GoogleTest passes a TestParamInfo of the suite's own
// parameter type, which is CellCase here and not HostileCase.
std::string cellCaseName(const testing::TestParamInfo<CellCase>& cell) { return cell.param.name; }

INSTANTIATE_TEST_SUITE_P(Workbook, HostileCellTest, testing::ValuesIn(cellCases), cellCaseName);

} // namespace
} // namespace paperloom
