// The filler against a reference written as plainly as the fill can be
// said: for each body paragraph, for each of its runs as they stand, the
// marker on the run's own text, then every tag in column order on the text as
// it is by then, using nothing but runText and setRunText. Both fill the same
// random templates with the same random rows; small alphabets make tags
// overlap, values bring in later tags, removals join text into new ones and
// markers appear whole, split and inside values.

#include "generation/TemplateFiller.h"
#include "platform/util/Failure.h"
#include "platform/util/Utf8Path.h"
#include "platform/ooxml/docx/WordDocument.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/GenerationFixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace paperloom {
namespace {

using ooxml::WordDocument;

constexpr char bell = '\x07'; // a character no Word document can hold

// text with every occurrence of pattern, found left to right without
// overlap, replaced by value; an empty pattern matches nothing.
std::string replacedAll(const std::string& text, const std::string& pattern, const std::string& value) {
    if (pattern.empty()) return text;
    std::string result;
    std::size_t kept = 0;
    for (std::size_t found = text.find(pattern); found != std::string::npos; found = text.find(pattern, kept)) {
        result.append(text, kept, found - kept).append(value);
        kept = found + pattern.size();
    }
    return result.append(text, kept);
}

// Fills document as the filler should; returns false where the filler must
// refuse the row (a value it cannot write, at the moment it would write it).
// Sets replaced's places, by fillPatterns, of the marker and the tags it
// removed or replaced.
bool referenceFill(WordDocument& document, const std::vector<std::string>& tags, const std::vector<std::string>& values,
                   const ooxml::PictureFile& picture, std::vector<bool>& replaced) {
    replaced.assign(tags.size() + 1, false);
    for (std::size_t paragraph = 0; paragraph < document.paragraphCount(); ++paragraph) {
        const std::size_t runs = document.runCount(paragraph);
        for (std::size_t run = 0; run < runs; ++run) {
            std::string text = document.runText(paragraph, run);
            const bool marker = text.find(imageMarker) != std::string::npos;
            if (marker) replaced[0] = true;
            text = replacedAll(text, imageMarker, "");
            for (std::size_t column = 0; column < tags.size(); ++column) {
                const bool written = !tags[column].empty() && text.find(tags[column]) != std::string::npos;
                if (written && values[column].find(bell) != std::string::npos) return false;
                if (written) replaced[column + 1] = true;
                text = replacedAll(text, tags[column], values[column]);
            }
            if (text != document.runText(paragraph, run)) document.setRunText(paragraph, run, text);
            if (marker) document.placePicture(paragraph, document.appendRun(paragraph), picture);
        }
    }
    return true;
}

// One random case: run texts by paragraph, the tags and one row's values.
struct Case {
    std::vector<std::vector<std::string>> paragraphs;
    std::vector<std::string> tags;
    std::vector<std::string> values;

    std::string description() const {
        std::string text = "template:";
        for (const auto& runs : paragraphs) {
            text += " [";
            for (const std::string& run : runs) text += " '" + run + "'";
            text += " ]";
        }
        text += "\ntags and values:";
        for (std::size_t column = 0; column < tags.size(); ++column) text += " '" + tags[column] + "'='" + values[column] + "'";
        return text;
    }
};

class Draw {
public:
    explicit Draw(std::uint32_t seed) : engine_(seed) {}
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(engine_() % bound); }
    bool chance(std::size_t percent) { return below(100) < percent; }
    std::string letters(std::size_t most) {
        std::string text;
        for (std::size_t count = below(most + 1); count > 0; --count) text += "ab"[below(2)];
        return text;
    }

    Case nextCase(std::size_t number) {
        Case c;
        // The first column names the document: a value of its own, whatever its tag.
        c.tags.push_back(letters(2));
        c.values.push_back("row" + std::to_string(number));
        for (std::size_t column = below(5); column > 0; --column) {
            c.tags.push_back(chance(10) ? std::string(imageMarker) : letters(3));
            c.values.push_back("");
        }
        for (std::size_t column = 1; column < c.values.size(); ++column) c.values[column] = value(c.tags);
        for (std::size_t paragraph = 1 + below(3); paragraph > 0; --paragraph) {
            std::vector<std::string> runs;
            for (std::size_t run = below(4); run > 0; --run) runs.push_back(runText(c.tags));
            c.paragraphs.push_back(runs);
        }
        return c;
    }

private:
    // A value of letters, sometimes holding a tag (a later one, often), a tab,
    // a line feed, the marker, or a character Word cannot hold.
    std::string value(const std::vector<std::string>& tags) {
        std::string text = letters(3);
        if (chance(30)) text += tags[below(tags.size())];
        if (chance(30)) text += letters(2);
        if (chance(5)) text += "\t";
        if (chance(5)) text += "\n";
        if (chance(5)) text += imageMarker;
        if (chance(4)) text += bell;
        return text;
    }

