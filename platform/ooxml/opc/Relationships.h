#pragma once

// The package relationships of Open Packaging Conventions: reading a .rels
// part and resolving its targets to part names.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paperloom::ooxml {

class ZipPackage;

struct Relationship {
    std::string id;
    std::string type;      // full relationship type URI
    std::string target;    // as written in the part
    bool external = false; // TargetMode="External"
};

// Parses the relationships part (XML text) named partName; throws Failure on malformed XML.
std::vector<Relationship> parseRelationships(std::string_view xml, std::string_view partName,
                                             std::string_view packageName);

// The name of the .rels part that holds the relationships of sourcePart
// ("word/document.xml" -> "word/_rels/document.xml.rels"; "" -> "_rels/.rels").
std::string relationshipsPartName(std::string_view sourcePart);

// Resolves a relative ("worksheets/sheet1.xml", "../media/a.png") or absolute
// ("/xl/worksheets/sheet1.xml") target against sourcePart into a part name
// without a leading slash. Returns nothing for a target that leaves the package.
std::optional<std::string> resolveTarget(std::string_view sourcePart, std::string_view target);

// True when type is relationshipTypeSuffix under the Transitional or the Strict
// relationship namespace, for example relationshipTypeIs(t, "officeDocument").
bool relationshipTypeIs(std::string_view type, std::string_view relationshipTypeSuffix);

// The main part named by _rels/.rels (officeDocument type), resolved; throws
// Failure naming the package when there is none or it is missing.
std::string officeDocumentPart(const ZipPackage& package);

} // namespace paperloom::ooxml
