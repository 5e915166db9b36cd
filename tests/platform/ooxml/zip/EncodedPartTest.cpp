// Parts in their entries' form: deflated where that shrinks them, stored
// otherwise, and kept by the cache only while the content stays the same.

#include "platform/ooxml/zip/EncodedPart.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <random>
#include <string>

namespace paperloom::ooxml {
namespace {

// Undoes the part's own encoding, so that tests can compare the content whichever form the encoder
// chose.
std::string inflated(const EncodedPart& part) {
    if (!part.deflated) return part.stored;
    std::string out(static_cast<std::size_t>(part.size), '\0');
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    // With nullptr for the actual length, libdeflate succeeds only if the data fills out exactly.
    // A part.size that is too large or too small therefore fails the check below instead of giving
    // a padded or cut string.
    const libdeflate_result result =
        libdeflate_deflate_decompress(decompressor, part.stored.data(), part.stored.size(), out.data(), out.size(), nullptr);
    libdeflate_free_decompressor(decompressor);
    EXPECT_EQ(result, LIBDEFLATE_SUCCESS);
    return out;
}

void expectHolds(const EncodedPart& part, const std::string& content) {
    EXPECT_EQ(inflated(part), content);
    EXPECT_EQ(part.size, content.size());
    EXPECT_EQ(part.crc, libdeflate_crc32(0, content.data(), content.size()));
}

// The fixed seed gives the same bytes on every run, and random bytes leave deflate nothing to
// shorten.
std::string randomBytes(std::size_t size) {
    std::mt19937 generator(11);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// The run of 40 spaces gives deflate something to shrink, so this markup is expected to come out
// deflated.
const std::string relationships = "<Relationships>" + std::string(40, ' ') + "<Relationship Id=\"rId1\"/></Relationships>";
const std::string types = "<Types><Default Extension=\"png\" ContentType=\"image/png\"/></Types>";

TEST(PartEncoder, DeflatesWhatShrinksAndStoresTheRest) {
    PartEncoder encoder;
    const std::string noise = randomBytes(500);
    struct Case {
        const char* what;
        std::string content;
        bool deflated;
    };
    // Empty content must be stored, because even an empty deflate stream takes some bytes and so
    // would be longer than the content.
    const Case cases[] = {{"markup", relationships, true}, {"noise", noise, false}, {"nothing", "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EncodedPart part = encoder.encode(c.content);
        EXPECT_EQ(part.deflated, c.deflated);
        expectHolds(part, c.content);
    }
    // store() must leave even this content as it is, although the first case above shows that it
    // shrinks.
    const EncodedPart stored = PartEncoder::store(relationships);
    EXPECT_FALSE(stored.deflated);
    expectHolds(stored, relationships);
}

TEST(EncodedPartCache, FollowsEachNamesContent) {
    EncodedPartCache cache;
    PartEncoder encoder;
    // Made by the encoder without the cache, so both the first answer and the repeated one are
    // compared with an independent encoding.
    const std::string expected = encoder.encode(relationships).stored;

    EXPECT_EQ(cache.encode("word/_rels/document.xml.rels", relationships).stored, expected);
    cache.encode("[Content_Types].xml", types);
    // Another name was encoded in between, and it must not have disturbed this one.
    EXPECT_EQ(cache.encode("word/_rels/document.xml.rels", relationships).stored, expected);

    // Changed content is encoded anew, and each name keeps its own.
    const std::string changed = relationships + "<!-- another picture -->";
    expectHolds(cache.encode("word/_rels/document.xml.rels", changed), changed);
    expectHolds(cache.encode("[Content_Types].xml", types), types);
    // Back to the first content after a change: the answer must follow the content passed now, not
    // what the name held last.
    expectHolds(cache.encode("word/_rels/document.xml.rels", relationships), relationships);
}

TEST(EncodedPartCache, StoresAPictureOnceAndKeepsItWhereItIs) {
    EncodedPartCache cache;
    const auto picture = std::make_shared<const std::string>(5000, 'p');
    const EncodedPart& first = cache.shared("word/media/image1.jpeg", picture, true);
    EXPECT_FALSE(first.deflated); // stored, though deflate would shrink it
    expectHolds(first, *picture);
    // Other names added later leave it in place: a writer holds it by reference.
    cache.encode("[Content_Types].xml", types);
    cache.shared("word/media/image2.png", std::make_shared<const std::string>("png"), true);
    EXPECT_EQ(&cache.shared("word/media/image1.jpeg", picture, true), &first);
    expectHolds(first, *picture);

    // Another picture under the name, or the name encoded rather than stored,
    // is made anew.
    const auto other = std::make_shared<const std::string>(5000, 'q');
    expectHolds(cache.shared("word/media/image1.jpeg", other, true), *other);
    EXPECT_TRUE(cache.encode("word/media/image1.jpeg", *other).deflated);
    EXPECT_FALSE(cache.shared("word/media/image1.jpeg", other, true).deflated);
}

// Shared content is told by its pointer: the same one again is the entry made
// before; another, or content given by value in between, is made anew.
TEST(EncodedPartCache, TellsSharedContentByItsPointer) {
    EncodedPartCache cache;
    const auto photo = std::make_shared<const std::string>(5000, 'p');
    const EncodedPart& first = cache.shared("word/media/image1.jpeg", photo, true);
    expectHolds(first, *photo);
    EXPECT_EQ(&cache.shared("word/media/image1.jpeg", photo, true), &first);

    const auto other = std::make_shared<const std::string>(5000, 'q');
    expectHolds(cache.shared("word/media/image1.jpeg", other, true), *other);
    cache.encode("word/media/image1.jpeg", "by value");
    expectHolds(cache.shared("word/media/image1.jpeg", other, true), *other);
    EXPECT_TRUE(cache.shared("word/media/image1.jpeg", other, false).deflated);
}

} // namespace
} // namespace paperloom::ooxml
