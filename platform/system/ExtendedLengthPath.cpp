// The \\?\ form of a path: the root (a drive or a share) and the names below
// it, made absolute against the working directory and cleaned up the way
// Windows cleans up a path without the prefix.

#include "platform/system/ExtendedLengthPath.h"

#include "platform/util/Failure.h"
#include "platform/util/Utf8Path.h"

#include <algorithm>
#include <vector>

namespace paperloom::system {

namespace {

constexpr std::wstring_view verbatimPrefix = L"\\\\?\\";
constexpr std::wstring_view devicePrefix = L"\\\\.\\";
constexpr std::wstring_view verbatimSharePrefix = L"\\\\?\\UNC\\";

bool startsWithDrive(std::wstring_view path) {
    return path.size() >= 2 && path[1] == L':' &&
           ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

wchar_t upperDrive(wchar_t letter) { return letter >= L'a' && letter <= L'z' ? letter - L'a' + L'A' : letter; }

std::wstring withBackslashes(std::wstring_view path) {
    std::wstring text(path);
    std::replace(text.begin(), text.end(), L'/', L'\\');
    return text;
}

// A path's root, which ".." never climbs above ("C:" or "\\server\share"),
// and its names below the root, separators and all.
struct Rooted {
    std::wstring root;
    std::wstring names;
    bool share = false;
};

// Splits an absolute path (a drive path, a share, or either behind \\?\)
// whose separators are backslashes already.
Rooted splitAbsolute(std::wstring path) {
    if (path.starts_with(verbatimSharePrefix)) {
        path = L"\\\\" + path.substr(verbatimSharePrefix.size());
    } else if (path.starts_with(verbatimPrefix)) {
        path.erase(0, verbatimPrefix.size());
    }
    if (path.starts_with(L"\\\\")) {
        // \\server\share: the root ends after the share's name.
        std::size_t end = path.find(L'\\', 2);
        if (end != std::wstring::npos) end = path.find(L'\\', end + 1);
        if (end == std::wstring::npos) return {path, L"", true};
        return {path.substr(0, end), path.substr(end + 1), true};
    }
    if (startsWithDrive(path)) return {path.substr(0, 2), path.substr(2), false};
    return {L"", path, false};
}

// A working directory's root and names; it must be absolute.
Rooted workingDirectory(const std::wstring& directory, std::wstring_view path) {
    Rooted rooted = splitAbsolute(withBackslashes(directory));
    if (rooted.root.empty()) {
        throw Failure("cannot tell where " + inQuotes(utf8Path(std::filesystem::path(path))) +
                      " is: the working directory " + inQuotes(utf8Path(std::filesystem::path(directory))) +
                      " is not a full path");
    }
    return rooted;
}

// The root and names of path, made absolute against the working directories;
// its separators are backslashes already.
Rooted absolute(const std::wstring& path, const WorkingDirectories& from) {
    if (path.starts_with(L"\\\\")) return splitAbsolute(path);
    if (startsWithDrive(path)) {
        if (path.size() > 2 && path[2] == L'\\') return splitAbsolute(path);
        // C:names, relative to the working directory of drive C.
        const Rooted current = workingDirectory(from.current(), path);
        Rooted base = !current.share && upperDrive(current.root[0]) == upperDrive(path[0])
                          ? current
                          : workingDirectory(from.onDrive(path[0]), path);
        base.names += L'\\';
        base.names += path.substr(2);
        return base;
    }
    Rooted base = workingDirectory(from.current(), path);
    if (path.front() == L'\\') {
        // \names, from the root of the working directory's drive or share.
        base.names = path;
    } else {
        base.names += L'\\';
        base.names += path;
    }
    return base;
}

// The names with empty ones, "." and ".." resolved; the last name loses its
// trailing dots and spaces, as Windows drops them from a path without the prefix.
std::vector<std::wstring> cleanNames(std::wstring_view names) {
    std::vector<std::wstring> kept;
    std::size_t start = 0;
    while (start <= names.size()) {
        std::size_t end = names.find(L'\\', start);
        if (end == std::wstring_view::npos) end = names.size();
        const std::wstring_view name = names.substr(start, end - start);
        if (name == L"..") {
            if (!kept.empty()) kept.pop_back();
        } else if (!name.empty() && name != L".") {
            kept.emplace_back(name);
        }
        start = end + 1;
    }
    const bool endsInSeparator = !names.empty() && names.back() == L'\\';
    if (!kept.empty() && !endsInSeparator) {
        std::wstring& last = kept.back();
        while (!last.empty() && (last.back() == L'.' || last.back() == L' ')) last.pop_back();
        if (last.empty()) kept.pop_back();
    }
    return kept;
}

} // namespace

std::wstring extendedLengthPath(std::wstring_view path, const WorkingDirectories& from) {
    if (path.empty()) return {};
    if (path.starts_with(verbatimPrefix) || path.starts_with(devicePrefix)) return std::wstring(path);
    const std::wstring text = withBackslashes(path);
    if (text.starts_with(verbatimPrefix) || text.starts_with(devicePrefix)) return text;

    const Rooted rooted = absolute(text, from);
    std::wstring result;
    if (rooted.share) {
        result = std::wstring(verbatimSharePrefix) + rooted.root.substr(2);
    } else {
        result = std::wstring(verbatimPrefix) + rooted.root;
    }
    const std::vector<std::wstring> names = cleanNames(rooted.names);
    if (names.empty() && !rooted.share) result += L'\\';
    for (const std::wstring& name : names) {
        result += L'\\';
        result += name;
    }
    return result;
}

} // namespace paperloom::system
