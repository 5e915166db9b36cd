#include "generation/TemplateFiller.h"

#include "generation/TextForm.h"
#include "platform/util/Utf8Text.h"
#include "platform/util/Failure.h"
#include "platform/util/Utf8Path.h"
#include "platform/system/AtomicSave.h"

#include <optional>

namespace paperloom {

namespace {

// One column's replacement, worked out once per row.
struct Replacement {
    std::size_t pattern; // its tag's place in changingPatterns
    std::string tag;
    std::string text;
    std::optional<BadCharacter> badCharacter;  // set when XML 1.0 cannot hold text
};

std::vector<Replacement> replacementsFor(const std::vector<std::string>& tags, const RowRecord& row) {
    std::vector<Replacement> replacements;
    replacements.reserve(tags.size());
    for (std::size_t column = 1; column <= tags.size(); ++column) {
        // An empty tag would match between every pair of characters; it matches nothing.
        if (tags[column - 1].empty()) continue;
        Replacement replacement{column, tags[column - 1], textForm(row.value(column)), std::nullopt};
        replacement.badCharacter = findXmlInvalidCharacter(replacement.text);
        replacements.push_back(std::move(replacement));
    }
    return replacements;
}

[[noreturn]] void refuseValue(const Replacement& replacement, const RowRecord& row) {
    throw Failure(cellLocation(row, replacement.tag) + ": the value holds " +
                  describeCharacter(*replacement.badCharacter) + ", a character a Word document cannot hold. Remove it from that cell.");
}

// What can change a run: the marker (first) and every tag, in column order.
// A run whose template text holds none of them is left as it is, whatever
// the row's values are.
std::vector<std::string> changingPatterns(const std::vector<std::string>& tags) {
    std::vector<std::string> patterns;
    patterns.reserve(tags.size() + 1);
    patterns.emplace_back(imageMarker);
    patterns.insert(patterns.end(), tags.begin(), tags.end());
    return patterns;
}

// The picture file, read through the file system once per document: every
// marker run of the document shares its media part.
class PictureReader {
public:
    explicit PictureReader(const system::FileSystem& fileSystem) : fileSystem_(fileSystem) {}
    const ooxml::PictureFile& read(const std::string& image) {
        if (!picture_ || picture_->name != image) {
            picture_ = ooxml::PictureFile{image, fileSystem_.readFile(pathFromUtf8(image), "the picture " + inQuotes(image),
                                                                      "a picture file (PNG, JPEG, GIF, BMP or TIFF)",
                                                                      system::anySize)};
        }
        return *picture_;
    }

private:
    const system::FileSystem& fileSystem_;
    std::optional<ooxml::PictureFile> picture_;
};

} // namespace

std::string generateWordDocument(Platform& platform, ooxml::WordDocument& document,
                                 const std::vector<std::string>& tags, const RowRecord& row,
                                 const std::string& resultFolder, const std::string& wordFile,
                                 std::string image, DocumentNames& names) {
    const std::string firstValue = documentNameStem(tags, row);
    const std::vector<Replacement> replacements = replacementsFor(tags, row);
    PictureReader picture(platform.fileSystem);

    // Only the template's own runs are visited (not those appended for
    // pictures below), and of them only those that hold a tag or the marker:
    // the search is made once per template, not per row.
    for (const ooxml::RunPosition& position : document.templateRunsHoldingAny(changingPatterns(tags))) {
        const std::size_t paragraph = position.paragraph;
        const std::size_t run = position.run;
        // Until a step changes the run its text is the template's, so a tag the
        // template's text does not hold cannot be there; after, a value may
        // have brought in a later tag, so every one is looked for.
        bool changed = false;
        if (position.mayHold(0) && document.replaceInRun(paragraph, run, imageMarker, "") > 0) {
            changed = true;
            if (image.empty()) {
                const auto chosen = platform.fileDialog.chooseFile(imageDialogTitle);
                if (!chosen) {
                    throw Failure(std::string("the picture choice (\"") + imageDialogTitle +
                                  "\") was cancelled, so the template's {{image}} has no picture. Run "
                                  "Paperloom again and choose a picture file, or remove {{image}} from "
                                  "the template.");
                }
                image = utf8Path(*chosen);
            }
            const std::size_t pictureRun = document.appendRun(paragraph);
            document.placePicture(paragraph, pictureRun, picture.read(image));
        }
        for (const Replacement& replacement : replacements) {
            if (!changed && !position.mayHold(replacement.pattern)) continue;
            if (replacement.badCharacter) {
                // Refused only where the value would actually be written.
                if (document.runTextView(paragraph, run).find(replacement.tag) != std::string_view::npos)
                    refuseValue(replacement, row);
                continue;
            }
            if (document.replaceInRun(paragraph, run, replacement.tag, replacement.text) > 0) changed = true;
        }
    }

    try {
        const std::filesystem::path saved = names.pick(platform.fileSystem, resultFolder, firstValue, wordFile);
        system::saveNewFile(platform.fileSystem, saved, document.packageBytes());
    } catch (const system::NameTooLong& refused) {
        // Looking the name up or saving under it: the name is the row's.
        throw documentNameTooLong(tags, row, refused.path());
    }
    return image;
}

} // namespace paperloom
