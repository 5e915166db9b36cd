#pragma once

// The form of a path Windows' file calls take past the 260 characters of
// MAX_PATH, whether or not the system allows long paths: absolute, with
// backslashes, "." and ".." resolved, behind the \\?\ prefix (\\?\UNC\ for a
// share). The prefix makes Windows take the path as it is, without the
// clean-up it otherwise does, so the conversion does that clean-up itself.
// It is plain text work, built and tested on every system; the Windows file
// calls in platform/system all take their paths through the overload below.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace paperloom::system {

// Where relative names start from: the process's working directory (a drive
// path such as C:\Users\jane or a share such as \\server\share\letters), and,
// for a name such as D:notes.docx on another drive, that drive's own working
// directory (Windows keeps one per drive).
struct WorkingDirectories {
    std::function<std::wstring()> current;
    std::function<std::wstring(wchar_t drive)> onDrive;
};

// path in the \\?\ form. A path that already has the \\?\ or \\.\ prefix is
// returned as it is; an empty path stays empty (and fails as such). The
// working directories are asked for only when path is relative.
std::wstring extendedLengthPath(std::wstring_view path, const WorkingDirectories& from);

#ifdef _WIN32
// path in the \\?\ form, from the process's own working directories.
std::wstring extendedLengthPath(const std::filesystem::path& path);
#endif

} // namespace paperloom::system
