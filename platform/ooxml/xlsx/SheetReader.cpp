#include "platform/ooxml/xlsx/SheetReader.h"

#include "platform/util/Digits.h"
#include "platform/util/Failure.h"
#include "platform/util/Location.h"
#include "platform/util/XmlSpace.h"
#include "platform/ooxml/xml/AlternateContent.h"
#include "platform/ooxml/xlsx/CellReference.h"
#include "platform/ooxml/xlsx/RichText.h"
#include "platform/ooxml/xlsx/SpreadsheetNamespaces.h"
#include "platform/ooxml/xml/XmlParse.h"
#include "platform/ooxml/xml/XmlParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace paperloom::ooxml {

namespace {

constexpr const char* damagedAdvice =
    "The file is damaged or was written by a faulty program; open it in Excel or LibreOffice Calc "
    "and save it again.";

// Reads a whole number of at most 15 digits, optionally negative, the way
// most numbers of a sheet are written. Every such number is exact as a
// double, so it reads as from_chars would read it, only without the general
// decimal conversion. False for any other text, which from_chars then reads.
bool readWholeNumber(std::string_view text, double& number) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty() || text.size() > 15) return false;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    number = static_cast<double>(value);
    if (negative) number = -number;
    return true;
}

enum class CellType { number, sharedString, inlineString, formulaString, boolean, error, date };

// A row that holds a value, its cells numbered by sheet column from 0 (column
// A is 0) until the table's left edge is known.
struct StoredRow {
    std::uint32_t number;
    std::vector<RowValues::Cell> cells;
};

// Gathers the non-missing cells of the sheet in order: only the rows from
// the header row on, and, once the header row is known, only the columns up
// to its last value. Rows stay sparse throughout, so memory follows the
// values present however wide the table is. Parsed with parseXml, so its
// callbacks are called directly rather than as an XmlHandler's.
class SheetHandler {
public:
    explicit SheetHandler(const SheetSource& source) : source_(source) {}

    void startElement(const XmlParser&, const XmlName& name, const XmlAttributes& attributes) {
        if (!compatibility_.start(name) || !spreadsheetElement_(name.uri)) return;
        std::string_view local = name.local;
        if (inInline_) {
            inline_.startElement(local);
        } else if (inCell_) {
            if (local == "v") {
                inValue_ = true;
                hasValue_ = true;
            } else if (local == "f") {
                hasFormula_ = true;
            } else if (local == "is") {
                inInline_ = true;
                hasInline_ = true;
            }
        } else if (inRow_) {
            if (local == "c") startCell(attributes);
        } else if (inSheetData_) {
            if (local == "row") startRow(attributes);
        } else if (local == "sheetData") {
            inSheetData_ = true;
        }
    }

    void endElement(const XmlParser&, const XmlName& name) {
        if (!compatibility_.end(name) || !spreadsheetElement_(name.uri)) return;
        std::string_view local = name.local;
        if (inInline_) {
            if (local == "is") inInline_ = false;
            else inline_.endElement(local);
        } else if (inValue_) {
            if (local == "v") inValue_ = false;
        } else if (inCell_) {
            if (local == "c") endCell();
        } else if (inRow_) {
            if (local == "row") endRow();
        } else if (inSheetData_ && local == "sheetData") {
            inSheetData_ = false;
        }
    }

    void characters(const XmlParser&, std::string_view text) {
        if (compatibility_.skipping()) return;
        if (inValue_) valueText_.append(text);
        else if (inInline_) inline_.characters(text);
    }

    Worksheet finish();

private:
    // "workbook 'Info.xlsx', sheet 'Sheet1'" with the row or cell given.
    std::string where(std::string row, std::string cell) const {
        return describeLocation({.workbook = std::string(source_.workbookName),
                                 .sheet = std::string(source_.sheetName),
                                 .row = std::move(row),
                                 .cell = std::move(cell)});
    }
    [[noreturn]] void failCell(const std::string& problem) const {
        throw Failure(where({}, cellName(position_)) + ": " + problem);
    }
    [[noreturn]] void failRow(const std::string& problem) const {
        throw Failure(where(std::to_string(rowNumber_), {}) + ": " + problem);
    }

    void startRow(const XmlAttributes& attributes);
    void endRow();
    void startCell(const XmlAttributes& attributes);
    void endCell();
    CellValue cellValue();
    CellValue numberValue(std::string_view text);

    const SheetSource& source_;
    AlternateContentFilter compatibility_;
    SpreadsheetElementTest spreadsheetElement_;
    bool inSheetData_ = false;
    bool inRow_ = false;
    bool inCell_ = false;
    bool inValue_ = false;
    bool inInline_ = false;

