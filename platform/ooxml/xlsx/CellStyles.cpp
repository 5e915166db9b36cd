/*
 * Turns styles XML into a list of number-format kinds, one for each accepted cellXfs entry, in
 * document order, so that a style index selects its kind. The parser drives a handler that
 * remembers the open section, records the workbook's own formats by id and resolves cell formats
 * against them as they arrive. A cell format is settled the moment it is read, so number formats
 * have to come before cellXfs in the part.
 */
#include "platform/ooxml/xlsx/CellStyles.h"

#include "platform/util/Digits.h"
#include "platform/util/Failure.h"
#include "platform/ooxml/xml/AlternateContent.h"
#include "platform/ooxml/xlsx/SpreadsheetNamespaces.h"
#include "platform/ooxml/xml/XmlParser.h"

#include <string>
#include <unordered_map>

namespace paperloom::ooxml {

namespace {

class StylesHandler final : public XmlHandler {
public:
    explicit StylesHandler(std::string_view partDescription) : partDescription_(partDescription) {}

    void startElement(const XmlParser&, const XmlName& name, const XmlAttributes& attributes) override {
        if (!compatibility_.start(name)) return;
        // Read after start(), so the root counts as 1, a section as 2 and its entries as 3.
        const int depth = compatibility_.depth();
        if (!isSpreadsheetNamespace(name.uri)) return;
        // Only direct children of <numFmts> and <cellXfs> under <styleSheet>
        // count; differential formats (<dxf>) hold <numFmt> elements of their own.
        if (depth == 2 && name.local == "numFmts") {
            section_ = Section::numberFormats;
        } else if (depth == 2 && name.local == "cellXfs") {
            section_ = Section::cellFormats;
        } else if (depth == 3 && section_ == Section::numberFormats && name.local == "numFmt") {
            const char* code = attributes.find({}, "formatCode");
            // A repeated id keeps its last format code.
            customKinds_[numberFormatId(attributes)] =
                classifyFormatCode(code ? std::string_view(code) : std::string_view());
        } else if (depth == 3 && section_ == Section::cellFormats && name.local == "xf") {
            std::uint32_t id = numberFormatId(attributes);
            // A definition in the workbook wins over the built-in meaning: id 14 is a date unless
            // a numFmt gives 14 another code.
            auto custom = customKinds_.find(id);
            kinds_.push_back(custom != customKinds_.end() ? custom->second : builtInFormatKind(id));
        }
    }

    void endElement(const XmlParser&, const XmlName& name) override {
        // Taken before end() so that a closing section still compares as 2, as it did at its
        // start.
        const int depth = compatibility_.depth();
        if (compatibility_.end(name) && depth == 2) section_ = Section::none;
    }

    void characters(const XmlParser&, std::string_view) override {}

    // Empties the handler's list, so it is called once, after parsing.
    std::vector<NumberFormatKind> takeKinds() { return std::move(kinds_); }

private:
    enum class Section { none, numberFormats, cellFormats };

    std::uint32_t numberFormatId(const XmlAttributes& attributes) const {
        const char* text = attributes.find({}, "numFmtId");
        if (!text) return 0;  // General
        std::string_view value(text);
        const std::optional<std::uint32_t> id = wholeNumber<std::uint32_t>(value);
        if (!id)
            throw Failure(std::string(partDescription_) + ": number format id " + inQuotes(value) +
                          " is not a number; the file is damaged. Open the workbook in Excel or "
                          "LibreOffice Calc and save it again.");
        return *id;
    }

    // A view, so the caller's text has to outlive the handler.
    std::string_view partDescription_;
    std::unordered_map<std::uint32_t, NumberFormatKind> customKinds_;
    std::vector<NumberFormatKind> kinds_;
    Section section_ = Section::none;
    AlternateContentFilter compatibility_;
};

} // namespace

CellStyles readCellStyles(std::string_view xml, std::string_view partDescription) {
    StylesHandler handler(partDescription);
    XmlParser::parse(xml, handler, partDescription);
    return CellStyles(handler.takeKinds());
}

} // namespace paperloom::ooxml
