// Reading zip packages: entry order and lookup, and the refusals that keep
// damaged or hostile files from crashing the program or exhausting memory.

#include "platform/util/Failure.h"
#include "platform/ooxml/zip/ZipPackage.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/PackageBuilder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>

namespace paperloom::ooxml {
namespace {

using test::Part;
using test::zipParts;

using test::failureOf;

void putLittleEndian32(std::string& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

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

void put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}
void put64(std::string& out, std::uint64_t value) {
    put32(out, static_cast<std::uint32_t>(value));
    put32(out, static_cast<std::uint32_t>(value >> 32));
}

// An Info-ZIP Unicode Path field naming the entry stored as storedName.
std::string unicodePathField(const std::string& storedName, const std::string& name) {
    std::string field;
    put16(field, 0x7075);
    put16(field, static_cast<std::uint32_t>(5 + name.size()));
    field += '\x01';
    put32(field, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(storedName.data()),
                                                  static_cast<uInt>(storedName.size()))));
    return field + name;
}

struct HandEntry {
    std::string name;         // the stored name, in both headers
    std::string content;      // stored uncompressed
    std::string centralExtra; // extra fields of the central record
    bool utf8Name = true;     // general-purpose bit 11
    enum class Sizes { inHeaders, inDescriptor, inSignedDescriptor, inZip64Fields } sizes = Sizes::inHeaders;
};

std::string handZip(const std::vector<HandEntry>& entries) {
    std::string zip, directory;
    for (const HandEntry& entry : entries) {
        const auto offset = static_cast<std::uint32_t>(zip.size());
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()), static_cast<uInt>(entry.content.size())));
        const auto size = static_cast<std::uint32_t>(entry.content.size());
        const bool described = entry.sizes == HandEntry::Sizes::inDescriptor ||
                               entry.sizes == HandEntry::Sizes::inSignedDescriptor;
        const bool zip64 = entry.sizes == HandEntry::Sizes::inZip64Fields;
        const std::uint32_t flags = (entry.utf8Name ? 0x0800u : 0u) | (described ? 0x0008u : 0u);
        std::string zip64Field;
        put16(zip64Field, 0x0001);
        put16(zip64Field, 16);
        put64(zip64Field, size);
        put64(zip64Field, size);
        const auto header = [&](std::string& out, bool central) {
            const std::string extra = central ? entry.centralExtra + (zip64 ? zip64Field : "") : (zip64 ? zip64Field : "");
            put32(out, central ? 0x02014b50 : 0x04034b50);
            if (central) put16(out, 45);
            put16(out, zip64 ? 45 : 20);
            put16(out, flags);
            put16(out, 0); // stored
            put16(out, 0);
            put16(out, 0x21);
            put32(out, described && !central ? 0 : crc);
            for (int i = 0; i < 2; ++i) put32(out, zip64 ? 0xFFFFFFFF : described && !central ? 0 : size);
            put16(out, static_cast<std::uint32_t>(entry.name.size()));
            put16(out, static_cast<std::uint32_t>(extra.size()));
            if (central) {
                put16(out, 0);
                put16(out, 0);
                put16(out, 0);
                put32(out, 0);
                put32(out, offset);
            }
            out += entry.name + extra;
        };
        header(zip, false);
        zip += entry.content;
        if (entry.sizes == HandEntry::Sizes::inSignedDescriptor) put32(zip, 0x08074b50);
        if (described) {
            put32(zip, crc);
            put32(zip, size);
            put32(zip, size);
        }
        header(directory, true);
    }
    const auto directoryOffset = static_cast<std::uint32_t>(zip.size());
    zip += directory;
    put32(zip, 0x06054b50);
    put32(zip, 0);
    put16(zip, static_cast<std::uint32_t>(entries.size()));
    put16(zip, static_cast<std::uint32_t>(entries.size()));
    put32(zip, static_cast<std::uint32_t>(directory.size()));
    put32(zip, directoryOffset);
    put16(zip, 0);
    return zip;
}

// libzip names an entry by its Unicode path field, other readers by the name
// stored in its header: a package may not give an entry two names.
TEST(ZipPackage, RefusesAnEntryWhoseUnicodePathNamesItOtherwise) {
    const std::string main = "word/document.xml";
    const std::string other = "word/document2.xml";
    // Two entries that swap their names, as a real-world test file does.
    const std::string swapped = handZip({{main, "<a/>", unicodePathField(main, other)},
                                         {other, "<b/>", unicodePathField(other, main)}});
    const std::string message = failureOf([&] { ZipPackage::fromBytes(swapped, "Offer.docx"); });
    EXPECT_NE(message.find("'Offer.docx' is damaged: one of its entries has two names, 'word/document.xml' in its "
                           "header and 'word/document2.xml' in its Unicode path field"),
              std::string::npos)
        << message;

    struct Accepted {
        const char* what;
        HandEntry entry;
        const char* name; // as entryNames() gives it
    };
    const Accepted accepted[] = {
        {"the same name", {main, "<a/>", unicodePathField(main, main)}, "word/document.xml"},
        // Written for another stored name, the field no longer applies, for libzip either.
        {"a stale field", {main, "<a/>", unicodePathField("word/old.xml", other)}, "word/document.xml"},
        // 0x82 is é in code page 437, the encoding of names not flagged UTF-8.
        {"a code page 437 name", {"caf\x82.xml", "<a/>", unicodePathField("caf\x82.xml", "caf\xC3\xA9.xml"), false},
         "caf\xC3\xA9.xml"},
    };
    for (const Accepted& c : accepted) {
        SCOPED_TRACE(c.what);
        ZipPackage package = ZipPackage::fromBytes(handZip({c.entry}), "Offer.docx");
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
        putLittleEndian32(bytes, at, value);
        return bytes;
    };
    const auto read32 = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(zip[at + static_cast<std::size_t>(i)]);
        return value;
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
        {"compressed size", changed(thumbnail + 20, read32(thumbnail + 20) - 1), "its compressed size"},
        {"CRC-32", changed(thumbnail + 16, read32(thumbnail + 16) ^ 1), "its CRC-32"},
        {"name", renamed, "its name"},
        {"compression method", method, "its compression method"},
        {"local header offset", changed(thumbnail + 42, read32(thumbnail + 42) + 1), "its local header is missing"},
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
    using Sizes = HandEntry::Sizes;
    for (Sizes sizes : {Sizes::inHeaders, Sizes::inDescriptor, Sizes::inSignedDescriptor, Sizes::inZip64Fields}) {
        SCOPED_TRACE(static_cast<int>(sizes));
        ZipPackage package = ZipPackage::fromBytes(
            handZip({{"a.xml", "<a/>", {}, true, sizes}, {"b.xml", "<b/>", {}, true, sizes}}), "Offer.docx");
        package.checkLocalHeaders();
        EXPECT_EQ(package.read(1), "<b/>");
    }
    std::string wrongDescriptor = handZip({{"a.xml", "<a/>", {}, true, Sizes::inSignedDescriptor}});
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
    putLittleEndian32(lying, 22, 100);
    putLittleEndian32(lying, lying.find("PK\x01\x02") + 24, 100);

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
