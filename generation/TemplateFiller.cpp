#include "generation/TemplateFiller.h"

#include "generation/TextForm.h"
#include "platform/ooxml/image/Picture.h"
#include "platform/system/AtomicSave.h"
#include "platform/util/ByteSize.h"
#include "platform/util/Failure.h"
#include "platform/util/Utf8Path.h"
#include "platform/util/Utf8Text.h"

#include <algorithm>
#include <new>
#include <optional>

namespace paperloom {

std::vector<std::string> fillPatterns(const std::vector<std::string>& tags) {
    std::vector<std::string> patterns;
    patterns.reserve(tags.size() + 1);
    patterns.emplace_back(imageMarker);
    patterns.insert(patterns.end(), tags.begin(), tags.end());
    return patterns;
}

namespace {

// One step of filling a run: the pattern it looks for and what takes its
// place. A row's steps follow fillPatterns: the marker's, then each column's.
struct Step {
    std::string_view pattern;
    std::string text;           // the row's value in its text form; nothing for the marker
    bool placesPicture = false; // the marker's step: a picture follows the run
    std::optional<BadCharacter> badCharacter; // set when XML 1.0 cannot hold text
};

std::vector<Step> stepsFor(const std::vector<std::string>& tags, const RowRecord& row) {
    std::vector<Step> steps;
    steps.reserve(tags.size() + 1);
    steps.push_back({imageMarker, "", true, std::nullopt});
    // An empty tag would match between every pair of characters; the
    // document never names it.
    for (std::size_t column = 1; column <= tags.size(); ++column) {
        Step step{tags[column - 1], textForm(row.value(column)), false, std::nullopt};
        step.badCharacter = findXmlInvalidCharacter(step.text);
        steps.push_back(std::move(step));
    }
    return steps;
}

// The filler and the document agree on what each pattern stands for only when
// the document was opened for these tags.
void checkOpenedFor(const ooxml::WordDocument& document, const std::vector<std::string>& tags) {
    const std::vector<std::string>& patterns = document.patterns();
    if (patterns.size() != tags.size() + 1 || patterns.front() != imageMarker ||
        !std::equal(tags.begin(), tags.end(), patterns.begin() + 1))
        throw Failure("the template was opened for other tags than the workbook's columns, so its tags cannot be "
                      "filled; this is a fault of Paperloom itself");
}

[[noreturn]] void refuseValue(const Step& step, const RowRecord& row) {
    throw Failure(cellLocation(row, step.pattern) + ": the value holds " +
                  describeCharacter(*step.badCharacter) + ", a character a Word document cannot hold. Remove it from that cell.");
}

// Removes the marker from the run; where it was there, places the picture in
// a new run at the end of the paragraph, and sets removed.
void placePictureFor(Platform& platform, RunPicture& picture, ooxml::WordDocument& document, std::size_t paragraph,
                     std::size_t run, const RowRecord& row, std::vector<bool>::reference removed) {
    try {
        if (document.replaceInRun(paragraph, run, imageMarker, "") == 0) return;
        removed = true;
        const ooxml::PictureFile& file = picture.file(platform);
        const std::size_t pictureRun = document.appendRun(paragraph);
        document.placePicture(paragraph, pictureRun, file);
    } catch (const ooxml::MainPartTooLarge& tooLarge) {
        throw Failure(rowLocation(row) + ": the pictures placed for " + imageMarker +
                      " would make the document's text larger than " + describeByteSize(tooLarge.largest()) +
                      ", the most a part of a Word document may hold, so the row's document is not written. Use " +
                      imageMarker + " in fewer places.");
    }
}

// Replaces the step's tag in the run by its value; returns how many times.
// A value that would make the document too large is refused with its cell
// named: it grows mostly where values hold later columns' tags, which are
// replaced in them in turn, so that each copy multiplies the text.
std::size_t replaceValue(ooxml::WordDocument& document, std::size_t paragraph, std::size_t run, const Step& step,
                         const RowRecord& row) {
    try {
        return document.replaceInRun(paragraph, run, step.pattern, step.text);
    } catch (const ooxml::MainPartTooLarge& tooLarge) {
        throw Failure(cellLocation(row, step.pattern) + ": writing the value would make the document's text larger "
                      "than " + describeByteSize(tooLarge.largest()) + ", the most a part of a Word document may "
                      "hold, so the row's document is not written. Shorten the value or use its tag in fewer "
                      "places; if it holds the tags of later columns, remove them: they are replaced in it too, and "
                      "each copy multiplies the text.");
    }
}

} // namespace

const ooxml::PictureFile& RunPicture::file(Platform& platform) {
    if (file_) return *file_;
    if (path_.empty()) {
        const auto chosen = platform.fileDialog.chooseFile(imageDialogTitle);
        if (!chosen) {
            throw Failure(std::string("the picture choice (\"") + imageDialogTitle +
                          "\") was cancelled, so the template's {{image}} has no picture. Run "
                          "Paperloom again and choose a picture file, or remove {{image}} from "
                          "the template.");
        }
        path_ = utf8Path(*chosen);
    }
    // A file that is no picture, or far too large, is refused before it is
    // read whole: a huge file would otherwise be held in memory for nothing.
    const std::filesystem::path path = pathFromUtf8(path_);
    const std::string description = "the picture " + inQuotes(path_);
    const std::string expected = "a picture file (PNG, JPEG, GIF, BMP or TIFF)";
    const system::FileStart start =
        platform.fileSystem.readFileStart(path, description, expected, ooxml::pictureSignatureSize);
    ooxml::pictureFormat(start.bytes, path_);
    if (start.size > largest_) {
        throw Failure(description + " is " + describeByteSize(start.size) + ", more than the " +
                      describeByteSize(largest_) + " a picture placed in a document may have; save it with fewer "
                      "pixels or in a compressed format (PNG or JPEG), or choose another picture");
    }
    file_.emplace(path_, platform.fileSystem.readFile(path, description, expected, largest_));
    return *file_;
}

namespace {

void fillAndSave(Platform& platform, ooxml::WordDocument& document, const std::vector<std::string>& tags,
                 const RowRecord& row, const std::string& resultFolder, const std::string& wordFile,
                 RunPicture& picture, DocumentNames& names, std::vector<bool>& replaced) {
    checkOpenedFor(document, tags);
    const std::string firstValue = documentNameStem(tags, row);
    const std::vector<Step> steps = stepsFor(tags, row);
    if (replaced.size() < steps.size()) replaced.resize(steps.size());

    for (std::size_t paragraph = 0; paragraph < document.paragraphCount(); ++paragraph) {
        // The runs as they stand before the paragraph is filled: those
        // appended for pictures are not visited.
        const std::size_t runs = document.runCount(paragraph);
        for (std::size_t run = 0; run < runs; ++run) {
            // The marker, then each tag in column order: the document names the
            // next one the run's text can hold at that moment, so a value can
            // bring in a later tag and a removal can join text into one.
            for (std::optional<std::size_t> next = document.nextPatternIn(paragraph, run, 0); next;
                 next = document.nextPatternIn(paragraph, run, *next + 1)) {
                const Step& step = steps[*next];
                if (step.placesPicture) {
                    placePictureFor(platform, picture, document, paragraph, run, row, replaced[*next]);
                } else if (!step.badCharacter) {
                    if (replaceValue(document, paragraph, run, step, row) != 0) replaced[*next] = true;
                }
                // Refused only where it would be written.
                else if (document.runText(paragraph, run).find(step.pattern) != std::string::npos) refuseValue(step, row);
            }
        }
    }

    try {
        const std::filesystem::path saved = names.pick(platform.fileSystem, resultFolder, firstValue, wordFile);
        system::saveNewFile(platform.fileSystem, saved, document.packageBytes());
    } catch (const system::NameTooLong& refused) {
        // Looking the name up or saving under it: the name is the row's.
        throw documentNameTooLong(tags, row, refused.path());
    } catch (const system::NameRefused& refused) {
        const std::optional<char> character = characterFatDriveRefused(
            platform.fileSystem, utf8Path(refused.path().filename()), pathFromUtf8(resultFolder));
        if (!character) throw;
        throw documentNameRefusedByDrive(tags, row, refused.path(), *character);
    }
}

} // namespace

void generateWordDocument(Platform& platform, ooxml::WordDocument& document, const std::vector<std::string>& tags,
                          const RowRecord& row, const std::string& resultFolder, const std::string& wordFile,
                          RunPicture& picture, DocumentNames& names, std::vector<bool>& replaced) {
    try {
        fillAndSave(platform, document, tags, row, resultFolder, wordFile, picture, names, replaced);
    } catch (const std::bad_alloc&) {
        throw Failure(rowLocation(row) + ": there was not enough memory to fill and save the row's document, "
                      "which was not written; close other programs and run again, or shorten the row's values");
    }
}

} // namespace paperloom