    // The row being read.
    std::uint32_t rowNumber_ = 0;
    std::uint32_t previousRow_ = 0;
    bool rowNumbered_ = false;     // the row has an r attribute
    bool rowHasCells_ = false;
    std::uint32_t lastColumn_ = 0; // column of the row's previous cell

    // The cell being read.
    CellPosition position_;
    CellType type_ = CellType::number;
    std::size_t style_ = 0;
    bool hasValue_ = false;
    bool hasFormula_ = false;
    bool hasInline_ = false;
    std::string valueText_;
    StringItemText inline_;

    bool headerKnown_ = false;
    std::uint32_t lastHeaderColumn_ = 0;
    std::uint32_t firstColumn_ = maxSheetColumn;  // leftmost column of a kept value
    std::vector<RowValues::Cell> rowCells_;        // the kept values of the row being read
    std::vector<StoredRow> rows_;
};

void SheetHandler::startRow(const XmlAttributes& attributes) {
    inRow_ = true;
    rowHasCells_ = false;
    rowCells_.clear();
    lastColumn_ = 0;
    rowNumbered_ = false;
    rowNumber_ = previousRow_ + 1;
    if (const char* number = attributes.find({}, "r")) {
        std::string_view text = number;
        ParsedReference parsed = parseRowNumber(trimXmlSpace(text));
        if (parsed.status == ReferenceStatus::malformed)
            throw Failure(where({}, {}) + ": a row has the row number " + inQuotes(text) +
                          ", which is not a row number. " + damagedAdvice);
        rowNumber_ = parsed.position.row;
        rowNumbered_ = true;
        // The parsed number saturates, so the message quotes the number as written.
        if (parsed.status == ReferenceStatus::beyondLimits)
            throw Failure(where(std::string(trimXmlSpace(text)), {}) + ": the row lies past the sheet's last row (" +
                          std::to_string(maxSheetRow) + "). " + damagedAdvice);
    }
    if (rowNumber_ > maxSheetRow)
        failRow("the row lies past the sheet's last row (" + std::to_string(maxSheetRow) + "). " + damagedAdvice);
    if (rowNumbered_ && rowNumber_ <= previousRow_)
        failRow("the row comes after row " + std::to_string(previousRow_) +
                ", but rows must be stored in order. " + damagedAdvice);
}

void SheetHandler::endRow() {
    inRow_ = false;
    previousRow_ = rowNumber_;
    if (rowCells_.empty()) return;
    if (!headerKnown_) {
        headerKnown_ = true;
        lastHeaderColumn_ = rowCells_.back().column + 1;
    }
    firstColumn_ = std::min(firstColumn_, rowCells_.front().column + 1);
    // Moved into a vector of its exact size: growing each row's own vector
    // cell by cell would leave up to half of its room unused.
    rows_.push_back({rowNumber_, std::vector<RowValues::Cell>(std::make_move_iterator(rowCells_.begin()),
                                                              std::make_move_iterator(rowCells_.end()))});
    rowCells_.clear();
}

