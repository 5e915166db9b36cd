// The end-of-run donation prompt, with a recording browser launcher and an
// in-memory stand-in for the file system (and once with the real one).

#include "donation/DonatePage.h"

#include "platform/util/Failure.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace paperloom {
namespace {

// Records addresses instead of starting a browser. Repeats are kept, so a test can check how often
// the page opened as well as which address was used.
class RecordingBrowserLauncher final : public system::BrowserLauncher {
public:
    // Builds an owned string from the view, so the record stays valid after the caller's buffer is
    // gone.
    void open(std::string_view address) override { opened.emplace_back(address); }
    std::vector<std::string> opened;
};

// A working directory holding empty files of these names, renaming as
// Windows does (refusing an existing target) when asked.
test::MemoryFileSystem filesNamed(const std::set<std::string>& names, bool renameRefusesTaken = false) {
    test::MemoryFileSystem fileSystem;
    for (const std::string& name : names) fileSystem.addFile(name, "");
    fileSystem.renameRefusesTaken = renameRefusesTaken;
    return fileSystem;
}

// The names in the working directory; a test failure when the prompt did
// anything but list it and rename.
std::set<std::string> namesIn(const test::MemoryFileSystem& fileSystem) {
    // EXPECT rather than ASSERT: a forbidden call is reported, yet the names are still returned
    // for the caller to compare.
    for (const auto& call : fileSystem.calls)
        EXPECT_TRUE(call.operation == test::MemoryFileSystem::Operation::listDirectory ||
                    call.operation == test::MemoryFileSystem::Operation::rename)
            << "the prompt does nothing else to files (" << call.path << ")";
    const std::vector<std::string> paths = fileSystem.paths();
    // A set makes the comparison independent of the order in which paths are listed.
    return {paths.begin(), paths.end()};
}

class NoDialog final : public system::FileDialog {
public:
    std::optional<std::filesystem::path> chooseFile(std::string_view) override {
        // ADD_FAILURE marks the test failed but does not leave the function, so a value must still
        // be returned.
        ADD_FAILURE() << "dialog shown";
        return std::nullopt;
    }
};

class NoClock final : public system::Clock {
public:
    // Unlike NoDialog, a call here is not reported; it gets a value-initialized time.
    system::LocalTime now() const override { return {}; }
};

TEST(DonationTest, OpensThePageOnlyWhenTheMarkerIsPending) {
    struct Case {
        const char* state;
        std::set<std::string> before;
        bool opens;
        std::set<std::string> after;
    };
    // The marker's name must match exactly: another case, a trailing ".txt" or a leading space
    // leaves the page unopened and the names unchanged.
    const Case cases[] = {
        {"pending", {"Donate Now.url", "InformationForPaperloom.xlsx"}, true,
         {"Support Us.url", "InformationForPaperloom.xlsx"}},
        {"done", {"Support Us.url"}, false, {"Support Us.url"}},
        {"none", {"InformationForPaperloom.xlsx"}, false, {"InformationForPaperloom.xlsx"}},
        {"other case", {"donate now.url", "DONATE NOW.URL"}, false, {"donate now.url", "DONATE NOW.URL"}},
        {"similar name", {"Donate Now.url.txt", " Donate Now.url"}, false, {"Donate Now.url.txt", " Donate Now.url"}},
    };
    for (const Case& testCase : cases) {
        // Built afresh for each case, like the launcher, so calls and openings do not carry over.
        test::MemoryFileSystem fileSystem = filesNamed(testCase.before);
        RecordingBrowserLauncher launcher;
        NoDialog dialog;
        NoClock clock;
        Platform platform{dialog, fileSystem, clock, launcher};
        openDonatePage(platform);
        // Comparing the whole list also catches a second opening or a different address.
        EXPECT_EQ(launcher.opened,
                  testCase.opens ? std::vector<std::string>{donatePageAddress} : std::vector<std::string>{})
            << testCase.state;
        EXPECT_EQ(namesIn(fileSystem), testCase.after) << testCase.state;
    }
}

TEST(DonationTest, ARefusedRenameFailsAfterThePageOpened) {
    // Both names exist, so with this flag the rename onto the second one fails as it would on
    // Windows.
    test::MemoryFileSystem fileSystem = filesNamed({"Donate Now.url", "Support Us.url"}, /*renameRefusesTaken=*/true);
    RecordingBrowserLauncher launcher;
    NoDialog dialog;
    NoClock clock;
    Platform platform{dialog, fileSystem, clock, launcher};
    try {
        openDonatePage(platform);
        // Returns from the test, so the checks after the catch are skipped when nothing was
        // thrown.
        FAIL() << "no Failure thrown";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(),
                     "the donation page was opened, but its marker could not be renamed (cannot rename 'Donate "
                     "Now.url' to 'Support Us.url': File exists; check that the first exists, that the folder can be "
                     "written to and that nothing of the second name is in the way). Rename \"Donate Now.url\" to "
                     "\"Support Us.url\" "
                     "yourself, or delete it; until then the page opens again after every completed run.");
    }
    EXPECT_EQ(launcher.opened.size(), 1u);
    // The pending marker survives, which is why the message says the page will open again.
    EXPECT_EQ(namesIn(fileSystem), (std::set<std::string>{"Donate Now.url", "Support Us.url"}));
}

