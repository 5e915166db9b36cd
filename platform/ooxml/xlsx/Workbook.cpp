/*
 * Finds the first worksheet of a workbook package and gathers what is needed to read its cells.
 * The workbook part yields the date system and the sheet list, and its relationships then lead
 * from a sheet's id to a part in the package. Shared strings and styles are loaded only once a
 * worksheet has been found, and all of it goes to readSheet, which builds the table. Each failure
 * met here is thrown as a Failure that starts with the workbook's location.
 */
#include "platform/ooxml/xlsx/Workbook.h"

#include "platform/util/Failure.h"
#include "platform/util/Location.h"
#include "platform/ooxml/xlsx/CellStyles.h"
#include "platform/ooxml/opc/OpenDocument.h"
#include "platform/ooxml/opc/Relationships.h"
#include "platform/ooxml/xlsx/SharedStrings.h"
#include "platform/ooxml/xlsx/SheetReader.h"
#include "platform/ooxml/xlsx/SpreadsheetNamespaces.h"
#include "platform/ooxml/xml/XmlParser.h"
#include "platform/ooxml/zip/ZipPackage.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paperloom::ooxml {

namespace {

constexpr std::string_view transitionalRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view strictRelationshipsNamespace = "http://purl.oclc.org/ooxml/officeDocument/relationships";

struct SheetEntry {
    std::string name;
    // Stays empty when the sheet element has no id attribute in either relationships namespace.
    std::string relationshipId;
};

// What the reader needs of xl/workbook.xml: the date system and the sheets in order.
struct WorkbookPart {
    DateSystem dateSystem = DateSystem::from1900;
    std::vector<SheetEntry> sheets;
};

// Fills the caller's WorkbookPart while parsing, so that object must outlive the handler. Elements
// are recognised by nesting depth as well as name: the root is at depth 1, its children at 2 and
// each sheet entry at 3.
class WorkbookHandler final : public XmlHandler {
public:
    explicit WorkbookHandler(WorkbookPart& workbook) : workbook_(workbook) {}

    void startElement(const XmlParser&, const XmlName& name, const XmlAttributes& attributes) override {
        // Counted before the namespace test because endElement counts down for every tag; skipping
        // foreign elements here would unbalance the depth.
        ++depth_;
        if (!isSpreadsheetNamespace(name.uri)) return;
        if (depth_ == 2 && name.local == "workbookPr") {
            if (const char* date1904 = attributes.find({}, "date1904")) {
                std::string_view value(date1904);
                // Any other value, like a missing attribute, leaves the 1900 date system in place.
                if (value == "1" || value == "true") workbook_.dateSystem = DateSystem::from1904;
            }
        } else if (depth_ == 2 && name.local == "sheets") {
            inSheets_ = true;
        } else if (depth_ == 3 && inSheets_ && name.local == "sheet") {
            SheetEntry sheet;
            if (const char* sheetName = attributes.find({}, "name")) sheet.name = sheetName;
            // The id is looked up under both namespaces; if an element carried both, the Strict
            // one, tried last, would win.
            for (std::string_view uri : {transitionalRelationshipsNamespace, strictRelationshipsNamespace})
                if (const char* id = attributes.find(uri, "id")) sheet.relationshipId = id;
            workbook_.sheets.push_back(std::move(sheet));
        }
    }

    void endElement(const XmlParser&, const XmlName&) override {
        // Tested before the count goes down: the end tag of the sheet list arrives with depth_
        // still 2, while that of a sheet inside it arrives with 3 and leaves the flag set.
        if (depth_ == 2) inSheets_ = false;
        --depth_;
    }

    void characters(const XmlParser&, std::string_view) override {}

private:
    WorkbookPart& workbook_;
    int depth_ = 0;
    bool inSheets_ = false;
};

// The part a relationship of the given type leads to, if there is one in the package.
std::optional<std::size_t> relatedPart(const ZipPackage& package, const std::vector<Relationship>& relationships,
                                       std::string_view workbookPart, std::string_view type) {
    // The first internal relationship of the type whose target resolves decides the result, even
    // if the package lacks that part; later ones are not tried.
    for (const Relationship& relationship : relationships) {
        if (relationship.external || !relationshipTypeIs(relationship.type, type)) continue;
        if (std::optional<std::string> part = resolveTarget(workbookPart, relationship.target))
            return package.find(*part);
    }
    return std::nullopt;
}

} // namespace

