// Reading zip packages: entry order and lookup, and the refusals that keep
// damaged or hostile files from crashing the program or exhausting memory.

#include "platform/util/Failure.h"
#include "platform/ooxml/zip/ZipPackage.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/PackageBuilder.h"
#include "tests/support/RawZip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace paperloom::ooxml {
namespace {

using test::overwrite32;
using test::Part;
using test::read32;
using test::zipParts;

using test::failureOf;

TEST(ZipPackage, ListsEntriesInOrderAndFindsThemIgnoringCase) {
    ZipPackage package = ZipPackage::fromBytes(zipParts({{"[Content_Types].xml", "<Types/>"},
                                                         {"word/", ""},
                                                         {"Word/Document.xml", "<main/>"}}),
                                               "Offer.docx");
    EXPECT_EQ(package.displayName(), "Offer.docx");
    EXPECT_EQ(package.entryNames(), (std::vector<std::string>{"[Content_Types].xml", "word/", "Word/Document.xml"}));
    EXPECT_EQ(package.find("word/document.xml"), 2u);
    EXPECT_EQ(package.find("[content_types].xml"), 0u);
    EXPECT_EQ(package.find("word/document.xm"), std::nullopt);
    EXPECT_EQ(package.read("word/document.xml"), "<main/>");
    EXPECT_EQ(package.read(1), "");
    EXPECT_NE(failureOf([&] { package.read("word/missing.xml"); }).find("'Offer.docx' has no part 'word/missing.xml'"),
              std::string::npos);
}

TEST(ZipPackage, KeepsTheBytesItWasOpenedFrom) {
    const std::string big(100000, 'x');
    const std::string zip = zipParts({{"a.xml", "<a/>"}, {"b.bin", big}});
    ZipPackage package = ZipPackage::fromBytes(zip, "Offer.docx");
    EXPECT_EQ(package.read("b.bin"), big);
    EXPECT_EQ(package.bytes(), zip);
}

TEST(ZipPackage, RefusesWhatIsNotAUsablePackage) {
    const std::string zip = zipParts({{"a.xml", "<a/>"}, {"b.xml", "<b/>"}});
    std::string duplicated = zip;
    for (std::size_t at = duplicated.find("b.xml"); at != std::string::npos; at = duplicated.find("b.xml", at))
        duplicated.replace(at, 5, "a.xml");
    const std::string ole = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0');

    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"empty file", "", "'Book.xlsx' is not a zip package: the file is empty"},
        {"text file", "Name,Price\nTea,3\n", "'Book.xlsx' is not a zip package (it is truncated"},
        {"truncated", zip.substr(0, zip.size() / 2), "'Book.xlsx' is not a zip package (it is truncated"},
        {"end record cut", zip.substr(0, zip.size() - 4), "'Book.xlsx' is not a zip package"},
        {"OLE compound file", ole, "'Book.xlsx' is encrypted or an old binary .doc/.xls file"},
        {"two entries of one name", duplicated, "two entries named 'a.xml'"},
        {"two names equal ignoring case", zipParts({{"word/document.xml", "<a/>"}, {"word/Document.XML", "<b/>"}}),
         "entries named 'word/document.xml' and 'word/Document.XML', which differ only in case"},
    };
    for (const Case& c : cases) {
        const std::string message = failureOf([&] { ZipPackage::fromBytes(c.bytes, "Book.xlsx"); });
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    }
}

// ---- zips written byte by byte, for what libzip does not write

using test::RawEntry;
using test::rawZip;
using test::SizesIn;
using test::storedEntry;
using test::unicodePathField;

// entry, its name flagged as code page 437 rather than UTF-8.
RawEntry withCodePage437Name(RawEntry entry) {
    entry.utf8Name = false;
    return entry;
}

// entry, its sizes and CRC-32 stated in sizes.
RawEntry withSizesIn(RawEntry entry, SizesIn sizes) {
    entry.sizes = sizes;
    return entry;
}

// libzip names an entry by its Unicode path field, other readers by the name
// stored in its header: a package may not give an entry two names.
TEST(ZipPackage, RefusesAnEntryWhoseUnicodePathNamesItOtherwise) {
    const std::string main = "word/document.xml";
    const std::string other = "word/document2.xml";
    // Two entries that swap their names, as a real-world test file does.
    const std::string swapped = rawZip({storedEntry(main, "<a/>", unicodePathField(main, other)),
                                        storedEntry(other, "<b/>", unicodePathField(other, main))});
    const std::string message = failureOf([&] { ZipPackage::fromBytes(swapped, "Offer.docx"); });
    EXPECT_NE(message.find("'Offer.docx' is damaged: one of its entries has two names, 'word/document.xml' in its "
                           "header and 'word/document2.xml' in its Unicode path field"),
              std::string::npos)
        << message;

    struct Accepted {
        const char* what;
        RawEntry entry;
        const char* name; // as entryNames() gives it
    };
    const Accepted accepted[] = {
        {"the same name", storedEntry(main, "<a/>", unicodePathField(main, main)), "word/document.xml"},
        // Written for another stored name, the field no longer applies, for libzip either.
        {"a stale field", storedEntry(main, "<a/>", unicodePathField("word/old.xml", other)), "word/document.xml"},
        // 0x82 is é in code page 437, the encoding of names not flagged UTF-8.
        {"a code page 437 name",
         withCodePage437Name(storedEntry("caf\x82.xml", "<a/>", unicodePathField("caf\x82.xml", "caf\xC3\xA9.xml"))),
         "caf\xC3\xA9.xml"},
    };
    for (const Accepted& c : accepted) {
        SCOPED_TRACE(c.what);
        ZipPackage package = ZipPackage::fromBytes(rawZip({c.entry}), "Offer.docx");
        EXPECT_EQ(package.entryNames(), std::vector<std::string>{c.name});
        EXPECT_EQ(package.read(0), "<a/>");
    }
}

