#pragma once

// The shared string table of a workbook (xl/sharedStrings.xml), read once.

#include <string>
#include <string_view>
#include <vector>

namespace paperloom::ooxml {

// The decoded text of every <si>, in order; throws Failure for malformed XML.
std::vector<std::string> readSharedStrings(std::string_view xml, std::string_view partDescription);

} // namespace paperloom::ooxml
