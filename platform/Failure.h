#pragma once

// The one error type of the program. Every failure is thrown where it
// happens as a Failure whose message names what failed, the file, row or
// column concerned, and what the user can do; the entry point alone catches
// it, reports it on standard error and exits with failure status.

#include <stdexcept>
#include <string>

namespace paperloom {

class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace paperloom