// libzip copies an unchanged entry by its central directory record, so the
// record must agree with the entry's own header and its data.
TEST(ZipPackage, LocalHeadersMustAgreeWithTheCentralDirectory) {
    const std::string zip = zipParts({{"word/document.xml", "<w:document/>"}, {"docProps/thumbnail.jpeg", std::string(2048, 'j')}});
    const std::size_t thumbnail = zip.find("PK\x01\x02", zip.find("PK\x01\x02") + 1);
    ASSERT_EQ(zip.compare(thumbnail + 46, 23, "docProps/thumbnail.jpeg"), 0);
    const auto changed = [&](std::size_t at, std::uint32_t value) {
        std::string bytes = zip;
        overwrite32(bytes, at, value);
        return bytes;
    };
    std::string renamed = zip;
    renamed[thumbnail + 46 + 9] = 'T'; // docProps/Thumbnail.jpeg in the directory only
    std::string method = zip;
    method[thumbnail + 10] = 0; // stored, while the header says deflated

    struct Case {
        const char* what;
        std::string bytes;
        const char* disagreement;
    };
    const Case cases[] = {
        {"uncompressed size stated as 2 GiB", changed(thumbnail + 24, 0x80000000u), "its uncompressed size"},
        {"compressed size", changed(thumbnail + 20, read32(zip, thumbnail + 20) - 1), "its compressed size"},
        {"CRC-32", changed(thumbnail + 16, read32(zip, thumbnail + 16) ^ 1), "its CRC-32"},
        {"name", renamed, "its name"},
        {"compression method", method, "its compression method"},
        {"local header offset", changed(thumbnail + 42, read32(zip, thumbnail + 42) + 1), "its local header is missing"},
        {"data past the end", changed(thumbnail + 20, 0x7FFFFFFF), "its data runs past the end of the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string message = failureOf([&] { ZipPackage::fromBytes(c.bytes, "Offer.docx").checkLocalHeaders(); });
        EXPECT_NE(message.find("'Offer.docx' is damaged: the zip directory's record of the entry 'docProps/"), std::string::npos)
            << message;
        EXPECT_NE(message.find(".jpeg' disagrees with the entry itself (" + std::string(c.disagreement) + ")"), std::string::npos) << message;
    }

    // Sizes after the data, with or without the descriptor's signature, and
    // zip64 sizes are other ways of saying the same.
    for (SizesIn sizes : {SizesIn::headers, SizesIn::descriptor, SizesIn::signedDescriptor, SizesIn::zip64Fields}) {
        SCOPED_TRACE(static_cast<int>(sizes));
        ZipPackage package = ZipPackage::fromBytes(
            rawZip({withSizesIn(storedEntry("a.xml", "<a/>"), sizes), withSizesIn(storedEntry("b.xml", "<b/>"), sizes)}),
            "Offer.docx");
        package.checkLocalHeaders();
        EXPECT_EQ(package.read(1), "<b/>");
    }
    std::string wrongDescriptor = rawZip({withSizesIn(storedEntry("a.xml", "<a/>"), SizesIn::signedDescriptor)});
    wrongDescriptor[30 + 5 + 4 + 4] ^= 1; // the descriptor's compressed size
    const std::string message =
        failureOf([&] { ZipPackage::fromBytes(wrongDescriptor, "Offer.docx").checkLocalHeaders(); });
    EXPECT_NE(message.find("'a.xml' disagrees with the entry itself (its data descriptor)"), std::string::npos) << message;
}

TEST(ZipPackage, ReportsDamagedDataWithThePartName) {
    std::string zip = zipParts({{"word/document.xml", std::string(5000, 'a') + std::string(5000, 'b')}});
    // The first entry's data follows its 30-byte local header and its name.
    const std::size_t data = 30 + std::strlen("word/document.xml");
    zip[data + 4] = static_cast<char>(zip[data + 4] ^ 0x55);
    ZipPackage package = ZipPackage::fromBytes(zip, "Offer.docx");
    const std::string message = failureOf([&] { package.read(0); });
    EXPECT_NE(message.find("'Offer.docx': part 'word/document.xml' cannot be read"), std::string::npos) << message;
}

TEST(ZipPackage, StopsInflatingAtTheEntryLimitWhateverTheHeaderClaims) {
    const ZipLimits limits{1u << 20, 4u << 20};
    const std::string bomb = zipParts({{"word/document.xml", std::string(3u << 20, '\0')}});
    ASSERT_LT(bomb.size(), 20000u);

    // The size fields of the local header (offset 22) and the central
    // directory entry (offset 24) rewritten to claim a harmless 100 bytes.
    std::string lying = bomb;
    overwrite32(lying, 22, 100);
    overwrite32(lying, lying.find("PK\x01\x02") + 24, 100);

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
    EXPECT_EQ(package.read(0).size(), part.size());
    const std::string message = failureOf([&] { package.read(1); });
    EXPECT_NE(message.find("'Offer.docx' inflates to more than 1 MiB (reading part 'b.xml')"), std::string::npos)
        << message;
}

TEST(ZipPackage, AcceptsHighlyCompressedPartsBelowTheLimit) {
    // 2,000 identical paragraphs compress far past 100:1, as real templates do.
    std::string body;
    for (int i = 0; i < 2000; ++i) body += "<w:p><w:r><w:t>Same paragraph</w:t></w:r></w:p>";
    ZipPackage package = ZipPackage::fromBytes(zipParts({{"word/document.xml", body}}), "Offer.docx");
    EXPECT_EQ(package.read(0), body);
}

} // namespace
} // namespace paperloom::ooxml
