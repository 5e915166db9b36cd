#pragma once

// The one place where Windows code converts between the program's UTF-8 text
// and the UTF-16 the Windows API takes, turns system error codes into text,
// and tells what kind of refusal an error code is.

#include <filesystem>
#include <string>
#include <string_view>

namespace paperloom::system {

// Through util's converters: text that is not UTF-8 throws Failure; an
// unpaired surrogate from Windows becomes U+FFFD, as Windows' own conversion
// makes it.
std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

// The system's own message for a GetLastError code, in UTF-8.
std::string windowsErrorMessage(unsigned long errorCode);

// True for the refusals of a file that another program holds open without
// sharing it (a sharing or a lock violation): Word and Excel hold the
// documents they have open that way.
bool heldByAnotherProgram(unsigned long errorCode);

// True for the refusals of a name because something of that name is there.
bool nameTaken(unsigned long errorCode);

// A name longer than a Windows name may be is refused with one of several
// errors, depending on the call and the file system (an invalid name, a name
// out of range, or a path not found): whatever the error, a failed call on
// such a name failed for its length.
bool nameTooLong(unsigned long errorCode, const std::filesystem::path& path);

// What the user can do about a refused file, said after naming it: close it
// in the other program where another holds it (heldByAnotherProgram),
// otherwise the caller's own advice (which may be empty).
std::string adviceFor(unsigned long errorCode, std::string_view otherwise);

} // namespace paperloom::system
