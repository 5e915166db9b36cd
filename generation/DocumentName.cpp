/*
 * Turns a row's first value into the path its document is saved under, and words the failures for
 * values that cannot serve. documentNameStem checks the value without touching the disk;
 * DocumentNames::pick joins it with the template's file name and probes for a free path, carrying
 * its counters from row to row. The remaining functions explain refusals that come from the file
 * system itself: a name too long, or a character that a FAT or exFAT drive rejects. Failures about
 * a cell take their location from firstValueCell, so they point at the same row and column.
 */
#include "generation/DocumentName.h"

#include "generation/WindowsDeviceName.h"

#include "platform/util/Failure.h"
#include "platform/util/Utf8Path.h"
#include "platform/util/Utf8Text.h"

#include <string_view>
#include <type_traits>
#include <variant>

namespace paperloom {

namespace {

// The last branch takes whatever alternative is not listed, so a type added to CellValue would be
// called "a time" until it gets its own branch.
std::string kindName(const ooxml::CellValue& value) {
    return std::visit(
        [](const auto& held) -> std::string {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, ooxml::Missing>) return "an empty cell";
            else if constexpr (std::is_same_v<Held, std::string>) return "text";
            else if constexpr (std::is_same_v<Held, bool>) return "a truth value";
            else if constexpr (std::is_same_v<Held, std::int64_t> || std::is_same_v<Held, double>) return "a number";
            else if constexpr (std::is_same_v<Held, ooxml::DateTime>) return "a date";
            else return "a time";
        },
        value);
}

// Without the cast, a signed char would make the bytes of non-ASCII UTF-8 text negative and thus
// below 0x20: the first byte of "ü", 0xC3, would compare as -61 instead of 195.
bool isControlCharacter(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// What Windows refuses in a name besides slashes and control characters, and
// what FAT and exFAT drives refuse on any system.
constexpr std::string_view windowsForbidden = "<>:\"|?*";

// Testing single bytes is enough for UTF-8, since the bytes of a multi-byte character are all 0x80
// or above and cannot match an ASCII one.
bool forbiddenInFileName(char c) {
    // Control characters: a NUL would cut the name short where the system
    // reads it, and the others show as nothing or garble a listing.
    if (c == '/' || c == '\\' || isControlCharacter(c)) return true;
#ifdef _WIN32
    // A colon would even write into an alternate data stream of another file.
    if (windowsForbidden.find(c) != std::string_view::npos) return true;
#endif
    return false;
}

// Meant for a byte that forbiddenInFileName has matched: the last return shows it as it is, which
// is readable only for a printable ASCII character.
std::string describeByte(char c) {
    if (c == '/') return "a slash";
    if (c == '\\') return "a backslash";
    if (isControlCharacter(c)) return "the control character " + codePointName(static_cast<unsigned char>(c));
    return std::string("the character ") + c;
}

// Calling front() on an empty vector is undefined, so a table without tags passes an empty column
// name.
std::string firstValueCell(const std::vector<std::string>& tags, const RowRecord& row) {
    const std::string column = tags.empty() ? std::string() : tags.front();
    return cellLocation(row, column);
}

} // namespace

std::string documentNameStem(const std::vector<std::string>& tags, const RowRecord& row) {
    const std::string where = firstValueCell(tags, row);
    if (row.values.empty()) {
        throw Failure(where + ": the row holds no values, so its document has no name. "
                              "Put the document's name as text in the first column.");
    }
    // Columns count from 1 here, so this reads values.at(0); rows without values have to be turned
    // away first.
    const ooxml::CellValue& first = row.value(1);
    // The pointer form of get_if gives null for another type instead of throwing. A cell holding
    // the number 2024 is therefore refused, not converted to text.
    const auto* text = std::get_if<std::string>(&first);
    if (!text) {
        throw Failure(where + ": the first column must hold text to name the document, found " + kindName(first) +
                      ". Enter the document's name there as text.");
    }
    for (const char c : *text) {
        if (forbiddenInFileName(c)) {
            // A control character is named, not shown: it may not print.
            const std::string shown = isControlCharacter(c) ? std::string() : " \"" + *text + "\"";
            throw Failure(where + ": the document name" + shown + " holds " + describeByte(c) +
                          ", which a file name may not hold. Remove it from that cell.");
        }
    }
#ifdef _WIN32
    // The document's name is the value, " - " and the template's name, so
    // the part Windows looks at ends within the value only when the value
    // holds a dot; checking the value with " - " after it is the same test.
    if (const auto device = windowsDeviceName(*text + " - ")) {
        throw Failure(where + ": the document name \"" + *text + "\" cannot be used: Windows reserves the name " +
                      *device + " for a device. Change the value in that cell.");
    }
#endif
    return *text;
}

std::filesystem::path DocumentNames::pick(const system::FileSystem& fileSystem, const std::string& resultFolder,
                                          const std::string& firstValue, const std::string& wordFile) {
    const std::filesystem::path folder = pathFromUtf8(resultFolder);
    const std::size_t dot = wordFile.rfind('.');
    // A leading dot does not start an extension: ".docx" is all stem, while "a.b.docx" splits into
    // "a.b" and ".docx".
    const bool hasExtension = dot != std::string::npos && dot != 0;
    const std::string stem = hasExtension ? wordFile.substr(0, dot) : wordFile;
    const std::string extension = hasExtension ? wordFile.substr(dot) : std::string();

    // Inserts 1 only for a value not seen before; the reference makes each increment below persist
    // in the map.
    std::size_t& number = nextNumber_.try_emplace(firstValue, 1).first->second;
    for (;; ++number) {
        const std::string name = number == 1 ? firstValue + " - " + wordFile
                                             : firstValue + " - " + stem + " (" + std::to_string(number) + ")" + extension;
        // An absolute right-hand side would replace folder, so firstValue must already have passed
        // documentNameStem, which refuses slashes.
        std::filesystem::path candidate = folder / pathFromUtf8(name);
        if (!fileSystem.exists(candidate)) {
            // Returning skips the loop's own increment, so the number is moved on here. If "Jane -
            // Letter.docx" and "Jane - Letter (2).docx" exist, "(3)" is returned and 4 is kept for
            // the next Jane.
            ++number;
            return candidate;
        }
    }
}

Failure documentNameTooLong(const std::vector<std::string>& tags, const RowRecord& row,
                            const std::filesystem::path& document) {
    const std::filesystem::path name = document.filename();
    return Failure(firstValueCell(tags, row) + ": the file system refused the document name " +
                   inQuotes(utf8Path(name)) + " as too long: it is " + std::to_string(system::nameLength(name)) +
                   " " + system::nameLengthUnit + " long, and a name may hold at most " +
                   std::to_string(system::nameLengthLimit) + " " + system::nameLengthUnit +
                   " (some file systems take fewer). Shorten the value in that cell.");
}

std::optional<char> characterFatDriveRefused(const system::FileSystem& fileSystem, std::string_view name,
                                             const std::filesystem::path& folder) {
    const std::size_t at = name.find_first_of(windowsForbidden);
    // With the folder gone, the refusal has another possible cause, so the character is not
    // blamed.
    if (at == std::string_view::npos || !fileSystem.isDirectory(folder)) return std::nullopt;
    return name[at];
}

// Returns a clause without a final full stop, so that callers can build it into a longer sentence.
std::string fatDriveRule(char refused) {
    const std::string shown = std::string("'") + refused + "'";
    return "the drive holding Result does not allow " + shown +
           " in names, as Windows does not. Such drives (FAT and exFAT: most USB sticks and memory cards) "
           "refuse : \" < > | * ? in names";
}

Failure documentNameRefusedByDrive(const std::vector<std::string>& tags, const RowRecord& row,
                                   const std::filesystem::path& document, char refused) {
    return Failure(firstValueCell(tags, row) + ": the document name " + inQuotes(utf8Path(document.filename())) +
                   " holds '" + refused + "', and " + fatDriveRule(refused) +
                   "; remove them from that cell, or run Paperloom in a folder on another drive.");
}

} // namespace paperloom
