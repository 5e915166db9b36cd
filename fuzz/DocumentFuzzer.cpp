// Fuzzes the .docx component through its main part: the fuzzed bytes become
// word/document.xml of a fixed valid package, which is opened, filled the way
// the template filler fills it (tags replaced, runs appended, a picture
// placed) and saved. A saved document must open again and read back the text
// that was written into it; anything else than a Failure is a bug.

#include "fuzz/FuzzSeeds.h"
#include "tests/support/Pictures.h"
#include "platform/util/Failure.h"
#include "platform/ooxml/docx/WordDocument.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using paperloom::ooxml::WordDocument;

const paperloom::ooxml::PictureFile picture{"picture.png", paperloom::test::tinyPng(1, 1)};

void requireSame(const std::string& saved, const std::string& written, const char* what) {
    if (saved != written) {
        std::fprintf(stderr, "invariant broken: %s\nwritten: [%s]\nsaved:   [%s]\n", what, written.c_str(),
                     saved.c_str());
        std::abort();
    }
}

void fillAndCheck(std::string input) {
    WordDocument document = WordDocument::fromBytes(std::move(input), "input.docx");
    const std::size_t paragraphs = std::min<std::size_t>(document.paragraphCount(), 64);
    std::vector<std::vector<std::string>> expected(paragraphs);
    for (std::size_t p = 0; p < paragraphs; ++p) {
        const std::size_t runs = std::min<std::size_t>(document.runCount(p), 64);
        for (std::size_t r = 0; r < runs; ++r) {
            document.replaceInRun(p, r, "{{image}}", "");
            document.replaceInRun(p, r, "Name", " Jane & <Doe>\t\"O'Neil\"\r\nGrüße ");
            document.replaceInRun(p, r, "e", "");
            expected[p].push_back(document.runText(p, r));
        }
    }
    if (paragraphs > 0) {
        std::size_t run = document.appendRun(0);
        document.placePicture(0, run, picture);
        const std::size_t last = document.appendRun(paragraphs - 1);
        document.setRunText(paragraphs - 1, last, "\tend\n");
    }
    WordDocument saved = WordDocument::fromBytes(document.packageBytes(), "output.docx");
    requireSame(std::to_string(saved.paragraphCount()), std::to_string(document.paragraphCount()),
                "paragraph count survives a save");
    for (std::size_t p = 0; p < paragraphs; ++p)
        for (std::size_t r = 0; r < expected[p].size(); ++r)
            requireSame(saved.runText(p, r), expected[p][r], "written text reads back");
    if (paragraphs > 0)
        requireSame(saved.runText(paragraphs - 1, saved.runCount(paragraphs - 1) - 1), "\tend\n",
                    "appended text reads back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string input =
        paperloom::test::zipParts(paperloom::fixtures::wordPackage(std::string(reinterpret_cast<const char*>(data), size)));
    try {
        fillAndCheck(std::move(input));
    } catch (const paperloom::Failure&) {
        // A clear refusal is the expected outcome for most inputs.
    }
    return 0;
}