void SheetHandler::startCell(const XmlAttributes& attributes) {
    inCell_ = true;
    hasValue_ = false;
    hasFormula_ = false;
    // Only a cell that held an <is> leaves text behind in inline_.
    if (hasInline_) inline_.clear();
    hasInline_ = false;
    valueText_.clear();
    type_ = CellType::number;
    style_ = 0;
    const char* referenceValue = nullptr;
    const char* typeValue = nullptr;
    const char* styleValue = nullptr;
    attributes.forEachUnqualified([&](std::string_view local, const char* value) {
        if (local == "r") referenceValue = value;
        else if (local == "t") typeValue = value;
        else if (local == "s") styleValue = value;
    });
    const std::string_view reference = referenceValue ? referenceValue : std::string_view();
    const std::string_view type = typeValue ? typeValue : std::string_view();
    const bool styled = styleValue != nullptr;
    const std::string_view style = styled ? styleValue : std::string_view();

    position_ = {lastColumn_ + 1, rowNumber_};
    if (!reference.empty()) {
        ParsedReference parsed = parseCellReference(trimXmlSpace(reference));
        if (parsed.status == ReferenceStatus::malformed)
            failRow("a cell has the reference " + inQuotes(reference) + ", which is not a cell reference. " +
                    damagedAdvice);
        position_ = parsed.position;
        // The parsed position saturates, so the message quotes the reference as written.
        if (parsed.status == ReferenceStatus::beyondLimits)
            throw Failure(where({}, std::string(trimXmlSpace(reference))) +
                          ": the cell lies past the sheet's limits (column XFD, row " + std::to_string(maxSheetRow) +
                          "). " + damagedAdvice);
        if (position_.row != rowNumber_) {
            // A row without a number takes the number of its first cell.
            if (!rowNumbered_ && !rowHasCells_ && position_.row > previousRow_) {
                rowNumber_ = position_.row;
            } else {
                failCell("the cell stands in row " + std::to_string(rowNumber_) + " of the file. " + damagedAdvice);
            }
        }
    }
    if (position_.column > maxSheetColumn)
        failCell("the cell lies past the sheet's last column (XFD). " + std::string(damagedAdvice));
    if (position_.column <= lastColumn_)
        failCell("the cell comes after cell " + cellName({lastColumn_, rowNumber_}) +
                 ", but cells must be stored in column order. " + damagedAdvice);
    rowHasCells_ = true;
    lastColumn_ = position_.column;

    if (type.empty() || type == "n") type_ = CellType::number;
    else if (type == "s") type_ = CellType::sharedString;
    else if (type == "inlineStr") type_ = CellType::inlineString;
    else if (type == "str") type_ = CellType::formulaString;
    else if (type == "b") type_ = CellType::boolean;
    else if (type == "e") type_ = CellType::error;
    else if (type == "d") type_ = CellType::date;
    else failCell("the cell has the unknown type " + inQuotes(type) + ". " + damagedAdvice);

    if (styled) {
        const std::optional<std::size_t> parsed = wholeNumber<std::size_t>(trimXmlSpace(style));
        if (!parsed) failCell("the style index " + inQuotes(style) + " is not a number. " + damagedAdvice);
        const std::size_t index = *parsed;
        // Style 0 is the default even in a workbook that lists no styles.
        if (index != 0 && index >= source_.styles.size())
            failCell("the cell's style " + std::to_string(index) + " does not exist (the workbook has " +
                     std::to_string(source_.styles.size()) + "). " + damagedAdvice);
        style_ = index;
    }
}

void SheetHandler::endCell() {
    inCell_ = false;
    // A program that writes formulas without calculating them (openpyxl, for
    // one) leaves the result out, or writes an empty one where only text can
    // be empty: the cell is not empty, its value is unknown.
    if (hasFormula_) {
        const bool textResult = type_ == CellType::formulaString || type_ == CellType::inlineString;
        if (!(hasValue_ || hasInline_) || (!textResult && trimXmlSpace(valueText_).empty()))
            failCell("the cell holds a formula whose result is not stored in the file (the program that wrote it "
                     "does not calculate formulas). Open the workbook in Excel or LibreOffice Calc and save it, so "
                     "that the results are stored, then run Paperloom again.");
    }
    // The value is built in the cell itself and moved once, into the row.
    // Read even right of the table, so that a damaged cell there is reported all the same.
    RowValues::Cell cell{position_.column - 1, cellValue()};
    if (std::holds_alternative<Missing>(cell.value)) return;
    if (headerKnown_ && position_.column > lastHeaderColumn_) return;  // right of the table
    rowCells_.push_back(std::move(cell));
}

CellValue SheetHandler::cellValue() {
    auto text = [](std::string value) -> CellValue {
        if (value.empty()) return Missing{};
        return value;
    };
    switch (type_) {
    case CellType::inlineString:
        if (hasInline_) return text(inline_.take());
        return text(unescaped(valueText_));
    case CellType::formulaString:
        return text(unescaped(valueText_));
    case CellType::error:
        return text(std::string(trimXmlSpace(valueText_)));
    case CellType::sharedString: {
        std::string_view indexText = trimXmlSpace(valueText_);
        if (indexText.empty()) return Missing{};
        const std::optional<std::size_t> parsed = wholeNumber<std::size_t>(indexText);
        if (!parsed) failCell("the shared string index " + inQuotes(indexText) + " is not a number. " + damagedAdvice);
        const std::size_t index = *parsed;
        if (index >= source_.sharedStrings.size())
            failCell("shared string " + std::to_string(index) + " does not exist (the workbook has " +
                     std::to_string(source_.sharedStrings.size()) + "). " + damagedAdvice);
        const std::string& shared = source_.sharedStrings[index];
        if (shared.empty()) return Missing{};
        return CellValue(std::in_place_type<std::string>, shared);
    }
    case CellType::boolean: {
        std::string_view value = trimXmlSpace(valueText_);
        if (value.empty()) return Missing{};
        if (value == "1" || value == "true") return true;
        if (value == "0" || value == "false") return false;
        failCell("the truth value " + inQuotes(value) + " is neither 1 nor 0. " + damagedAdvice);
    }
    case CellType::date: {
        std::string_view value = trimXmlSpace(valueText_);
        if (value.empty()) return Missing{};
        std::optional<CellValue> date = parseIsoDateTime(value);
        if (!date)
            failCell("the date " + inQuotes(value) +
                     " is not an ISO 8601 date, time or date-time such as 2024-03-01, 13:45:00 or "
                     "2024-03-01T13:45:00. " + damagedAdvice);
        return *std::move(date);
    }
    case CellType::number:
        break;
    }
    std::string_view value = trimXmlSpace(valueText_);
    if (value.empty()) return Missing{};  // no cached result, or an empty <v/>
    return numberValue(value);
}

