#pragma once

// The name a row's document is saved under: "<first value> - <template file
// name>" inside the result folder, or, when that name is taken, the first free
// "<first value> - <stem> (2)<extension>", "(3)", and so on.

#include "generation/InformationWorkbook.h"
#include "platform/system/FileSystem.h"

#include <filesystem>
#include <string>
#include <vector>

namespace paperloom {

// The row's first value as a file name; throws Failure, naming the row and the
// first column's header, when it is not text or holds a character a file name
// may not hold here (a slash or backslash everywhere; on Windows also
// < > : " | ? * and control characters).
std::string documentNameStem(const std::vector<std::string>& tags, const RowRecord& row);

// The first name of the sequence above that is not present in resultFolder.
// The file system's own lookup decides, so on a file system that ignores case
// a name differing only in case counts as taken.
std::filesystem::path freeDocumentPath(const system::FileSystem& fileSystem, const std::string& resultFolder,
                                       const std::string& firstValue, const std::string& wordFile);

} // namespace paperloom
