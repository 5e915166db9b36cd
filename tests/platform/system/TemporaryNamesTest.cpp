// The temporaries' names: of the fixed form, never repeated within a
// sequence, and different between sequences, copies included.

#include "platform/system/TemporaryNames.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace paperloom::system {
namespace {

bool hasTheTemporaryForm(const std::string& name) {
    if (name.size() != temporaryNameLength || name.rfind(".~pl", 0) != 0 || name.substr(20) != ".tmp") return false;
    for (char c : name.substr(4, 16))
        if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) return false;
    return true;
}

TEST(TemporaryNames, NamesOfTheFixedFormThatNoOtherSequenceRepeats) {
    const TemporaryNames names;
    std::set<std::string> seen;
    for (int i = 0; i < 10000; ++i) {
        const std::string name = names.next();
        ASSERT_TRUE(hasTheTemporaryForm(name)) << name;
        ASSERT_TRUE(seen.insert(name).second) << "repeated: " << name;
    }
    // Another sequence, and a copy of this one, start from points of their own.
    const TemporaryNames other;
    const TemporaryNames copy(names);
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(seen.insert(other.next()).second);
        EXPECT_TRUE(seen.insert(copy.next()).second);
    }
}

} // namespace
} // namespace paperloom::system
