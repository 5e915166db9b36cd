#pragma once

// The one way a message says where in the information workbook something
// is: "workbook 'Info.xlsx', sheet 'Sheet1', row 7, column 'Name'", the
// parts that are known, in that order, joined by commas. The sheet reader
// and the generation step both start their messages with it, followed by
// ": " and the problem.

#include <optional>
#include <string>

namespace paperloom {

struct Location {
    std::string workbook{};               // the file's name; left out when empty
    std::string sheet{};                  // the sheet's name; left out when empty
    std::string row{};                    // the row number as the sheet shows it, or as the file writes it
    std::string cell{};                   // a cell reference such as "B7", where the cell is known
    std::optional<std::string> column{};  // the column's header label, which may itself be empty
};

// "workbook 'Info.xlsx', sheet 'Sheet1', row 7, column 'Name'", or as much of
// it as location holds.
std::string describeLocation(const Location& location);

} // namespace paperloom
