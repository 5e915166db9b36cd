#pragma once

// The parts of small .docx packages, from readable XML: the boilerplate
// parts every package needs, a main part around given body XML, and a
// template of plain paragraphs with an optional header.

#include "tests/support/PackageBuilder.h"

#include <string>
#include <vector>

namespace paperloom::test {

inline const std::string xmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

inline const std::string wordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline const std::string strictWordNs = "http://purl.oclc.org/ooxml/wordprocessingml/main";
inline const std::string relationshipsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline const std::string packageRelationshipsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
inline const std::string officeDocumentType = relationshipsNs + "/officeDocument";

inline const std::string documentType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
inline const std::string templateType = "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
inline const std::string headerType = "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml";

// The declaration of the relationships namespace under the prefix r, for a
// part that refers to others.
inline const std::string relationshipsPrefix = " xmlns:r=\"" + relationshipsNs + "\"";

// A main part whose body holds body, its elements in namespace ns under the
// prefix w; otherNamespaces (such as relationshipsPrefix) are declared beside it.
inline std::string documentXml(const std::string& body, const std::string& ns = wordNs,
                               const std::string& otherNamespaces = "") {
    return xmlDeclaration + "<w:document xmlns:w=\"" + ns + "\"" + otherNamespaces + "><w:body>" + body +
           "</w:body></w:document>";
}

// [Content_Types].xml: Defaults for .rels and .xml, then extra, then the
// main part's Override.
inline std::string contentTypesXml(const std::string& mainType = documentType, const std::string& extra = "") {
    return xmlDeclaration +
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" + extra +
           "<Override PartName=\"/word/document.xml\" ContentType=\"" + mainType + "\"/></Types>";
}

// A relationships part holding the given Relationship elements.
inline std::string relationshipsXml(const std::string& relationships = "") {
    return xmlDeclaration + "<Relationships xmlns=\"" + packageRelationshipsNs + "\">" + relationships +
           "</Relationships>";
}

// _rels/.rels: the one relationship rId1 of type to target.
inline std::string packageRelationshipsXml(const std::string& target = "word/document.xml",
                                           const std::string& type = officeDocumentType) {
    return relationshipsXml("<Relationship Id=\"rId1\" Type=\"" + type + "\" Target=\"" + target + "\"/>");
}

// [Content_Types].xml, _rels/.rels and word/document.xml, then extra parts.
inline std::vector<Part> docxParts(const std::string& mainXml, const std::string& contentTypes = contentTypesXml(),
                                   const std::vector<Part>& extra = {}) {
    std::vector<Part> parts{{"[Content_Types].xml", contentTypes},
                            {"_rels/.rels", packageRelationshipsXml()},
                            {"word/document.xml", mainXml}};
    parts.insert(parts.end(), extra.begin(), extra.end());
    return parts;
}

// A paragraph of plain runs, one per text.
inline std::string paragraph(const std::vector<std::string>& runTexts) {
    std::string xml = "<w:p>";
    for (const std::string& text : runTexts) xml += R"(<w:r><w:t xml:space="preserve">)" + text + "</w:t></w:r>";
    return xml + "</w:p>";
}

// A template whose body holds bodyXml and a section, with the main part's
// relationships; with headerText, also a header part holding one paragraph
// of that text, which the section refers to.
inline std::vector<Part> templateParts(const std::string& bodyXml, const std::string& headerText = "") {
    if (headerText.empty())
        return docxParts(documentXml(bodyXml + "<w:sectPr></w:sectPr>", wordNs, relationshipsPrefix), contentTypesXml(),
                         {{"word/_rels/document.xml.rels", relationshipsXml()}});
    const std::string section = R"(<w:sectPr><w:headerReference w:type="default" r:id="rIdHeader"/></w:sectPr>)";
    const std::string headerOverride = R"(<Override PartName="/word/header1.xml" ContentType=")" + headerType + R"("/>)";
    const std::string headerRelationship =
        R"(<Relationship Id="rIdHeader" Type=")" + relationshipsNs + R"(/header" Target="header1.xml"/>)";
    const std::string header = xmlDeclaration + "<w:hdr xmlns:w=\"" + wordNs + "\"" + relationshipsPrefix + ">" +
                               paragraph({headerText}) + "</w:hdr>";
    return docxParts(documentXml(bodyXml + section, wordNs, relationshipsPrefix),
                     contentTypesXml(documentType, headerOverride),
                     {{"word/_rels/document.xml.rels", relationshipsXml(headerRelationship)},
                      {"word/header1.xml", header}});
}

} // namespace paperloom::test