CellValue SheetHandler::numberValue(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    double number = 0;
    if (!readWholeNumber(digits, number)) {
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (end != digits.data() + digits.size() || (error != std::errc() && error != std::errc::result_out_of_range))
            failCell("the number " + inQuotes(text) + " cannot be read. " + damagedAdvice);
        if (error == std::errc::result_out_of_range) {
            // Too small to tell from zero is zero; too large to hold is an error.
            bool tiny = digits.find("e-") != std::string_view::npos || digits.find("E-") != std::string_view::npos;
            if (!tiny)
                failCell("the number " + inQuotes(text) + " is too large to be read. Enter a smaller number.");
            number = 0;
        }
        if (!std::isfinite(number))
            failCell("the number " + inQuotes(text) + " is not a number Excel can hold. " + damagedAdvice);
    }

    // A number its format cannot show as a date or time (a negative one, or
    // one past the year 9999) shows as #### in Excel; it stays a number here,
    // so nothing of what the user typed is lost.
    NumberFormatKind kind = style_ < source_.styles.size() ? source_.styles.kind(style_) : NumberFormatKind::number;
    // A built-in that is a time in some locales and a date in others reads
    // as a time below one day, where a date would be the meaningless 0 January 1900.
    if (kind == NumberFormatKind::timeOrDate) kind = number < 1 ? NumberFormatKind::timeOfDay : NumberFormatKind::date;
    switch (kind) {
    case NumberFormatKind::elapsed:
        if (std::optional<TimeOfDay> elapsed = elapsedFromSerial(number)) return *elapsed;
        break;
    case NumberFormatKind::timeOfDay:
        if (std::optional<TimeOfDay> time = timeOfDayFromSerial(number, source_.dateSystem)) return *time;
        break;
    case NumberFormatKind::date:
        if (std::optional<DateTime> date = dateTimeFromSerial(number, source_.dateSystem)) return *date;
        break;
    case NumberFormatKind::number:
        if (style_ < source_.styles.size())
            if (const DisplayFormat* format = source_.styles.displayFormat(style_)) {
                std::string shown = format->show(number, source_.separators);
                if (shown.empty()) return Missing{};  // the sheet shows nothing
                return shown;
            }
        break;
    case NumberFormatKind::timeOrDate:
        break;
    }
    // Excel keeps 15 significant digits, so a whole number below 10^15 is exact.
    if (std::trunc(number) == number && std::fabs(number) < 1e15) return static_cast<std::int64_t>(number);
    return number;
}

Worksheet SheetHandler::finish() {
    Worksheet sheet;
    if (rows_.empty()) return sheet;
    const std::uint32_t width = lastHeaderColumn_ - firstColumn_ + 1;
    sheet.firstColumn = firstColumn_;

    sheet.header.resize(width);
    // Cells are stored counted from column A, so a table that starts there
    // needs no pass over its cells to count them from its first column.
    const std::uint32_t offset = firstColumn_ - 1;
    for (RowValues::Cell& cell : rows_.front().cells) sheet.header[cell.column - offset] = std::move(cell.value);

    sheet.rows.reserve(rows_.size() - 1);
    for (std::size_t r = 1; r < rows_.size(); ++r) {
        if (offset != 0)
            for (RowValues::Cell& cell : rows_[r].cells) cell.column -= offset;
        sheet.rows.push_back({rows_[r].number, RowValues(width, std::move(rows_[r].cells))});
    }
    return sheet;
}

} // namespace

Worksheet readSheet(std::string xml, const SheetSource& source) {
    SheetHandler handler(source);
    parseXml(xml, handler, source.partDescription);
    std::string().swap(xml);
    Worksheet sheet = handler.finish();
    sheet.name = source.sheetName;
    return sheet;
}

} // namespace paperloom::ooxml
