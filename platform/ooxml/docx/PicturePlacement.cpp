// Placing a picture in a run: the picture read and its media part and
// relationship named once per document, the drawing fitted to the page of
// the paragraph's section, turned upright as the picture's orientation says.

#include "platform/ooxml/docx/WordDocument.h"

#include "platform/util/Failure.h"
#include "platform/ooxml/docx/DocumentEdits.h"
#include "platform/ooxml/docx/InlinePicture.h"
#include "platform/ooxml/docx/SectionPage.h"
#include "platform/ooxml/image/Picture.h"

#include <algorithm>
#include <optional>

namespace paperloom::ooxml {

// Empty until the picture is first placed. It is held through a shared pointer, so copies of a
// PictureFile share one inspection.
struct InspectedPicture {
    std::optional<PictureInfo> info;
};

PictureFile::PictureFile(std::string fileName, std::string fileBytes)
    : name(std::move(fileName)), bytes(std::make_shared<const std::string>(std::move(fileBytes))),
      inspected(std::make_shared<InspectedPicture>()) {}

void WordDocument::placePicture(std::size_t paragraph, std::size_t run, const PictureFile& picture) {
    const ParsedTemplate& parsed = *parsed_;
    DocumentEdits& edits = *edits_;
    RunEdit& edit = runEditFor(parsed, edits, paragraph, run, false);
    const IndexedSection& section = parsed.index.sectionOf(paragraph);
    // Checked before any media is added, so a page that cannot be read leaves edits.media as it
    // was. Messages count paragraphs from 1: index 0 is reported as paragraph 1.
    if (!section.page.problem.empty())
        throw Failure(parsed.who + ": the page setup of the section holding paragraph " + std::to_string(paragraph + 1) +
                      " cannot be read (" + section.page.problem + "), so the picture cannot be fitted to the page; "
                      "set the page size and margins again in Word and save the template");

    // Pictures are matched by name alone, not by their bytes: a second placement under the same
    // name reuses the first one's part and relationship.
    auto media = std::find_if(edits.media.begin(), edits.media.end(), [&](const PlacedMedia& m) { return m.source == picture.name; });
    const bool newMedia = media == edits.media.end();
    if (newMedia) {
        PlacedMedia placed;
        placed.source = picture.name;
        placed.bytes = picture.bytes;
        if (!picture.inspected->info) picture.inspected->info = inspectPicture(*placed.bytes, picture.name);
        placed.info = *picture.inspected->info;
        // The counter moves on at every try, whatever the extension: with image1.png in the
        // template and the counter at 1, a new png becomes image2.png and the next picture starts
        // from 3.
        do {
            placed.partName = parsed.mediaFolder + "image" + std::to_string(edits.nextMediaNumber++) + "." + placed.info.extension;
        } while (parsed.package.find(placed.partName));
        // The binary search needs parsed.relationshipIds in ascending string order.
        do {
            placed.relationshipId = "rId" + std::to_string(edits.nextRelationshipNumber++);
        } while (std::binary_search(parsed.relationshipIds.begin(), parsed.relationshipIds.end(), placed.relationshipId));
        edits.media.push_back(std::move(placed));
        // Taken anew, since push_back may have moved the elements.
        media = edits.media.end() - 1;
    }

    const std::string_view prefix = runPrefix(parsed, paragraph, run);
    std::string_view mediaName = std::string_view(media->partName).substr(parsed.mediaFolder.size());
    InlinePicture markup;
    markup.wordPrefix = prefix;
    markup.strict = parsed.index.strict;
    markup.drawingId = edits.drawingIds.next(parsed.who);
    markup.relationshipId = media->relationshipId;
    markup.mediaName = mediaName;
    // The page takes the picture as it is shown: upright.
    const PictureInfo& info = media->info;
    // Width and height trade places for a picture turned sideways: one stored 400 wide and 300
    // high is fitted as 300 by 400.
    const PictureExtent extent = fitToPage(turnsSideways(info.orientation) ? PictureExtent{info.heightEmu, info.widthEmu}
                                                                          : PictureExtent{info.widthEmu, info.heightEmu},
                                           section.page);
    markup.widthEmu = extent.widthEmu;
    markup.heightEmu = extent.heightEmu;
    markup.orientation = info.orientation;
    std::string drawing = inlinePictureMarkup(markup);
    // An appended run's own markup, written around its drawings, counts too.
    try {
        // Assigned only when grownBound returns, so a refused drawing leaves the earlier bound
        // standing. A drawing of 900 bytes with a 2-byte prefix asks for 900 + 64 + 4 = 968.
        edits.mainPartBound = grownBound(parsed, edits, drawing.size() + 64 + 2 * prefix.size(), 0);
    } catch (const MainPartTooLarge&) {
        // Only a part added by this call is taken back; a reused one still serves earlier
        // drawings.
        if (newMedia) edits.media.pop_back();
        throw;
    }
    edit.drawings.push_back(std::move(drawing));
}

} // namespace paperloom::ooxml