Worksheet readFirstWorksheet(const ZipPackage& package, const NumberSeparators& separators) {
    const std::string who = describeLocation({.workbook = package.displayName()});
    auto describePart = [&](std::string_view part) { return who + ": " + std::string(part); };

    // Comes before the workbook part is looked up, so that an OpenDocument file is answered with
    // advice on converting it.
    if (const std::optional<OpenDocumentKind> kind = openDocumentKind(package)) {
        throw Failure(who + " is " + kind->description + ", not an Excel workbook; " +
                      (kind->family == OpenDocumentFamily::spreadsheet
                           ? "open it in LibreOffice Calc and save it as Excel .xlsx (File, Save As, "
                             "\"Excel 2007-365\"), keeping its name"
                           : "save the table as an Excel .xlsx workbook, keeping its name"));
    }
    const std::string workbookPartName = officeDocumentPart(package);
    WorkbookPart workbook;
    {
        WorkbookHandler handler(workbook);
        XmlParser::parse(package.read(workbookPartName), handler, describePart(workbookPartName));
    }

    const std::string relationshipsName = relationshipsPartName(workbookPartName);
    std::vector<Relationship> relationships;
    // Without a relationships part the list stays empty, and the first sheet listed then fails
    // below as having no part.
    if (std::optional<std::size_t> index = package.find(relationshipsName))
        relationships = parseRelationships(package.read(*index), relationshipsName, package.displayName());

    // The first worksheet in the workbook's sheet order; chart sheets, dialog
    // sheets and macro sheets are passed over, hidden worksheets are not.
    const SheetEntry* firstSheet = nullptr;
    std::string sheetPartName;
    // Stops at the first worksheet, so later entries are not checked. With a chart sheet followed
    // by two worksheets, the chart sheet is passed over, the second entry is read and the third is
    // never looked at.
    for (const SheetEntry& sheet : workbook.sheets) {
        const Relationship* relationship = nullptr;
        // There is no break, so the last of several internal relationships with the same id is
        // used.
        for (const Relationship& candidate : relationships)
            if (candidate.id == sheet.relationshipId && !candidate.external) relationship = &candidate;
        if (!relationship)
            throw Failure(who + ": sheet " + inQuotes(sheet.name) + " has no part in " + relationshipsName +
                          "; the file is damaged. Open it in Excel or LibreOffice Calc and save it again.");
        // Tested before the target is resolved, so a chart sheet whose part is missing does not
        // stop the search.
        if (!relationshipTypeIs(relationship->type, "worksheet")) continue;
        std::optional<std::string> part = resolveTarget(workbookPartName, relationship->target);
        std::optional<std::size_t> index = part ? package.find(*part) : std::nullopt;
        if (!index)
            throw Failure(who + ": the part " + inQuotes(relationship->target) + " of sheet " + inQuotes(sheet.name) +
                          " is missing; the file is damaged. Open it in Excel or LibreOffice Calc and save it again.");
        // Points into workbook.sheets, which must not change from here on.
        firstSheet = &sheet;
        sheetPartName = package.entryNames()[*index];
        break;
    }
    if (!firstSheet)
        throw Failure(who + " holds no worksheet (only chart sheets or none at all); put the table on a "
                            "worksheet, make it the first one and save the workbook again.");

    // Stays empty when the workbook has no such part; a cell that then refers to a shared string
    // fails in readSheet.
    std::vector<std::string> sharedStrings;
    if (std::optional<std::size_t> index = relatedPart(package, relationships, workbookPartName, "sharedStrings"))
        sharedStrings = readSharedStrings(package.read(*index), describePart(package.entryNames()[*index]));
    CellStyles styles;
    if (std::optional<std::size_t> index = relatedPart(package, relationships, workbookPartName, "styles"))
        styles = readCellStyles(package.read(*index), describePart(package.entryNames()[*index]));

    // SheetSource holds only views and references, so this text, the strings, the styles and the
    // sheet entry must live until readSheet returns.
    const std::string partDescription = describePart(sheetPartName);
    return readSheet(package.read(sheetPartName), {partDescription, package.displayName(), firstSheet->name,
                                                   sharedStrings, styles, workbook.dateSystem, separators});
}

} // namespace paperloom::ooxml
