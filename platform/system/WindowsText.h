#pragma once

// The one place where Windows code converts between the program's UTF-8 text
// and the UTF-16 the Windows API takes, and turns system error codes into text.

#include <string>
#include <string_view>

namespace paperloom::system {

std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

// The system's own message for a GetLastError code, in UTF-8.
std::string windowsErrorMessage(unsigned long errorCode);

} // namespace paperloom::system
