/*
 * Reads a workbook's styles XML in one pass into a CellStyles, whose style index is the position
 * of an xf within cellXfs. Number formats declared under numFmts are gathered by id first; each xf
 * is then resolved at once to a kind and a format index, through those or the built-in formats.
 * That works only because numFmts comes before cellXfs in the part. The compiled formats sit in
 * one list that the styles refer to by index.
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
        // The filter sees every element, foreign namespaces included, before any other test, so
        // its depth stays in step with endElement.
        if (!compatibility_.start(name)) return;
        const int depth = compatibility_.depth();
        if (!isSpreadsheetNamespace(name.uri)) return;
        // Only direct children of <numFmts> and <cellXfs> under <styleSheet>
        // count; differential formats (<dxf>) hold <numFmt> elements of their own.
        if (depth == 2 && name.local == "numFmts") {
            section_ = Section::numberFormats;
        } else if (depth == 2 && name.local == "cellXfs") {
            // The section is remembered because xf also occurs at depth 3 under cellStyleXfs, and
            // counting those would shift every style index.
            section_ = Section::cellFormats;
        } else if (depth == 3 && section_ == Section::numberFormats && name.local == "numFmt") {
            const char* code = attributes.find({}, "formatCode");
            const std::string_view formatCode = code ? std::string_view(code) : std::string_view();
            const NumberFormatKind kind = classifyFormatCode(formatCode);
            // A repeated id replaces the earlier entry. Only codes of kind number are compiled;
            // the others get noFormat.
            customStyles_[numberFormatId(attributes)] = {kind, kind == NumberFormatKind::number ? compiled(formatCode)
                                                                                              : CellStyles::noFormat};
        } else if (depth == 3 && section_ == Section::cellFormats && name.local == "xf") {
            const std::uint32_t id = numberFormatId(attributes);
            // The file's own formats are looked up first, so one that reuses a built-in id wins
            // over the built-in.
            if (auto custom = customStyles_.find(id); custom != customStyles_.end()) {
                styles_.push_back(custom->second);
            } else {
                auto builtIn = builtInStyles_.find(id);
                // Two xf elements with the same built-in id share one entry in formats_, compiled
                // at the first.
                if (builtIn == builtInStyles_.end())
                    builtIn = builtInStyles_.emplace(id, CellStyles::Style{builtInFormatKind(id),
                                                                           compiled(builtInNumberFormatCode(id))})
                                  .first;
                styles_.push_back(builtIn->second);
            }
        }
    }

    void endElement(const XmlParser&, const XmlName& name) override {
        // Read before end() is called, to get the depth of the element being closed: 2 means a
        // child of styleSheet.
        const int depth = compatibility_.depth();
        if (compatibility_.end(name) && depth == 2) section_ = Section::none;
    }

    void characters(const XmlParser&, std::string_view) override {}

    // Moves the lists out, so call it once, after parsing.
    CellStyles takeStyles() { return CellStyles(std::move(styles_), std::move(formats_)); }

private:
    enum class Section { none, numberFormats, cellFormats };

    // The index of code's display format among those read, or noFormat
    // where a number in it stays a number.
    std::uint32_t compiled(std::string_view code) {
        std::optional<DisplayFormat> format = DisplayFormat::compile(code);
        if (!format) return CellStyles::noFormat;
        formats_.push_back(*std::move(format));
        // An index stays right when formats_ grows and moves its elements; the first format gets
        // 0.
        return static_cast<std::uint32_t>(formats_.size() - 1);
    }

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

    // A view, so the caller's text must outlive the handler.
    std::string_view partDescription_;
    std::unordered_map<std::uint32_t, CellStyles::Style> customStyles_;
    std::unordered_map<std::uint32_t, CellStyles::Style> builtInStyles_;  // each built-in read once
    std::vector<CellStyles::Style> styles_;
    std::vector<DisplayFormat> formats_;
    Section section_ = Section::none;
    AlternateContentFilter compatibility_;
};

} // namespace

CellStyles readCellStyles(std::string_view xml, std::string_view partDescription) {
    StylesHandler handler(partDescription);
    XmlParser::parse(xml, handler, partDescription);
    return handler.takeStyles();
}

} // namespace paperloom::ooxml
