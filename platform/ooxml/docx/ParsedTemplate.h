#pragma once

// A template as every document of a run shares it: its package, its main
// part and the index of that part's paragraphs and runs, its relationships,
// content types and drawing ids, and the deflate splicer made from its main
// part. Built once per template file and never changed after.

#include "platform/ooxml/deflate/DeflateSplicer.h"
#include "platform/ooxml/docx/DocumentIndex.h"
#include "platform/ooxml/docx/DrawingIds.h"
#include "platform/ooxml/opc/ContentTypes.h"
#include "platform/ooxml/xml/RootElement.h"
#include "platform/ooxml/zip/ZipPackage.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paperloom::ooxml {

// Everything worked out once per template file; shared by the documents
// opened from the same bytes and never changed after it is built. The
// constructor throws Failure for bytes that are not a readable .docx
// document, naming displayName.
struct ParsedTemplate {
    std::string name; // the file's path as given, UTF-8
    std::string who; // the file in messages: "'Offer.docx'"
    ZipPackage package;
    std::string mainPart;
    std::string mainXml;
    DocumentIndex index;
    std::string relationshipsPart;
    std::optional<std::string> relationshipsXml;
    RootElement relationshipsRoot;
    std::vector<std::string> relationshipIds;
    ContentTypes contentTypes;
    DrawingIds drawingIds;
    std::string mediaFolder; // "word/media/"
    // Deflates each document's main part from the template's (mainXml, which
    // it reads in place); only for a main part that is the template's own
    // bytes, not one turned into UTF-8.
    std::optional<DeflateSplicer> mainDeflate;
    // A document that changes nothing in the main part carries it as the
    // splicer compressed it (mainDeflate->original()), which is smaller than
    // the template's own entry.
    bool unchangedMainFromSplicer = false;

    ParsedTemplate(std::string displayName, std::string bytes);
    // mainDeflate reads mainXml where it stands.
    ParsedTemplate(const ParsedTemplate&) = delete;
    ParsedTemplate& operator=(const ParsedTemplate&) = delete;
};


// The folder of a part, with its trailing slash: "word/" for
// "word/document.xml"; empty for a part at the package's root.
std::string partFolder(std::string_view part);

} // namespace paperloom::ooxml
