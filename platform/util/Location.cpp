/*
 * Joins the parts of a Location that are known into one phrase; the separator depends on the text
 * built so far, so a part left out leaves no stray comma and an empty Location gives an empty
 * string.
 */
#include "platform/util/Location.h"

#include "platform/util/Failure.h"

namespace paperloom {

std::string describeLocation(const Location& location) {
    std::string text;
    const auto add = [&](std::string_view label, const std::string& part) {
        if (!text.empty()) text += ", ";
        text += label;
        text += ' ';
        text += part;
    };
    if (!location.workbook.empty()) add("workbook", inQuotes(location.workbook));
    if (!location.sheet.empty()) add("sheet", inQuotes(location.sheet));
    if (!location.row.empty()) add("row", location.row);
    if (!location.cell.empty()) add("cell", location.cell);
    // Tested for presence, not for content: a column with a blank header still prints, as column
    // ''.
    if (location.column) add("column", inQuotes(*location.column));
    return text;
}

} // namespace paperloom
