// Packages laid out in one buffer: untouched entries byte for byte, replaced
// ones keeping what their records say beyond the data, added ones after them,
// and the plain way left to libzip where the source needs zip64.

#include "platform/ooxml/zip/PackageWriter.h"
#include "platform/ooxml/zip/ZipAssembler.h"
#include "platform/ooxml/zip/ZipDirectory.h"
#include "platform/ooxml/zip/ZipPackage.h"
#include "tests/support/RawZip.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <ctime>

namespace paperloom::ooxml {
namespace {

using test::RawEntry;
using test::SizesIn;

RawEntry withSizesIn(RawEntry entry, SizesIn sizes) {
    entry.sizes = sizes;
    return entry;
}

// An extra field of an id no reader knows, which a copy must keep.
std::string privateField(char fill) { return std::string("\xCA\xFE\x03\x00", 4) + std::string(3, fill); }

RawEntry withExtra(RawEntry entry, std::string extra) {
    entry.centralExtra = std::move(extra);
    return entry;
}

// zip with a package comment.
std::string withComment(std::string zip, const std::string& comment) {
    // The last two bytes of an end record without a comment hold the comment's length, low byte
    // first. Only the low byte is set here, so zip must come without a comment and the new one
    // must stay under 256 bytes; "made by hand" puts 12 there.
    zip[zip.size() - 2] = static_cast<char>(comment.size());
    return zip + comment;
}

// Compares stored names exactly, case included. The reference points into directory, which must
// outlive it, and a missing name throws, so the test fails instead of reading an entry that is not
// there.
const ZipDirectoryEntry& entryNamed(const std::vector<ZipDirectoryEntry>& directory, const std::string& name) {
    for (const ZipDirectoryEntry& entry : directory)
        if (entry.storedName == name) return entry;
    throw std::runtime_error("no entry " + name);
}

// A view into zip, so it holds only as long as the string behind it. The record's offset counts
// from the start of the whole file.
std::string_view record(std::string_view zip, const ZipDirectoryEntry& entry) {
    return zip.substr(entry.recordOffset, entry.recordLength);
}

TEST(ZipAssembler, CopiesUntouchedEntriesByteForByteAndKeepsWhatReplacedOnesSay) {
    // Each entry states its sizes another way: in a signed descriptor, in the headers, in a
    // descriptor without signature. Their order counts, since the replaced entry stands between
    // the two untouched ones and the length worked out below relies on that.
    const std::string source = withComment(
        test::rawZip({withSizesIn(test::storedEntry("[Content_Types].xml", "<Types/>"), SizesIn::signedDescriptor),
                      withExtra(test::deflatedEntry("word/document.xml", "<w:document>old</w:document>"), privateField('d')),
                      withSizesIn(test::storedEntry("docProps/app.xml", "<Properties/>", privateField('a')),
                                  SizesIn::descriptor)}),
        "made by hand");
    ZipPackage package = ZipPackage::fromBytes(source, "Offer.docx");
    // Without a copy source the writer would leave the work to libzip, and the byte comparisons
    // below would test the wrong way of writing.
    ASSERT_NE(package.copySource(), nullptr);

    PackageWriter writer(package);
    writer.replace("word/document.xml", "<w:document>new</w:document>");
    const EncodedPart picture = PartEncoder::store(std::string(3000, 'j'));
    writer.addShared("word/media/image1.jpeg", picture);
    const std::string written = writer.toBytes();

    // The second argument matches the number of entries: three in the source, four once the
    // picture is added.
    const std::optional<ZipDirectory> before = readZipDirectory(source, 3);
    const std::optional<ZipDirectory> after = readZipDirectory(written, 4);
    ASSERT_TRUE(before && after);
    for (const char* name : {"[Content_Types].xml", "docProps/app.xml"}) {
        SCOPED_TRACE(name);
        const ZipDirectoryEntry& was = entryNamed(before->entries, name);
        const ZipDirectoryEntry& is = entryNamed(after->entries, name);
        // Local header, data and descriptor as they were; the record too, but for its offset.
        const std::uint64_t length = (name[0] == '[' ? before->entries[1].localHeaderOffset : before->entries[0].recordOffset) -
                                     was.localHeaderOffset;
        // An entry reaches to whatever comes next: the first one to the second entry's local
        // header, the last one to the first record of the directory.
        EXPECT_EQ(std::string_view(written).substr(is.localHeaderOffset, length),
                  std::string_view(source).substr(was.localHeaderOffset, length));
        // A record keeps its entry's local header offset in bytes 42 to 45, lowest byte first, so
        // 0x0123 becomes 23 01 00 00. With the new offset written into the old record, one
        // comparison covers every other byte of it.
        std::string expectedRecord(record(source, was));
        for (std::size_t i = 0; i < 4; ++i) expectedRecord[42 + i] = static_cast<char>((is.localHeaderOffset >> (8 * i)) & 0xFF);
        EXPECT_EQ(record(written, is), expectedRecord);
    }
    const ZipDirectoryEntry& document = entryNamed(after->entries, "word/document.xml");
    const std::string_view oldRecord = record(source, entryNamed(before->entries, "word/document.xml"));
    EXPECT_EQ(record(written, document).substr(12, 4), oldRecord.substr(12, 4)) << "its time and date";
    EXPECT_EQ(record(written, document).substr(36, 6), oldRecord.substr(36, 6)) << "its attributes";
    // The extra field follows the 46 fixed bytes and the 17 of "word/document.xml". Taking the
    // rest of the record also shows that nothing comes after it.
    EXPECT_EQ(record(written, document).substr(46 + 17), privateField('d'));
    EXPECT_EQ(after->entries[3].storedName, "word/media/image1.jpeg");
    EXPECT_EQ(written.substr(written.size() - 12), "made by hand");

    ZipPackage reread = ZipPackage::fromBytes(written, "Written.docx");
    // Throws where a record and its entry's own header disagree, which reading the parts alone
    // need not show.
    reread.checkLocalHeaders();
    EXPECT_EQ(reread.read("word/document.xml"), "<w:document>new</w:document>");
    EXPECT_EQ(reread.read("docProps/app.xml"), "<Properties/>");
    EXPECT_EQ(reread.read("word/media/image1.jpeg"), std::string(3000, 'j'));

    // An added entry carries the time the source was opened, as libzip's would.
    zip_stat_t stat;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads from written without freeing it, so
    // written must outlive the archive.
    zip_source_t* bytes = zip_source_buffer_create(written.data(), written.size(), 0, &error);
    zip_t* archive = zip_open_from_source(bytes, ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(zip_stat_index(archive, 3, 0, &stat), 0);
    // Zip times count seconds in steps of two and the test itself takes time, so the check allows
    // a minute either way.
    EXPECT_LE(std::abs(static_cast<double>(stat.mtime - std::time(nullptr))), 60.0);
    // Closes the archive without writing and releases its source too, so bytes needs no freeing of
    // its own.
    zip_discard(archive);
    zip_error_fini(&error);
}

TEST(ZipAssembler, LeavesWhatNeedsZip64ToLibzip) {
    // The entries are tiny: it is the zip64 fields that rule out copying, not any real size.
    ZipPackage package = ZipPackage::fromBytes(
        test::rawZip({withSizesIn(test::storedEntry("word/document.xml", "<old/>"), SizesIn::zip64Fields),
                      withSizesIn(test::storedEntry("docProps/app.xml", "<Properties/>"), SizesIn::zip64Fields)}),
        "Offer.docx");
    EXPECT_EQ(package.copySource(), nullptr);
    const EncodedPart document = PartEncoder::store("<new/>");
    // One slot for each source entry, in their order; nullptr stands for an entry left as it is.
    // The refusal comes back as an empty result, not as an exception.
    EXPECT_FALSE(assembleZip(package, {&document, nullptr}, {}));

    // The same replacement through the writer must still work, so its callers need not know which
    // way the package was written.
    PackageWriter writer(package);
    writer.replace("word/document.xml", "<new/>");
    ZipPackage written = ZipPackage::fromBytes(writer.toBytes(), "Written.docx");
    EXPECT_EQ(written.read("word/document.xml"), "<new/>");
    EXPECT_EQ(written.read("docProps/app.xml"), "<Properties/>");
}

} // namespace
} // namespace paperloom::ooxml
