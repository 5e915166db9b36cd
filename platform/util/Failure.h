#pragma once

// The one error type of the program. Every failure is thrown where it
// happens as a Failure whose message names what failed, the file, row or
// column concerned, and what the user can do; the entry point alone catches
// it, reports it on standard error and exits with failure status.

#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace paperloom {

class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// 'text' in single quotes, for naming a file, part or sheet in a message.
// Built piece by piece: "'" + std::string(...) trips a false -Wrestrict in g++ 12.
inline std::string inQuotes(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    quoted += text;
    quoted += '\'';
    return quoted;
}

// The system's text for an errno value, as in "cannot open ... (No such file or directory)".
inline std::string systemErrorText(int error) { return std::error_code(error, std::generic_category()).message(); }

} // namespace paperloom
