// Writing packages: untouched entries copied raw and in order, replaced and
// added parts stored as deflated by the writer.

#include "platform/util/Failure.h"
#include "platform/ooxml/zip/PackageWriter.h"
#include "platform/ooxml/zip/ZipPackage.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/PackageBuilder.h"
#include "tests/support/RawZip.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zip.h>

#include <functional>
#include <random>

namespace paperloom::ooxml {
namespace {

using test::failureOf;

struct RawEntry {
    std::string name;
    std::int32_t method;
    std::string compressed; // the entry's data exactly as stored in the zip
};

// Every entry of a zip held in memory with its compressed bytes, read with libzip directly.
std::vector<RawEntry> rawEntries(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        ADD_FAILURE() << "not a zip";
        return {};
    }
    std::vector<RawEntry> entries;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(zip_get_num_entries(archive, 0)); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, i, 0, &stat);
        RawEntry entry{stat.name, stat.comp_method, std::string(static_cast<std::size_t>(stat.comp_size), '\0')};
        zip_file_t* file = zip_fopen_index(archive, i, ZIP_FL_COMPRESSED);
        EXPECT_EQ(zip_fread(file, entry.compressed.data(), entry.compressed.size()),
                  static_cast<zip_int64_t>(entry.compressed.size()));
        zip_fclose(file);
        entries.push_back(std::move(entry));
    }
    zip_discard(archive);
    return entries;
}

using test::Storage;

std::string paragraphs(int count, std::string_view text) {
    std::string xml = "<w:document><w:body>";
    for (int i = 0; i < count; ++i) xml += "<w:p><w:r><w:t>" + std::string(text) + std::to_string(i) + "</w:t></w:r></w:p>";
    return xml + "</w:body></w:document>";
}

std::string randomBytes(std::size_t size) {
    std::mt19937 generator(7);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

std::string libdeflateLevel5(std::string_view content) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(5);
    std::string out(libdeflate_deflate_compress_bound(compressor, content.size()), '\0');
    out.resize(libdeflate_deflate_compress(compressor, content.data(), content.size(), out.data(), out.size()));
    libdeflate_free_compressor(compressor);
    return out;
}

class PackageWriterTest : public ::testing::Test {
protected:
    const std::string picture = randomBytes(3000);
    // Entries of different methods and levels, so that any recompression of
    // an untouched entry would show in its bytes.
    const std::string source = test::zipParts({
        {"[Content_Types].xml", "<Types/>", Storage::stored},
        {"word/document.xml", paragraphs(300, "old "), Storage::deflated},
        {"word/media/image1.png", picture, Storage::stored},
        {"docProps/app.xml", paragraphs(200, "fast "), Storage::deflated, 1},
    });
    ZipPackage package = ZipPackage::fromBytes(source, "Offer.docx");
};

