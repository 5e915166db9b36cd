#pragma once

// The text a value is written as in place of a tag.

#include "platform/ooxml/xlsx/CellValue.h"

#include <string>

namespace paperloom {

// Date-times as "%d/%m/%Y", missing as empty text, text unchanged, integers in
// decimal, floats as the shortest round-trip decimal with a fractional part,
// truth values as True/False, times of day as HH:MM:SS.
std::string textForm(const ooxml::CellValue& value);

} // namespace paperloom
