// Reading zip packages: entry order and lookup, and the refusals that keep
// damaged or hostile files from crashing the program or exhausting memory.

#include "platform/Failure.h"
#include "platform/ooxml/ZipPackage.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/PackageBuilder.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace paperloom::ooxml {
namespace {

using test::Part;
using test::zipParts;

using test::failureOf;

// Builds zip archives, opens them as ZipPackage and checks what can be looked up, read or refused.
// Faults of the archive as a whole are expected from fromBytes or open, while damaged data and
// exceeded limits show only when an entry is read; failureOf supplies the failure's message for
// comparison. Some tests alter finished archive bytes, and putLittleEndian32 does this for zip's
// 32-bit fields, lowest byte first, so 100 becomes 64 00 00 00. The four bytes must already exist
// in the string, as nothing here extends it or checks the offset.
void putLittleEndian32(std::string& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

TEST(ZipPackage, ListsEntriesInOrderAndFindsThemIgnoringCase) {
    // Entries 2 and 3 differ only in case, which is allowed, and entry 1 is a folder, which still
    // takes up an index.
    ZipPackage package = ZipPackage::fromBytes(zipParts({{"[Content_Types].xml", "<Types/>"},
                                                         {"word/", ""},
                                                         {"Word/Document.xml", "<upper/>"},
                                                         {"word/document.xml", "<lower/>"}}),
                                               "Offer.docx");
    EXPECT_EQ(package.displayName(), "Offer.docx");
    EXPECT_EQ(package.entryNames(),
              (std::vector<std::string>{"[Content_Types].xml", "word/", "Word/Document.xml", "word/document.xml"}));
    EXPECT_EQ(package.find("word/document.xml"), 3u); // the exact spelling wins
    // Neither entry has this spelling, so case is ignored, and of the two that then match the
    // first one, at index 2, is returned.
    EXPECT_EQ(package.find("WORD/document.XML"), 2u);
    EXPECT_EQ(package.find("[content_types].xml"), 0u);
    EXPECT_EQ(package.find("word/document.xm"), std::nullopt);
    EXPECT_EQ(package.read("word/document.xml"), "<lower/>");
    EXPECT_EQ(package.read(1), "");
    // Reading a missing part by name is a failure that names package and part, whereas find above
    // reports absence as an empty optional.
    EXPECT_NE(failureOf([&] { package.read("word/missing.xml"); }).find("'Offer.docx' has no part 'word/missing.xml'"),
              std::string::npos);
}

TEST(ZipPackage, OpensAFileFromDisk) {
    test::TempDirectory directory;
    const auto path = directory.path() / "Offer.docx";
    const std::string big(100000, 'x');
    test::writePackage(path, {{"a.xml", "<a/>"}, {"b.bin", big}});
    ZipPackage package = ZipPackage::open(path);
    EXPECT_EQ(package.read("b.bin"), big);
    EXPECT_EQ(package.bytes(), test::readFile(path));

    EXPECT_NE(failureOf([&] { ZipPackage::open(directory.path() / "absent.docx"); }).find("cannot open"),
              std::string::npos);
}

TEST(ZipPackage, RefusesWhatIsNotAUsablePackage) {
    const std::string zip = zipParts({{"a.xml", "<a/>"}, {"b.xml", "<b/>"}});
    // The name is stored twice, in the local header and in the central directory, so both copies
    // are replaced. Old and new names are five characters long, which keeps the offsets recorded
    // in the archive valid.
    std::string duplicated = zip;
    for (std::size_t at = duplicated.find("b.xml"); at != std::string::npos; at = duplicated.find("b.xml", at))
        duplicated.replace(at, 5, "a.xml");
    // The signature of an OLE compound file, padded to 8 + 504 = 512 bytes. Password-protected
    // Office files are wrapped in this container as well, so the expected message names both
    // possibilities.
    const std::string ole = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0');

    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    // Text and an archive cut in half look alike to a zip reader, because neither ends with the
    // end record it starts from; hence the shared message. Cutting four bytes leaves that record
    // incomplete.
    const Case cases[] = {
        {"empty file", "", "'Book.xlsx' is not a zip package: the file is empty"},
        {"text file", "Name,Price\nTea,3\n", "'Book.xlsx' is not a zip package (it is truncated"},
        {"truncated", zip.substr(0, zip.size() / 2), "'Book.xlsx' is not a zip package (it is truncated"},
        {"end record cut", zip.substr(0, zip.size() - 4), "'Book.xlsx' is not a zip package"},
        {"OLE compound file", ole, "'Book.xlsx' is encrypted or an old binary .doc/.xls file"},
        {"two entries of one name", duplicated, "two entries named 'a.xml'"},
    };
    for (const Case& c : cases) {
        const std::string message = failureOf([&] { ZipPackage::fromBytes(c.bytes, "Book.xlsx"); });
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    }
}

TEST(ZipPackage, ReportsDamagedDataWithThePartName) {
    std::string zip = zipParts({{"word/document.xml", std::string(5000, 'a') + std::string(5000, 'b')}});
    // The first entry's data follows its 30-byte local header and its name.
    const std::size_t data = 30 + std::strlen("word/document.xml");
    // XOR with a non-zero value is certain to change the byte. Opening still succeeds afterwards,
    // and the damage shows only in read.
    zip[data + 4] = static_cast<char>(zip[data + 4] ^ 0x55);
    ZipPackage package = ZipPackage::fromBytes(zip, "Offer.docx");
    const std::string message = failureOf([&] { package.read(0); });
    EXPECT_NE(message.find("'Offer.docx': part 'word/document.xml' cannot be read"), std::string::npos) << message;
}

TEST(ZipPackage, StopsInflatingAtTheEntryLimitWhateverTheHeaderClaims) {
    // The first limit is for one entry and the second for the whole package. A part of 3 MiB
    // exceeds 1 MiB but not 4 MiB, so the entry limit is the one that stops it.
    const ZipLimits limits{1u << 20, 4u << 20};
    const std::string bomb = zipParts({{"word/document.xml", std::string(3u << 20, '\0')}});
    ASSERT_LT(bomb.size(), 20000u);

    // The size fields of the local header (offset 22) and the central
    // directory entry (offset 24) rewritten to claim a harmless 100 bytes.
    std::string lying = bomb;
    putLittleEndian32(lying, 22, 100);
    putLittleEndian32(lying, lying.find("PK\x01\x02") + 24, 100);

    // Both archives must fail, the one that states its real size and the one that claims 100
    // bytes. Their messages may differ in wording, so only the common beginning is compared.
    for (const std::string& bytes : {bomb, lying}) {
        ZipPackage package = ZipPackage::fromBytes(bytes, "Offer.docx", limits);
        const std::string message = failureOf([&] { package.read(0); });
        EXPECT_NE(message.find("'Offer.docx': part 'word/document.xml'"), std::string::npos) << message;
    }
    const std::string message =
        failureOf([&] { ZipPackage::fromBytes(bomb, "Offer.docx", limits).read(0); });
    EXPECT_NE(message.find("inflates to more than 1 MiB"), std::string::npos) << message;
}

TEST(ZipPackage, StopsAtThePackageLimitAcrossEntries) {
    const std::string part(700u << 10, ' ');
    ZipPackage package = ZipPackage::fromBytes(zipParts({{"a.xml", part}, {"b.xml", part}}), "Offer.docx",
                                               ZipLimits{1u << 20, 1u << 20});
    // One part is 716,800 bytes and fits into 1 MiB, or 1,048,576. The second read would bring the
    // total to 1,433,600, so it fails although that part alone is within the entry limit.
    EXPECT_EQ(package.read(0).size(), part.size());
    const std::string message = failureOf([&] { package.read(1); });
    EXPECT_NE(message.find("'Offer.docx' inflates to more than 1 MiB (reading part 'b.xml')"), std::string::npos)
        << message;
}

TEST(ZipPackage, AcceptsHighlyCompressedPartsBelowTheLimit) {
    // 2,000 identical paragraphs compress far past 100:1, as real templates do.
    std::string body;
    // Each paragraph is 47 characters, which makes 94,000 in all. Only the inflated size may count
    // against a limit; a refusal based on the compression ratio would fail here.
    for (int i = 0; i < 2000; ++i) body += "<w:p><w:r><w:t>Same paragraph</w:t></w:r></w:p>";
    ZipPackage package = ZipPackage::fromBytes(zipParts({{"word/document.xml", body}}), "Offer.docx");
    EXPECT_EQ(package.read(0), body);
}

} // namespace
} // namespace paperloom::ooxml
