/*
 * Gathers the workbook's shared strings in one streaming pass into a vector, where a string's
 * place is the index that sheet cells quote. Each tag goes through the compatibility filter and
 * the namespace test; whatever lies within an <si> is then handed to one reused StringItemText,
 * whose text is appended when that <si> closes.
 */
#include "platform/ooxml/xlsx/SharedStrings.h"

#include "platform/ooxml/xml/AlternateContent.h"
#include "platform/ooxml/xlsx/RichText.h"
#include "platform/ooxml/xlsx/SpreadsheetNamespaces.h"
#include "platform/ooxml/xml/XmlParser.h"

#include <charconv>

namespace paperloom::ooxml {

namespace {

class SharedStringsHandler final : public XmlHandler {
public:
    explicit SharedStringsHandler(std::vector<std::string>& strings) : strings_(strings) {}

    void startElement(const XmlParser&, const XmlName& name, const XmlAttributes& attributes) override {
        // The filter stands first in the condition so that it sees every start tag, as it sees
        // every end tag in endElement; a test placed before it could cut the condition short.
        if (!compatibility_.start(name) || !spreadsheetElement_(name.uri)) return;
        if (inItem_) {
            item_.startElement(name.local);
        } else if (name.local == "si") {
            inItem_ = true;
            item_.clear();
        } else if (name.local == "sst") {
            // uniqueCount is only a hint, so a wrong one costs nothing but a reallocation.
            if (const char* count = attributes.find({}, "uniqueCount")) {
                std::string_view text(count);
                std::size_t value = 0;
                auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
                // A count of 2^24 (16777216) or more is ignored, so a wrong hint cannot claim a
                // huge block up front.
                if (error == std::errc() && value < (1u << 24)) strings_.reserve(value);
            }
        }
    }

    void endElement(const XmlParser&, const XmlName& name) override {
        if (!compatibility_.end(name) || !spreadsheetElement_(name.uri) || !inItem_) return;
        if (name.local == "si") {
            inItem_ = false;
            // Appended even when empty, since each item must keep its place: with the items "a",
            // "" and "b", a cell quoting index 2 must find "b".
            strings_.push_back(item_.take());
        } else {
            item_.endElement(name.local);
        }
    }

    void characters(const XmlParser&, std::string_view text) override {
        if (inItem_ && !compatibility_.skipping()) item_.characters(text);
    }

private:
    std::vector<std::string>& strings_;
    StringItemText item_;
    AlternateContentFilter compatibility_;
    SpreadsheetElementTest spreadsheetElement_;
    bool inItem_ = false;
};

} // namespace

std::vector<std::string> readSharedStrings(std::string_view xml, std::string_view partDescription) {
    std::vector<std::string> strings;
    SharedStringsHandler handler(strings);
    XmlParser::parse(xml, handler, partDescription);
    return strings;
}

} // namespace paperloom::ooxml
