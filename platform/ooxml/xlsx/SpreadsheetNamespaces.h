#pragma once

// The SpreadsheetML namespaces, Transitional and Strict.

#include <string_view>

namespace paperloom::ooxml {

inline constexpr std::string_view spreadsheetTransitionalNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view spreadsheetStrictNamespace = "http://purl.oclc.org/ooxml/spreadsheetml/main";

// True for the SpreadsheetML main namespace in either conformance class. No
// namespace at all is accepted too, as some hand-rolled writers omit it.
inline bool isSpreadsheetNamespace(std::string_view uri) {
    return uri.empty() || uri == spreadsheetTransitionalNamespace || uri == spreadsheetStrictNamespace;
}

} // namespace paperloom::ooxml
