// Deflating edited copies of a text from its kept tokens: every result must
// inflate to the edited text, through the fast path (a fallback would hide a
// fault), and splices that do not describe the edit are refused.

#include "platform/ooxml/deflate/DeflateSplicer.h"
#include "platform/ooxml/deflate/DeflateTokens.h"
#include "platform/ooxml/zip/PackageWriter.h"
#include "platform/ooxml/zip/ZipPackage.h"
#include "tests/support/PackageBuilder.h"
#include "tests/support/ZlibSize.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <memory>
#include <random>

namespace paperloom::ooxml {
namespace {

// One edit in original-text terms: length bytes from at give way to bytes.
struct Edit {
    std::size_t at;
    std::size_t length;
    std::string bytes;
};

// The splices describe how text came from the original, so the two belong together: changing one
// alone gives the splicer a description that no longer holds.
struct Edited {
    std::string text;
    std::vector<TextSplice> splices;
};

// Copies the original up to each edit, appends the edit's bytes and notes both ranges on the way.
// The edits must be in ascending order and must not overlap, since edit.at - position is unsigned
// and would wrap to a huge count. With "abcdef" and the edit {1, 2, "XYZ"} the text becomes
// "aXYZdef" and the splice {1, 3, 1, 4}.
Edited applyEdits(std::string_view original, const std::vector<Edit>& edits) {
    Edited edited;
    std::size_t position = 0;
    for (const Edit& edit : edits) {
        edited.text.append(original.substr(position, edit.at - position));
        const std::size_t newBegin = edited.text.size();
        edited.text += edit.bytes;
        // Both ranges are half-open, the one in the original first. An insertion has an empty
        // first range, a removal an empty second one.
        edited.splices.push_back({edit.at, edit.at + edit.length, newBegin, edited.text.size()});
        position = edit.at + edit.length;
    }
    edited.text.append(original.substr(position));
    return edited;
}

// size must be at least the length of the inflated text, or libdeflate reports too little space. A
// stream that inflates to less still succeeds, because actual is passed; the result is cut to that
// length and the caller's comparison shows the difference.
std::string inflate(std::string_view deflated, std::size_t size) {
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> decompressor(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    std::string out(size, '\0');
    std::size_t actual = 0;
    const libdeflate_result result =
        libdeflate_deflate_decompress(decompressor.get(), deflated.data(), deflated.size(), out.data(), size, &actual);
    EXPECT_EQ(result, LIBDEFLATE_SUCCESS);
    out.resize(actual);
    return out;
}

// Paragraphs of WordprocessingML much like a filled letter's, varied enough
// that the compressor finds matches of every length and distance.
std::string documentXml(std::size_t paragraphs, unsigned seed) {
    std::mt19937 random(seed);
    const char* words[] = {"Dear", "customer", "{{Name}}", "invoice", "amount", "due", "{{Street}}", "regards", "the", "of"};
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:document xmlns:w=\"x\"><w:body>";
    for (std::size_t p = 0; p < paragraphs; ++p) {
        xml += "<w:p w:rsidR=\"00" + std::to_string(random() % 9000 + 1000) + "\"><w:pPr><w:jc w:val=\"left\"/></w:pPr>";
        // The bound is drawn again at each check, which still gives one to three runs: r = 0
        // passes with every draw and r = 3 with none. The word loop below gives two to nine words
        // in the same way. Moving a draw out of its condition would change the text that a seed
        // yields.
        for (unsigned r = 0; r < 1 + random() % 3; ++r) {
            xml += "<w:r><w:rPr><w:b/><w:sz w:val=\"" + std::to_string(20 + random() % 8) + "\"/></w:rPr><w:t xml:space=\"preserve\">";
            for (unsigned w = 0; w < 2 + random() % 8; ++w) xml += std::string(words[random() % 10]) + ' ';
            xml += "</w:t></w:r>";
        }
        xml += "</w:p>";
    }
    return xml + "</w:body></w:document>";
}

// ASSERT_TRUE returns from this helper alone: after a fallback the dereferences are skipped, while
// the calling test goes on with its next case.
void expectFastRoundTrip(const DeflateSplicer& splicer, const Edited& edited) {
    std::optional<DeflatedText> deflated = splicer.deflate(edited.text, edited.splices);
    ASSERT_TRUE(deflated) << "fell back";
    EXPECT_EQ(inflate(deflated->bytes, edited.text.size()), edited.text);
    // The CRC is taken over the uncompressed text, as a zip entry records it.
    EXPECT_EQ(deflated->crc, crc32(0, reinterpret_cast<const Bytef*>(edited.text.data()), static_cast<uInt>(edited.text.size())));
}

TEST(DeflateSplicer, EditedCopiesInflateToTheEditedText) {
    const std::string xml = documentXml(40, 1);
    // The a's fill offsets 5 to 3004, so the edit at 3004 below takes the last of them and the
    // first two characters of the closing tag.
    const std::string repeated = "<w:t>" + std::string(3000, 'a') + "</w:t>" + std::string(2000, 'b');
    const std::string large = documentXml(900, 2); // over 64 KiB, so growth pushes distances past 32 KiB
    ASSERT_GT(large.size(), 65536u);
    struct Case {
        const char* name;
        const std::string& original;
        std::vector<Edit> edits;
    };
    // The adjacent edits leave no kept byte between them, as 100 + 10 = 110 and 110 + 10 = 120.
    // The growth case adds 39990 bytes near the start, so a match after them with its source
    // before them would have to reach beyond deflate's 32768-byte window. The shrink case removes
    // text that later matches may have copied from.
    const std::vector<Case> cases = {
        {"no splice", xml, {}},
        {"at the start", xml, {{0, 5, "<?xml"}, {5, 0, "<!-- new -->"}}},
        {"at the end", xml, {{xml.size() - 20, 20, "</w:document>"}}},
        {"insertion at the very end", xml, {{xml.size(), 0, "tail"}}},
        {"adjacent splices", xml, {{100, 10, "first"}, {110, 10, "second, longer than before"}, {120, 0, "third"}}},
        {"shorter and longer", xml, {{200, 150, "x"}, {1000, 3, std::string(700, 'y')}, {2000, 400, ""}}},
        {"inside a long repeated run", repeated, {{1000, 5, "cut"}, {2000, 1, ""}, {3004, 3, "zzz"}, {3100, 0, "a"}}},
        {"everything replaced", xml, {{0, xml.size(), "<w:document/>"}}},
        {"everything removed", xml, {{0, xml.size(), ""}}},
        {"growth past the window", large, {{1000, 10, std::string(40000, 'q')}, {60000, 5, "n"}, {large.size() - 100, 0, "end"}}},
        {"shrink across the window", large, {{100, 40000, "s"}, {50000, 10, "m"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DeflateSplicer splicer(c.original);
        expectFastRoundTrip(splicer, applyEdits(c.original, c.edits));
    }
}

TEST(DeflateSplicer, RandomSplicesOverRealisticXml) {
    const std::string xml = documentXml(300, 3);
    // One splicer serves the 300 iterations, so anything a call left behind in it could spoil a
    // later result.
    const DeflateSplicer splicer(xml);
    std::mt19937 random(4);
    // Bytes are picked singly, so the two bytes of the last character can come apart: the edited
    // text need not be valid UTF-8.
    const std::string alphabet = "<w:t>abc{{Name}}</w:r> 0123456789\xC3\xA9";
    for (int iteration = 0; iteration < 300; ++iteration) {
        SCOPED_TRACE(iteration);
        std::vector<Edit> edits;
        std::size_t at = 0;
        const std::size_t count = random() % 40;
        for (std::size_t i = 0; i < count && at < xml.size(); ++i) {
            // A step of zero puts this edit right behind the one before, which is still in order.
            at += random() % (xml.size() / (count + 1) + 1);
            // Landing exactly on the end stays, as an insertion there. Beyond it, xml.size() - at
            // would wrap.
            if (at > xml.size()) break;
            const std::size_t length = std::min<std::size_t>(random() % 300, xml.size() - at);
            std::string bytes;
            // New text half the time repeats what stood there, as rewritten runs mostly do.
            if (random() % 2) bytes = xml.substr(at, length);
            // The number is drawn once, from 0 to 79. With 0 after a copied stretch, the splice
            // replaces bytes by the same bytes.
            for (std::size_t n = random() % 80; n > 0; --n) bytes += alphabet[random() % alphabet.size()];
            edits.push_back({at, length, bytes});
            at += length;
        }
        expectFastRoundTrip(splicer, applyEdits(xml, edits));
    }
}

// Every fifth word of these letters is a tag. One value filled in at every
// occurrence of its tag, as a document of a run has it; values that differ
// at every occurrence as well; notes of a few sentences in place of every
// street, new words among the letter's own, each note different.
TEST(DeflateSplicer, ComesOutNoLargerThanZlibAtLevelSix) {
    struct Letter {
        std::size_t paragraphs;
        // Over zlib's size, for the three fills. Past 32 KiB, with a tag every
        // five words nearly every match of the template's parse is cut by an
        // edit, and a fresh parse can do better than the kept one; up to
        // 32 KiB zlib's own stream is taken when it is smaller.
        double sameName, everyValueNew, notes;
    };
    // The smaller letter's first two fills stay under 32 KiB; its new value
    // every few words comes out 0.2% larger than zlib makes it without that.
    for (const Letter& letter : {Letter{300, 1.0, 1.04, 1.02}, Letter{100, 1.0, 1.0, 1.0}}) {
        const std::string xml = documentXml(letter.paragraphs, 5);
        const DeflateSplicer splicer(xml);
        std::vector<Edit> sameName, everyValueNew, notes;
        std::size_t street = 0;
        std::mt19937 random(17);
        const char* noteWords[] = {"meeting", "moved", "to", "Thursday", "please", "bring", "the", "signed", "form",
                                   "invoice", "paid", "in", "full", "customer", "asked", "about", "delivery"};
        for (std::size_t at = xml.find("{{"); at != std::string::npos; at = xml.find("{{", at + 1)) {
            if (xml.compare(at, 8, "{{Name}}") == 0) {
                sameName.push_back({at, 8, "Jane Smith-Okonkwo"});
                everyValueNew.push_back({at, 8, "Jane Smith-Okonkwo"});
            } else {
                everyValueNew.push_back({at, 10, std::to_string(1000 + 37 * street++) + " Quay Road"});
                std::string note;
                for (unsigned w = 0; w < 10 + random() % 40; ++w)
                    note += std::string(noteWords[random() % 17]) + (random() % 9 == 0 ? ".</w:t><w:br/><w:t>" : " ");
                notes.push_back({at, 10, note});
            }
        }
        struct Case {
            const char* name;
            const std::vector<Edit>& edits;
            double most;
        };
        for (const Case& c : {Case{"one value", sameName, letter.sameName},
                              Case{"a new value every few words", everyValueNew, letter.everyValueNew},
                              Case{"a different note for every street", notes, letter.notes}}) {
            SCOPED_TRACE(std::to_string(letter.paragraphs) + " paragraphs, " + c.name);
            const Edited edited = applyEdits(xml, c.edits);
            std::optional<DeflatedText> deflated = splicer.deflate(edited.text, edited.splices);
            ASSERT_TRUE(deflated);
            EXPECT_EQ(inflate(deflated->bytes, edited.text.size()), edited.text);
            EXPECT_LE(static_cast<double>(deflated->bytes.size()), c.most * static_cast<double>(test::zlibLevelSixSize(edited.text)));
        }
    }
}

// A short part is coded with deflate's fixed codes where its own tables
// would cost more than they save; letters past ASCII take their 9-bit codes.
TEST(DeflateSplicer, AShortPartIsNoLargerThanZlibMakesIt) {
    const std::string letter = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                               "<w:document xmlns:w=\"x\"><w:body><w:p><w:r><w:t>Dear {{Name}}, thank you for your "
                               "letter.</w:t></w:r></w:p></w:body></w:document>";
    const std::string line = "<w:p><w:r><w:t>Dear {{Name}},</w:t></w:r></w:p>";
    for (const std::string& xml : {letter, line}) {
        for (const char* value : {"Jo", "Jane Smith-Okonkwo", "Invoice 2026-114, paid in full", "Zoë Ødegård-Müller"}) {
            SCOPED_TRACE(xml + " with " + value);
            const std::size_t at = xml.find("{{Name}}");
            const Edited edited = applyEdits(xml, {{at, 8, value}});
            std::optional<DeflatedText> deflated = DeflateSplicer(xml).deflate(edited.text, edited.splices);
            ASSERT_TRUE(deflated);
            EXPECT_EQ(inflate(deflated->bytes, edited.text.size()), edited.text);
            EXPECT_LE(deflated->bytes.size(), test::zlibLevelSixSize(edited.text));
        }
    }
}

// A main part past 1 MiB is compressed at a quicker level; its copies take
// the fast path all the same.
TEST(DeflateSplicer, ALargeTextIsSplicedAsASmallOneIs) {
    const std::string xml = documentXml(6000, 11);
    ASSERT_GT(xml.size(), std::size_t{1} << 20);
    const DeflateSplicer splicer(xml);
    std::vector<Edit> edits;
    for (std::size_t at = xml.find("{{Name}}"); at != std::string::npos; at = xml.find("{{Name}}", at + 1))
        edits.push_back({at, 8, "Jane Smith-Okonkwo"});
    const Edited edited = applyEdits(xml, edits);
    expectFastRoundTrip(splicer, edited);
}

TEST(DeflateSplicer, RefusesSplicesThatDoNotDescribeTheEdit) {
    const std::string xml = documentXml(20, 6);
    const DeflateSplicer splicer(xml);
    // The first edit makes the text 7 bytes shorter, so the second starts at 293 in it: the
    // splices are {100, 110, 100, 103} and {300, 305, 293, 298}.
    Edited edited = applyEdits(xml, {{100, 10, "abc"}, {300, 5, "defgh"}});
    struct Case {
        const char* name;
        std::vector<TextSplice> splices;
    };
    // The miscounted case claims new bytes up to 104, which leaves 189 kept bytes before 293 where
    // the original has 190 between 110 and 300.
    const std::vector<Case> cases = {
        {"none, though the length changed", {}},
        {"out of order", {edited.splices[1], edited.splices[0]}},
        {"new bytes miscounted", {{100, 110, 100, 104}, edited.splices[1]}},
        {"past the end", {edited.splices[0], {300, xml.size() + 1, 293, edited.text.size()}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(splicer.deflate(edited.text, c.splices));
    }
    // Kept text that is not the original's after all: whatever the splicer
    // answers still inflates to the text it was given.
    for (std::size_t at : {std::size_t{0}, std::size_t{50}, std::size_t{200}, edited.text.size() - 1}) {
        Edited wrong = edited;
        // The four positions lie outside the new ranges 100 to 103 and 293 to 298, so the lengths
        // still agree and just a kept byte is wrong. A refusal passes as well as a correct stream.
        wrong.text[at] = '#';
        if (std::optional<DeflatedText> deflated = splicer.deflate(wrong.text, wrong.splices)) {
            EXPECT_EQ(inflate(deflated->bytes, wrong.text.size()), wrong.text);
        }
    }
}

TEST(DeflateSplicer, ItsStreamGoesIntoAPackageAsItIs) {
    const std::string xml = documentXml(30, 9);
    const ZipPackage source = ZipPackage::fromBytes(test::zipParts({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", xml}}), "Offer.docx");
    const Edited edited = applyEdits(xml, {{300, 20, "<w:t>filled in</w:t>"}});
    // The splicer is a temporary that is gone after this statement, so the result must not depend
    // on it.
    std::optional<DeflatedText> deflated = DeflateSplicer(xml).deflate(edited.text, edited.splices);
    ASSERT_TRUE(deflated);
    PackageWriter writer(source);
    writer.replaceDeflated("word/document.xml", deflated->bytes, edited.text.size(), deflated->crc);
    const ZipPackage written = ZipPackage::fromBytes(writer.toBytes(), "Written.docx");
    EXPECT_EQ(written.read("word/document.xml"), edited.text);
    EXPECT_EQ(written.read("[Content_Types].xml"), "<Types/>");
}

// Streams of every block type, as zlib writes them raw.
std::string zlibRaw(std::string_view text, int level, int strategy) {
    z_stream stream{};
    // Negative window bits ask zlib for a raw stream, without its header and checksum, over a 32
    // KiB window.
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
    // deflateBound gives room for the worst case, so the single deflate call with Z_FINISH can
    // reach Z_STREAM_END.
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

TEST(DeflateTokens, ReadsEveryBlockTypeAndWritesItBack) {
    const std::string xml = documentXml(200, 7);
    struct Case {
        const char* name;
        int level;
        int strategy;
    };
    // Level 0 stores, Z_FIXED rules out dynamic codes, Z_HUFFMAN_ONLY looks for no matches and
    // Z_RLE keeps matches to distance one.
    for (const Case& c : {Case{"stored", 0, Z_DEFAULT_STRATEGY}, Case{"fixed", 6, Z_FIXED}, Case{"dynamic", 9, Z_DEFAULT_STRATEGY},
                          Case{"dynamic, literals only", 6, Z_HUFFMAN_ONLY}, Case{"dynamic, runs", 6, Z_RLE}}) {
        SCOPED_TRACE(c.name);
        const std::string deflated = zlibRaw(xml, c.level, c.strategy);
        std::optional<std::vector<DeflateToken>> tokens = readDeflateTokens(deflated, xml);
        ASSERT_TRUE(tokens);
        EXPECT_EQ(inflate(writeDeflateTokens(*tokens, xml), xml.size()), xml);
    }
}

TEST(DeflateTokens, RefusesStreamsThatDoNotInflateToTheText) {
    const std::string xml = documentXml(50, 8);
    const std::string deflated = zlibRaw(xml, 9, Z_DEFAULT_STRATEGY);
    std::string other = xml;
    // One flipped bit leaves the length as it was, so this mismatch shows in the content alone.
    other[other.size() / 2] ^= 1;
    std::string corrupt = deflated;
    corrupt[corrupt.size() / 3] = static_cast<char>(corrupt[corrupt.size() / 3] ^ 0x5A);
    EXPECT_FALSE(readDeflateTokens(deflated, other));
    EXPECT_FALSE(readDeflateTokens(deflated, xml + "more"));
    EXPECT_FALSE(readDeflateTokens(deflated.substr(0, deflated.size() / 2), xml));
    EXPECT_FALSE(readDeflateTokens(corrupt, xml));
    EXPECT_FALSE(readDeflateTokens("", xml));
}

} // namespace
} // namespace paperloom::ooxml
