#pragma once

// The names Windows keeps for devices. A file named CON, AUX or LPT1, with or
// without an extension, is not a file there: opening it reaches the device.

#include <optional>
#include <string>
#include <string_view>

namespace paperloom {

// The device a file name stands for on Windows, as Windows spells it ("AUX",
// "COM¹"), or nothing. The part of the name before its first dot, with
// trailing spaces removed and in any letter case, is looked at: CON, PRN,
// AUX, NUL, COM1 to COM9 and LPT1 to LPT9, and COM and LPT followed by a
// superscript ¹, ² or ³, which Windows reserves too. "aux.txt", "nul." and
// "con .x" are devices; "CON - Offer.docx" (its part is "CON - Offer") is not.
std::optional<std::string> windowsDeviceName(std::string_view fileName);

} // namespace paperloom