TEST(DonationTest, RenamesTheRealMarkerOnceInTheWorkingDirectory) {
    test::TempDirectory folder;
    // Declared after folder, so it is destroyed first and the working directory is left before the
    // folder is removed.
    test::ScopedWorkingDirectory inside(folder.path());
    // The temporary stream closes at the end of this statement, so the content is written before
    // the prompt runs. Binary mode keeps "\r\n" from being translated on Windows.
    std::ofstream("Donate Now.url", std::ios::binary) << "[InternetShortcut]\r\nURL=https://example.invalid/\r\n";
    system::SystemFileSystem fileSystem;
    RecordingBrowserLauncher launcher;
    NoDialog dialog;
    NoClock clock;
    Platform platform{dialog, fileSystem, clock, launcher};
    openDonatePage(platform);
    // The first call renamed the marker, so this one finds none pending and the count stays at
    // one.
    openDonatePage(platform);
    EXPECT_EQ(launcher.opened.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists("Donate Now.url"));
    std::ifstream marker("Support Us.url", std::ios::binary);
    // Unchanged bytes show that the marker was moved, not created anew.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(marker), {}),
              "[InternetShortcut]\r\nURL=https://example.invalid/\r\n");
}

TEST(DonationTest, AddressIsAnHttpsDonatePageWithTheQueryKeysInOrder) {
    const std::string address = donatePageAddress;
    const std::string path = "/donate?hosted_button_id=";
    // With position 0, rfind can match only at the start, making this a prefix test.
    ASSERT_EQ(address.rfind("https://", 0), 0u);
    const std::size_t pathAt = address.find(path);
    ASSERT_NE(pathAt, std::string::npos);
    const std::string host = address.substr(8, pathAt - 8);
    const std::string suffix = "&source=url";
    // Leaves at least one character for the button id and keeps the unsigned subtraction below
    // from wrapping. With an 11-character host, pathAt is 19; a 13-character id gives 19 + 25 + 13
    // + 11 = 68 in all, and 68 - 11 - 19 - 25 = 13.
    ASSERT_GT(address.size(), pathAt + path.size() + suffix.size());
    EXPECT_EQ(address.substr(address.size() - suffix.size()), suffix);
    const std::string buttonId =
        address.substr(pathAt + path.size(), address.size() - suffix.size() - pathAt - path.size());
    EXPECT_FALSE(host.empty());
    // A slash here would mean that another path segment precedes "/donate".
    EXPECT_EQ(host.find_first_of("/?#&@ "), std::string::npos) << host;
    // Without '&' or '=', no further query key can sit between the id and the suffix.
    EXPECT_EQ(buttonId.find_first_of("/?#&=% "), std::string::npos) << buttonId;
}

} // namespace
} // namespace paperloom
