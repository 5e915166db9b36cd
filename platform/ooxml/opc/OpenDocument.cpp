/*
 * Tells an OpenDocument package by the media type stored in its "mimetype" entry, and turns that
 * into a description and a family. The entry's text is trimmed at the end, checked against the
 * common prefix, and its remainder looked up in a fixed table. A missing entry or a type without
 * the prefix gives nothing, while an unlisted OpenDocument type still gets a general description.
 */
#include "platform/ooxml/opc/OpenDocument.h"

#include "platform/ooxml/zip/ZipPackage.h"

#include <string_view>

namespace paperloom::ooxml {

namespace {

constexpr std::string_view openDocumentTypePrefix = "application/vnd.oasis.opendocument.";

struct KnownKind {
    std::string_view type; // after the prefix
    const char* description;
    OpenDocumentFamily family;
};

constexpr KnownKind knownKinds[] = {
    {"text", "an OpenDocument text document (.odt)", OpenDocumentFamily::text},
    {"text-template", "an OpenDocument text template (.ott)", OpenDocumentFamily::text},
    {"text-master", "an OpenDocument master document (.odm)", OpenDocumentFamily::text},
    {"spreadsheet", "an OpenDocument spreadsheet (.ods)", OpenDocumentFamily::spreadsheet},
    {"spreadsheet-template", "an OpenDocument spreadsheet template (.ots)", OpenDocumentFamily::spreadsheet},
    {"presentation", "an OpenDocument presentation (.odp)", OpenDocumentFamily::other},
    {"graphics", "an OpenDocument drawing (.odg)", OpenDocumentFamily::other},
};

} // namespace

std::optional<OpenDocumentKind> openDocumentKind(const ZipPackage& package) {
    // The entry's name is exact in OpenDocument; an Office Open XML package has none.
    const std::optional<std::size_t> entry = package.find("mimetype");
    if (!entry || package.entryNames()[*entry] != "mimetype") return std::nullopt;
    std::string type = package.read(*entry);
    while (!type.empty() && (type.back() == '\n' || type.back() == '\r' || type.back() == ' ')) type.pop_back();
    if (!std::string_view(type).starts_with(openDocumentTypePrefix)) return std::nullopt;
    const std::string_view kind = std::string_view(type).substr(openDocumentTypePrefix.size());
    // The whole remainder must be equal, so "text-template" cannot stop at the "text" row and the
    // order of the rows does not matter.
    for (const KnownKind& known : knownKinds)
        if (kind == known.type) return OpenDocumentKind{known.description, known.family};
    // The full type goes into the text: a remainder of "chart" gives "an OpenDocument file
    // (application/vnd.oasis.opendocument.chart)", family other.
    return OpenDocumentKind{"an OpenDocument file (" + type + ")", OpenDocumentFamily::other};
}

} // namespace paperloom::ooxml
