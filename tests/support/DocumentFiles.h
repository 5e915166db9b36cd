#pragma once

// Documents and workbooks on the real disk, for tests that keep their
// fixtures and results in files: the document and workbook readers take
// bytes and hand out bytes, these read and write them (as the program does
// through its file system).

#include "platform/ooxml/docx/WordDocument.h"
#include "platform/ooxml/xlsx/Workbook.h"
#include "platform/ooxml/zip/ZipPackage.h"
#include "platform/util/Utf8Path.h"
#include "tests/support/PackageBuilder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace paperloom::test {

// The document in the file path, named by its path, opened for a fill
// that looks for patterns.
inline ooxml::WordDocument openDocument(const std::filesystem::path& path,
                                        const std::vector<std::string>& patterns = {}) {
    return ooxml::WordDocument::fromBytes(readFile(path), utf8Path(path), patterns);
}

// Writes the document's package to path.
inline void saveDocument(const ooxml::WordDocument& document, const std::filesystem::path& path) {
    writeFile(path, document.packageBytes());
}

// The first worksheet of the workbook in the file path, named by its path.
inline ooxml::Worksheet readWorksheet(const std::filesystem::path& path) {
    return ooxml::readFirstWorksheet(ooxml::ZipPackage::fromBytes(readFile(path), utf8Path(path)));
}

} // namespace paperloom::test
