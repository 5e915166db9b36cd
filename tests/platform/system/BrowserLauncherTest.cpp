// SystemBrowserLauncher on POSIX desktops, through a recording xdg-open.

#include "platform/system/BrowserLauncher.h"

#include "tests/support/StandInPrograms.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace paperloom::system {
namespace {

#ifndef _WIN32

using test::ScopedEnvironmentVariable;
using test::StandInPrograms;

// Waits (at most 10 s) for a file the detached stand-in writes.
bool appears(const std::filesystem::path& path) {
    // Looks before it sleeps, so a file that is already there costs no wait.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (std::filesystem::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(SystemBrowserLauncherTest, StartsXdgOpenDetachedWithTheAddressAsOneArgument) {
    StandInPrograms programs;
    programs.install("xdg-open");
    // The stand-in holds until released, so it is still running when open returns.
    ScopedEnvironmentVariable hold("PAPERLOOM_STANDIN_HOLD", "1");
    ScopedEnvironmentVariable chatter("PAPERLOOM_STANDIN_STDERR", "chatter that must not reach the console");
    // The space and the & would split or cut the address if it went through a shell. The recorded
    // arguments must be a list of exactly this one string.
    const std::string address = "https://donate.example.invalid/donate?hosted_button_id=X Y&source=url";

    SystemBrowserLauncher().open(address);
    const auto record = programs.recordFolder();
    EXPECT_FALSE(std::filesystem::exists(record / "xdg-open.finished"));
    // The detached program may start after open returns, so its record is waited for before it is
    // read.
    ASSERT_TRUE(appears(record / "xdg-open.args"));
    EXPECT_EQ(programs.recordedArguments("xdg-open"), std::vector<std::string>{address});

    std::ofstream(record / "release").put('\n');
    EXPECT_TRUE(appears(record / "xdg-open.finished"));
}

TEST(SystemBrowserLauncherTest, AMissingOrFailingLauncherIsIgnored) {
    StandInPrograms programs;
    // Nothing is installed yet, so this is the missing launcher; the call below meets one that
    // ends with status 4.
    EXPECT_NO_THROW(SystemBrowserLauncher().open("https://example.invalid/"));
    programs.install("xdg-open");
    ScopedEnvironmentVariable failure("PAPERLOOM_STANDIN_EXIT", "4");
    EXPECT_NO_THROW(SystemBrowserLauncher().open("https://example.invalid/"));
    // Shows that the second call really started the program and did not just repeat the missing
    // case.
    EXPECT_TRUE(appears(programs.recordFolder() / "xdg-open.args"));
}

#endif

} // namespace
} // namespace paperloom::system
