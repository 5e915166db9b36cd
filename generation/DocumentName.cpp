#include "generation/DocumentName.h"

#include "generation/Utf8Text.h"
#include "platform/Failure.h"
#include "platform/system/Utf8Path.h"

#include <string_view>
#include <type_traits>
#include <variant>

namespace paperloom {

namespace {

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

bool forbiddenInFileName(char c) {
    if (c == '/' || c == '\\') return true;
#ifdef _WIN32
    // Windows refuses these in a name; a colon would even write into an
    // alternate data stream of another file.
    const std::string_view windowsForbidden = "<>:\"|?*";
    if (windowsForbidden.find(c) != std::string_view::npos) return true;
    if (static_cast<unsigned char>(c) < 0x20) return true;
#endif
    return false;
}

std::string describeByte(char c) {
    if (c == '/') return "a slash";
    if (c == '\\') return "a backslash";
    if (static_cast<unsigned char>(c) < 0x20) return "a control character";
    return std::string("the character ") + c;
}

} // namespace

std::string documentNameStem(const std::vector<std::string>& tags, const RowRecord& row) {
    const std::string column = tags.empty() ? std::string() : tags.front();
    const std::string where = std::string(informationWorkbookName) + ", row " + std::to_string(row.sheetRow) +
                              ", column '" + column + "'";
    if (row.values.empty()) {
        throw Failure(where + ": the row holds no values, so its document has no name. "
                              "Put the document's name as text in the first column.");
    }
    const ooxml::CellValue& first = row.value(1);
    const auto* text = std::get_if<std::string>(&first);
    if (!text) {
        throw Failure(where + ": the first column must hold text to name the document, found " + kindName(first) +
                      ". Enter the document's name there as text.");
    }
    for (const char c : *text) {
        if (forbiddenInFileName(c)) {
            throw Failure(where + ": the document name \"" + *text + "\" holds " + describeByte(c) +
                          ", which a file name may not hold. Remove it from that cell.");
        }
    }
    return *text;
}

std::filesystem::path freeDocumentPath(const system::FileSystem& fileSystem, const std::string& resultFolder,
                                       const std::string& firstValue, const std::string& wordFile) {
    const std::filesystem::path folder = system::pathFromUtf8(resultFolder);
    std::filesystem::path candidate = folder / system::pathFromUtf8(firstValue + " - " + wordFile);
    if (!fileSystem.exists(candidate)) return candidate;

    const std::size_t dot = wordFile.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot != 0;
    const std::string stem = hasExtension ? wordFile.substr(0, dot) : wordFile;
    const std::string extension = hasExtension ? wordFile.substr(dot) : std::string();
    for (std::size_t number = 2;; ++number) {
        candidate = folder / system::pathFromUtf8(firstValue + " - " + stem + " (" + std::to_string(number) + ")" + extension);
        if (!fileSystem.exists(candidate)) return candidate;
    }
}

} // namespace paperloom
