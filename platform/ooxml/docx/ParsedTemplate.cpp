// Opening a template: the package, its main part (found through the package
// relationships and checked by its content type), the part read as UTF-8 and
// indexed, the main part's relationships and the drawing ids in use.

#include "platform/ooxml/docx/ParsedTemplate.h"

#include "platform/ooxml/zip/ZipDirectory.h"

#include "platform/util/Failure.h"
#include "platform/ooxml/opc/OpenDocument.h"
#include "platform/ooxml/opc/Relationships.h"
#include "platform/ooxml/xml/XmlEncoding.h"

#include <algorithm>
#include <array>

namespace paperloom::ooxml {

namespace {

// The main part kinds accepted: document and template, each plain or macro-enabled. The four
// extensions named in checkMainContentType's message match these entries, so the two change
// together.
constexpr std::array<std::string_view, 4> wordMainContentTypes = {
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
    "application/vnd.ms-word.document.macroEnabled.main+xml",
    "application/vnd.ms-word.template.macroEnabledTemplate.main+xml",
};

// who arrives already quoted and starts each message. The result owns its text, which is UTF-8 by
// the time ContentTypes parses it.
ContentTypes readContentTypes(const ZipPackage& package, const std::string& who) {
    std::optional<std::size_t> entry = package.find(ContentTypes::partName);
    if (!entry)
        throw Failure(who + " is not a readable .docx document: it has no " + ContentTypes::partName +
                      "; the file is damaged or not an Office document");
    const std::string description = who + " is not a readable .docx document: " + ContentTypes::partName;
    std::string xml = package.read(*entry);
    // A value comes back only when the text had to be converted; otherwise xml stays as read.
    if (std::optional<std::string> utf8 = utf8XmlOrFail(xml, description)) xml = std::move(*utf8);
    return ContentTypes(std::move(xml), description);
}

// The main part named by the package relationships. An OpenDocument file has
// none; it is named as what it is, with what to do.
std::string wordMainPart(const ZipPackage& package, const std::string& who) {
    // Asked before the main part is looked up, so that an OpenDocument file gets advice that fits
    // it rather than a complaint about a missing part.
    if (const std::optional<OpenDocumentKind> kind = openDocumentKind(package)) {
        throw Failure(who + " is " + kind->description + ", not a Word document; " +
                      (kind->family == OpenDocumentFamily::text
                           ? "open it in LibreOffice Writer, save it as Word .docx (File, Save As, "
                             "\"Word 2007-365\") and choose that file"
                           : "choose the Word template (.docx)"));
    }
    return officeDocumentPart(package);
}

void checkMainContentType(std::string_view type, const std::string& who, const std::string& mainPart) {
    // The comparison is exact, so a type differing only in letter case is refused.
    if (std::find(wordMainContentTypes.begin(), wordMainContentTypes.end(), type) != wordMainContentTypes.end()) return;
    // The substring only words the message; an unknown or empty type gets no kind.
    std::string kind = type.find("spreadsheetml") != std::string_view::npos     ? " (a spreadsheet)"
                       : type.find("presentationml") != std::string_view::npos ? " (a presentation)"
                                                                                 : "";
    throw Failure(who + " is not a readable .docx document: its main part " + mainPart + " has the content type " +
                  inQuotes(type.empty() ? "(none)" : type) + kind +
                  ", not that of a Word document; choose a .docx, .docm, .dotx or .dotm file");
}

} // namespace

// The slash stays on: "word/document.xml" gives "word/", and a name without a folder gives "".
// relationshipsWithMedia relies on that when it cuts this length off "word/media/image1.png" to
// get the target "media/image1.png".
std::string partFolder(std::string_view part) {
    std::size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

// Members are initialised in the order the class declares them, not the order written here. name,
// who, package, mainPart and contentTypes each build on earlier ones, so their declarations must
// keep this order.
ParsedTemplate::ParsedTemplate(std::string displayName, std::string bytes)
    : name(std::move(displayName)), who(inQuotes(name)),
      package(ZipPackage::fromBytes(std::move(bytes), name)), mainPart(wordMainPart(package, who)),
      contentTypes(readContentTypes(package, who)) {
    checkMainContentType(contentTypes.contentTypeOf(mainPart), who, mainPart);
    // Every row's document copies the entries nothing changed raw.
    package.checkLocalHeaders();
    // The parts a fill rewrites take UTF-8 text, so they are read as UTF-8.
    mainXml = package.read(mainPart);
    const std::string mainDescription = who + " is not a readable .docx document: " + mainPart;
    std::optional<std::string> utf8Main = utf8XmlOrFail(mainXml, mainDescription);
    const bool mainTranscoded = utf8Main.has_value();
    if (mainTranscoded) mainXml = std::move(*utf8Main);
    // The index holds byte offsets into mainXml, so it is built after any conversion, and mainXml
    // must not change afterwards.
    index = indexDocument(mainXml, mainDescription);

    relationshipsPart = relationshipsPartName(mainPart);
    if (std::optional<std::size_t> entry = package.find(relationshipsPart)) {
        // The directory's own spelling replaces the derived name, and packageBytes replaces the
        // part under it. With no such entry the derived name stays, and relationshipsXml stays
        // unset, which makes packageBytes add a new part.
        relationshipsPart = package.entryNames()[*entry];
        const std::string description = who + " is not a readable .docx document: " + relationshipsPart;
        relationshipsXml = package.read(*entry);
        if (std::optional<std::string> utf8 = utf8XmlOrFail(*relationshipsXml, description)) relationshipsXml = std::move(*utf8);
        relationshipsRoot = scanRootElement(*relationshipsXml, description, [&](const XmlName&, const XmlAttributes& attributes) {
            // An element without an Id is skipped; a repeated Id is kept twice.
            if (const char* id = attributes.find("", "Id")) relationshipIds.emplace_back(id);
        });
        std::sort(relationshipIds.begin(), relationshipIds.end());
    }
    drawingIds = DrawingIds::scan(package, contentTypes);
    mediaFolder = partFolder(mainPart) + "media/";
    // A converted part gets no splicer: packageBytes then compresses an edited main part anew and
    // leaves an unedited one as the template stores it.
    if (!mainTranscoded) mainDeflate.emplace(mainXml);
    const std::optional<std::size_t> mainEntry = package.find(mainPart);
    // packageBytes dereferences mainDeflate and original() on the strength of this flag alone, so
    // both must be tested here, before the sizes. Only a strictly smaller result counts: 9000
    // bytes against 9500 sets it, 9500 against 9500 does not.
    unchangedMainFromSplicer = mainDeflate && mainDeflate->original() && mainEntry &&
                               *mainEntry < package.directory().size() &&
                               mainDeflate->original()->bytes.size() < package.directory()[*mainEntry].compressedSize;
}

} // namespace paperloom::ooxml
