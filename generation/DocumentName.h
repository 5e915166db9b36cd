#pragma once

// The name a row's document is saved under: "<first value> - <template file
// name>" inside the result folder, or, when that name is taken, the first free
// "<first value> - <stem> (2)<extension>", "(3)", and so on.

#include "generation/InformationWorkbook.h"
#include "platform/system/FileSystem.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace paperloom {

// The row's first value as a file name; throws Failure, naming the row and the
// first column's header, when it is not text or holds a character a file name
// may not hold (everywhere a slash, a backslash and the control characters
// U+0000 to U+001F and U+007F; on Windows also < > : " | ? *), or, on
// Windows, names a device (windowsDeviceName).
std::string documentNameStem(const std::vector<std::string>& tags, const RowRecord& row);

// The names a run has given: for each first value, the next number to try,
// so that rows sharing a name do not test " (2)", " (3)", ... from the start
// every time. Run state: the batch run owns it and hands it to every fill.
class DocumentNames {
public:
    // The first name of the sequence above, from the number this run reached
    // for firstValue, that is not present in resultFolder. The file system's
    // own lookup decides, so on a file system that ignores case a name
    // differing only in case counts as taken.
    std::filesystem::path pick(const system::FileSystem& fileSystem, const std::string& resultFolder,
                               const std::string& firstValue, const std::string& wordFile);

private:
    std::unordered_map<std::string, std::size_t> nextNumber_; // 1 stands for the name without a number
};

// The failure for a document name the file system refused as too long,
// naming the row, the first column, the name's length and the limit.
Failure documentNameTooLong(const std::vector<std::string>& tags, const RowRecord& row,
                            const std::filesystem::path& document);

// Why the file system answered NameRefused (no such file) for name in
// folder, when a FAT or exFAT drive is the cause: such drives refuse the
// characters : " < > | * ? in names, as Windows does, but say only that. The
// first of them in name, when it holds one and folder is still there;
// nothing otherwise.
std::optional<char> characterFatDriveRefused(const system::FileSystem& fileSystem, std::string_view name,
                                             const std::filesystem::path& folder);

// The drive's rule for that character and the characters it refuses, for a
// message that names where the character came from and what to do.
std::string fatDriveRule(char refused);

// The failure for a document name the file system refused (NameRefused)
// while it holds such a character and the result folder is there: names the
// row, the first column and the character.
Failure documentNameRefusedByDrive(const std::vector<std::string>& tags, const RowRecord& row,
                                   const std::filesystem::path& document, char refused);

} // namespace paperloom
