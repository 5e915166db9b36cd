#pragma once

// The message of the paperloom::Failure an action throws; a test failure when
// it throws none.

#include "platform/util/Failure.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace paperloom::test {

inline std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.what();
    }
    ADD_FAILURE() << "expected a Failure, none was thrown";
    return {};
}

} // namespace paperloom::test
