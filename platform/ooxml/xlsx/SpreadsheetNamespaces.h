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

// isSpreadsheetNamespace for the element names of one parse, asked for
// every start and end tag: XmlParser keeps one copy of each element URI, so
// the URI seen last is told by its address instead of compared again. One
// object serves one parse.
class SpreadsheetElementTest {
public:
    bool operator()(std::string_view uri) {
        if (uri.empty()) return true;
        if (uri.data() != lastUri_) {
            lastUri_ = uri.data();
            lastAnswer_ = isSpreadsheetNamespace(uri);
        }
        return lastAnswer_;
    }

private:
    const char* lastUri_ = nullptr;
    bool lastAnswer_ = false;
};

} // namespace paperloom::ooxml