TEST_F(PackageWriterTest, CopiesUntouchedEntriesRawAndKeepsTheirOrder) {
    const std::string document = paragraphs(500, "new ");
    const std::string newPicture = randomBytes(2000);
    const std::string types = "<Types>" + paragraphs(20, "type ") + "</Types>";
    PackageWriter writer(package);
    writer.replace("[Content_Types].xml", types);
    writer.replace("WORD/document.xml", "first try");
    writer.replace("word/document.xml", document);
    writer.add("word/media/image2.png", newPicture);
    writer.add("word/_rels/document.xml.rels", "<Relationships/>");
    const std::string written = writer.toBytes();

    const std::vector<RawEntry> before = rawEntries(source);
    const std::vector<RawEntry> after = rawEntries(written);
    ASSERT_EQ(after.size(), 6u);
    const std::vector<std::string> expectedOrder = {"[Content_Types].xml", "word/document.xml",
                                                    "word/media/image1.png", "docProps/app.xml",
                                                    "word/media/image2.png", "word/_rels/document.xml.rels"};
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].name, expectedOrder[i]);
    for (std::size_t i : {2u, 3u}) {
        EXPECT_EQ(after[i].method, before[i].method) << after[i].name;
        EXPECT_EQ(after[i].compressed, before[i].compressed) << after[i].name;
    }
    // Replaced parts hold the writer's own deflate stream, not one libzip made
    // again, even where the source stored the part uncompressed.
    EXPECT_EQ(after[0].method, ZIP_CM_DEFLATE);
    EXPECT_EQ(after[0].compressed, libdeflateLevel5(types));
    EXPECT_EQ(after[1].method, ZIP_CM_DEFLATE);
    EXPECT_EQ(after[1].compressed, libdeflateLevel5(document));
    // A picture that deflate cannot shrink is stored.
    EXPECT_EQ(after[4].method, ZIP_CM_STORE);
    EXPECT_EQ(after[4].compressed, newPicture);

    // libzip itself inflates everything and checks every CRC.
    ZipPackage reread = ZipPackage::fromBytes(written, "Written.docx");
    EXPECT_EQ(reread.read("[Content_Types].xml"), types);
    EXPECT_EQ(reread.read("word/document.xml"), document);
    EXPECT_EQ(reread.read("word/media/image1.png"), picture);
    EXPECT_EQ(reread.read("word/media/image2.png"), newPicture);
    EXPECT_EQ(reread.read("word/_rels/document.xml.rels"), "<Relationships/>");
    EXPECT_EQ(reread.read("docProps/app.xml"), paragraphs(200, "fast "));
}

TEST_F(PackageWriterTest, StoresAnAddedEntryAsItIsWhenAsked) {
    // Compressible content, so a stored entry shows the request was kept.
    const std::string already = paragraphs(50, "compressed elsewhere ");
    PackageWriter writer(package);
    writer.add("word/media/image2.png", already, PackageWriter::Compression::store);
    const std::string written = writer.toBytes();

    const std::vector<RawEntry> after = rawEntries(written);
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[4].method, ZIP_CM_STORE);
    EXPECT_EQ(after[4].compressed, already);
    // libzip checks the CRC the writer gave it.
    EXPECT_EQ(ZipPackage::fromBytes(written, "Written.docx").read("word/media/image2.png"), already);
}

TEST(PackageWriter, ReplacesAPartBehindLargeUntouchedEntries) {
    // Entries ahead of the first change that outweigh the rest make libzip
    // share the package's leading bytes between the old and the new archive.
    // The sizes in zip64 fields leave the writing to libzip.
    const std::string media = randomBytes(200000);
    test::RawEntry mediaEntry = test::storedEntry("word/media/image1.png", media);
    mediaEntry.sizes = test::SizesIn::zip64Fields;
    ZipPackage package = ZipPackage::fromBytes(
        test::rawZip({mediaEntry, test::deflatedEntry("word/document.xml", paragraphs(10, "old "))}), "Offer.docx");
    ASSERT_EQ(package.copySource(), nullptr);
    for (int round = 0; round < 3; ++round) {
        PackageWriter writer(package);
        writer.replace("word/document.xml", paragraphs(10, "new "));
        ZipPackage written = ZipPackage::fromBytes(writer.toBytes(), "Written.docx");
        EXPECT_EQ(written.read("word/media/image1.png"), media);
        EXPECT_EQ(written.read("word/document.xml"), paragraphs(10, "new "));
    }
}

TEST_F(PackageWriterTest, WithoutChangesWritesTheSourceAsItIs) {
    EXPECT_EQ(PackageWriter(package).toBytes(), source);
}

TEST_F(PackageWriterTest, RefusesNamesThatDoNotFit) {
    PackageWriter writer(package);
    EXPECT_NE(failureOf([&] { writer.replace("word/missing.xml", "x"); })
                  .find("'Offer.docx' has no part 'word/missing.xml' to replace"),
              std::string::npos);
    EXPECT_NE(failureOf([&] { writer.add("Word/Document.XML", "x"); })
                  .find("cannot add part 'Word/Document.XML', the package already has a part of that name"),
              std::string::npos);
    writer.add("word/new.xml", "x");
    EXPECT_NE(failureOf([&] { writer.add("word/NEW.xml", "y"); }).find("already has a part"), std::string::npos);
}

} // namespace
} // namespace paperloom::ooxml
