// UTF-8 <-> UTF-16 conversion, system error text and the kinds of refusal for the Windows layer.

#include "platform/system/WindowsText.h"

#include "platform/system/FileSystem.h"
#include "platform/util/Failure.h"
#include "platform/util/Utf16Text.h"

#include <windows.h>

#include <optional>

namespace paperloom::system {

std::wstring wideFromUtf8(std::string_view text) {
    std::optional<std::wstring> wide = utf16FromUtf8<wchar_t>(text);
    if (!wide) throw Failure("text is not valid UTF-8: " + inQuotes(text));
    // The value sits inside the optional, so without the move it would be copied.
    return std::move(*wide);
}

std::string utf8FromWide(std::wstring_view text) { return utf8ShownFromUtf16(text); }

// Asks Windows for the text, copies it out of the buffer Windows allocated, and trims it so that
// it fits in the middle of a caller's sentence.
std::string windowsErrorMessage(unsigned long errorCode) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the call stores a pointer through this argument, hence the cast. No
    // insert values are passed, so placeholders such as %1 are left as they stand.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, errorCode, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message = length > 0 && buffer ? std::wstring(buffer, length) : std::wstring();
    if (buffer) LocalFree(buffer);
    // System messages tend to end in a full stop and a line break: "Access is denied.\r\n" becomes
    // "Access is denied".
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.')) {
        message.pop_back();
    }
    // A code without a message is still named by its number, as in "system error 12345".
    if (message.empty()) return "system error " + std::to_string(errorCode);
    return utf8FromWide(message);
}

std::string adviceFor(unsigned long errorCode, std::string_view otherwise) {
    if (heldByAnotherProgram(errorCode))
        return "another program holds it open; close it in that program (for instance Word or Excel) and run again";
    return std::string(otherwise);
}

bool heldByAnotherProgram(unsigned long errorCode) {
    return errorCode == ERROR_SHARING_VIOLATION || errorCode == ERROR_LOCK_VIOLATION;
}

bool nameTaken(unsigned long errorCode) { return errorCode == ERROR_ALREADY_EXISTS || errorCode == ERROR_FILE_EXISTS; }

bool nameTooLong(unsigned long errorCode, const std::filesystem::path& path) {
    // The length test looks at the last component alone, so a long folder name higher up does not
    // count.
    return errorCode == ERROR_FILENAME_EXCED_RANGE || nameLength(path.filename()) > nameLengthLimit;
}

} // namespace paperloom::system
