#pragma once

// Recognising an OpenDocument package (the format LibreOffice saves by
// default: .odt, .ods, ...), so that one chosen or saved by mistake is named
// as such instead of being reported as a damaged Office file.

#include <optional>
#include <string>

namespace paperloom::ooxml {

class ZipPackage;

enum class OpenDocumentFamily { text, spreadsheet, other };

struct OpenDocumentKind {
    std::string description; // "an OpenDocument text document (.odt)" and the like
    OpenDocumentFamily family = OpenDocumentFamily::other;
};

// What the package is when its "mimetype" entry names an OpenDocument type;
// otherwise nothing.
std::optional<OpenDocumentKind> openDocumentKind(const ZipPackage& package);

} // namespace paperloom::ooxml
