// Holding the window: a window that closes with the program asks for Enter
// and waits, any other says and waits for nothing.

#include "platform/system/Console.h"

#include <gtest/gtest.h>

#include <sstream>

namespace paperloom::system {
namespace {

class StandInWindow final : public ConsoleWindow {
public:
    explicit StandInWindow(bool closes) : closes_(closes) {}
    bool closesWithProgram() const override { return closes_; }
    void waitForEnter() override { ++waits; }
    int waits = 0;

private:
    bool closes_;
};

TEST(ConsoleWindowTest, AWindowThatClosesWithTheProgramWaitsForEnter) {
    StandInWindow window(true);
    std::ostringstream prompt;
    keepWindowUntilRead(window, prompt);
    EXPECT_EQ(prompt.str(), "Press Enter to close this window.\n");
    EXPECT_EQ(window.waits, 1);
}

TEST(ConsoleWindowTest, AWindowThatStaysWaitsForNothing) {
    StandInWindow window(false);
    std::ostringstream prompt;
    keepWindowUntilRead(window, prompt);
    EXPECT_EQ(prompt.str(), "");
    EXPECT_EQ(window.waits, 0);
}

// The tests run with their input redirected or from a terminal or a
// console that others share, never from a console made for them alone.
TEST(ConsoleWindowTest, TheSystemsWindowStaysForTheTests) {
    EXPECT_FALSE(SystemConsoleWindow().closesWithProgram());
}

} // namespace
} // namespace paperloom::system
