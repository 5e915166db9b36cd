#pragma once

// Running outside programs from a test: whether one is installed, and a
// text quoted for the shell that std::system starts.

#include <cstdlib>
#include <string>

namespace paperloom::test {

inline bool onPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace paperloom::test