    // Letters with tags, whole markers, halves of one and tabs between them;
    // some runs long enough that occurrences lie farther apart than the
    // longest pattern, so a replacement's surroundings are searched in stretches.
    std::string runText(const std::vector<std::string>& tags) {
        std::string text;
        const bool isLong = chance(25);
        for (std::size_t piece = isLong ? 6 + below(12) : 1 + below(5); piece > 0; --piece) {
            const std::size_t kind = below(20);
            if (kind < 9) text += isLong && chance(60) ? std::string(20, 'z') : letters(4);
            else if (kind < 15) text += tags[below(tags.size())];
            else if (kind < 17) text += imageMarker;
            else if (kind == 17) text += below(2) ? "{{ima" : "ge}}";
            else if (kind == 18) text += "\t";
            else text += "\n";
        }
        return text;
    }

    std::mt19937 engine_;
};

// A run's text as WordprocessingML: tabs and line feeds become elements.
std::string runXml(const std::string& text) {
    std::string xml = R"(<w:r><w:t xml:space="preserve">)";
    for (char c : text) {
        if (c == '\t') xml += R"(</w:t><w:tab/><w:t xml:space="preserve">)";
        else if (c == '\n') xml += R"(</w:t><w:br/><w:t xml:space="preserve">)";
        else xml += c;
    }
    return xml + "</w:t></w:r>";
}

std::string bodyXml(const Case& c) {
    std::string xml;
    for (const auto& runs : c.paragraphs) {
        xml += "<w:p>";
        for (const std::string& run : runs) xml += runXml(run);
        xml += "</w:p>";
    }
    return xml;
}

// What a saved document shows: every run's text by paragraph (a picture's
// run shows the object character), and how many pictures it holds.
struct Shown {
    std::vector<std::vector<std::string>> runs;
    std::size_t pictures = 0;
    bool operator==(const Shown&) const = default;
};

Shown shown(const std::filesystem::path& path) {
    Shown result;
    WordDocument document = test::openDocument(path);
    for (std::size_t paragraph = 0; paragraph < document.paragraphCount(); ++paragraph) {
        result.runs.emplace_back();
        for (std::size_t run = 0; run < document.runCount(paragraph); ++run)
            result.runs.back().push_back(document.runText(paragraph, run));
    }
    result.pictures = test::countOf(test::readEntry(path, "word/document.xml"), "<w:drawing");
    return result;
}

TEST(ReferenceFiller, AgreesWithTheFillerOnRandomTemplatesAndRows) {
    test::Stage stage;
    std::filesystem::create_directories(stage.path("Result"));
    const ooxml::PictureFile pictureFile{utf8Path(stage.path("picture.png")), test::tinyPng(2, 1)};
    test::writeFile(stage.path("picture.png"), *pictureFile.bytes);
    RunPicture picture(pictureFile.name);
    DocumentNames names;
    Draw draw(20261218);
    std::size_t refused = 0;
    std::size_t withPictures = 0;
    for (std::size_t number = 0; number < 1500; ++number) {
        const Case c = draw.nextCase(number);
        SCOPED_TRACE(c.description());
        const std::filesystem::path templatePath = stage.path("T.docx");
        test::writePackage(templatePath, test::templateParts(bodyXml(c)));

        WordDocument expected = test::openDocument(templatePath);
        std::vector<bool> wantedReplaced;
        const bool written = referenceFill(expected, c.tags, c.values, pictureFile, wantedReplaced);

        WordDocument document = test::openDocument(templatePath, fillPatterns(c.tags));
        const RowRecord row{0, 2, std::vector<ooxml::CellValue>(c.values.begin(), c.values.end())};
        bool filled = true;
        std::vector<bool> replaced;
        try {
            generateWordDocument(stage.platform, document, c.tags, row, "Result", "T.docx", picture, names, replaced);
        } catch (const Failure& failure) {
            filled = false;
            EXPECT_NE(std::string(failure.what()).find("U+0007"), std::string::npos) << failure.what();
        }
        ASSERT_EQ(filled, written);
        if (!written) {
            ++refused;
            continue;
        }
        const std::filesystem::path expectedPath = stage.path("expected.docx");
        std::filesystem::remove(expectedPath);
        test::saveDocument(expected, expectedPath);
        const Shown wanted = shown(expectedPath);
        ASSERT_EQ(shown(stage.path("Result") / ("row" + std::to_string(number) + " - T.docx")), wanted);
        EXPECT_EQ(replaced, wantedReplaced);
        if (wanted.pictures > 0) ++withPictures;
    }
    // The cases reach what they are meant to.
    EXPECT_GT(refused, 5u);
    EXPECT_GT(withPictures, 50u);
    EXPECT_TRUE(stage.dialog.titles.empty());
}

} // namespace
} // namespace paperloom
