// A document's package: the template's entries copied as they are, the main
// part deflated from the template's own compression where that can be done
// (and checked), and, with pictures placed, the relationships, content types
// and media they need.

#include "platform/ooxml/docx/WordDocument.h"

#include "platform/util/AsciiCase.h"
#include "platform/ooxml/docx/DocumentEdits.h"
#include "platform/ooxml/docx/MainPartWriter.h"
#include "platform/ooxml/opc/ContentTypes.h"
#include "platform/ooxml/xml/RootElement.h"
#include "platform/ooxml/xml/XmlParser.h"
#include "platform/ooxml/zip/EncodedPart.h"
#include "platform/ooxml/zip/PackageWriter.h"

#include <algorithm>
#include <string_view>

namespace paperloom::ooxml {

namespace {

constexpr std::string_view packageRelationshipsNamespace = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view relationshipsContentType = "application/vnd.openxmlformats-package.relationships+xml";
constexpr std::string_view imageRelationshipType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
constexpr std::string_view strictImageRelationshipType = "http://purl.oclc.org/ooxml/officeDocument/relationships/image";

std::string relationshipsWithMedia(const ParsedTemplate& parsed, const std::vector<PlacedMedia>& media) {
    std::string_view prefix = parsed.relationshipsXml ? std::string_view(parsed.relationshipsRoot.prefix) : std::string_view();
    std::string_view type = parsed.index.strict ? strictImageRelationshipType : imageRelationshipType;
    std::string children;
    for (const PlacedMedia& placed : media) {
        appendTagStart(children, prefix, "Relationship");
        children.append(" Id=\"").append(placed.relationshipId).append("\" Type=\"").append(type).append("\" Target=\"");
        appendEscapedAttribute(children, std::string_view(placed.partName).substr(partFolder(parsed.mainPart).size()));
        children.append("\"/>");
    }
    if (parsed.relationshipsXml) return appendToRoot(*parsed.relationshipsXml, parsed.relationshipsRoot, children);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Relationships xmlns=\"" +
           std::string(packageRelationshipsNamespace) + "\">" + children + "</Relationships>";
}

} // namespace

std::string WordDocument::packageBytes() const {
    const ParsedTemplate& parsed = *parsed_;
    const DocumentEdits& edits = *edits_;
    PackageWriter writer(parsed.package);
    if (!edits.runs.empty() || !edits.appended.empty()) {
        std::vector<TextSplice> splices;
        const std::string mainXml = splicedMainPart(parsed, edits, splices);
        // The quick way reuses the template's compression; it declines
        // rather than risk a wrong part, and then the part is compressed anew.
        std::optional<DeflatedText> deflated =
            parsed.mainDeflate ? parsed.mainDeflate->deflate(mainXml, splices) : std::nullopt;
        if (deflated) writer.replaceDeflated(parsed.mainPart, std::move(deflated->bytes), mainXml.size(), deflated->crc);
        else writer.replace(parsed.mainPart, mainXml);
    } else if (parsed.unchangedMainFromSplicer) {
        const DeflatedText& own = *parsed.mainDeflate->original();
        writer.replaceDeflated(parsed.mainPart, own.bytes, parsed.mainXml.size(), own.crc);
    }
    if (!edits.media.empty()) {
        const EncodedPart& relationships =
            savedParts_->encode(parsed.relationshipsPart, relationshipsWithMedia(parsed, edits.media));
        if (parsed.relationshipsXml) writer.replaceEncoded(parsed.relationshipsPart, relationships);
        else writer.addEncoded(parsed.relationshipsPart, relationships);

        ContentTypes::Entries defaults;
        ContentTypes::Entries overrides;
        // A new relationships part needs a content type of its own where no
        // Default gives .rels one (a template may cover its .rels parts by
        // Override alone).
        if (!parsed.relationshipsXml && parsed.contentTypes.contentTypeOf(parsed.relationshipsPart).empty())
            overrides.emplace_back(parsed.relationshipsPart, std::string(relationshipsContentType));
        for (const PlacedMedia& placed : edits.media) {
            const std::string& extension = placed.info.extension;
            bool covered = parsed.contentTypes.hasDefault(extension) ||
                           std::any_of(defaults.begin(), defaults.end(), [&](const auto& d) { return equalsIgnoringAsciiCase(d.first, extension); });
            if (!covered) defaults.emplace_back(extension, placed.info.contentType);
        }
        if (!defaults.empty() || !overrides.empty())
            writer.replaceEncoded(ContentTypes::partName, savedParts_->encode(ContentTypes::partName,
                                                                                  parsed.contentTypes.withEntries(defaults, overrides)));
        for (const PlacedMedia& placed : edits.media) {
            // PNG, JPEG and GIF data is compressed already: deflating it again
            // costs more than the rest of the document and saves nothing.
            // Encoded once per run: the same picture goes into every document.
            const bool compressed = placed.info.extension == "png" || placed.info.extension == "jpeg" ||
                                    placed.info.extension == "gif";
            writer.addShared(placed.partName, savedParts_->shared(placed.partName, placed.bytes, compressed));
        }
    }
    return writer.toBytes();
}

} // namespace paperloom::ooxml
