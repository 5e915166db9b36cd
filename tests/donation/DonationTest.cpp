// The end-of-run donation prompt, with a recording browser launcher and an
// in-memory stand-in for the file system (and once with the real one).

#include "donation/DonatePage.h"

#include "platform/util/Failure.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace paperloom {
namespace {

class RecordingBrowserLauncher final : public system::BrowserLauncher {
public:
    void open(std::string_view address) override { opened.emplace_back(address); }
    std::vector<std::string> opened;
};

// A working directory of names; rename refuses an existing target when asked
// to behave like Windows.
class NamesFileSystem final : public system::FileSystem {
public:
    explicit NamesFileSystem(std::set<std::string> initialNames, bool refuseExistingTarget = false)
        : names(std::move(initialNames)), refuseExistingTarget_(refuseExistingTarget) {}

    std::vector<std::string> listDirectory(const std::filesystem::path& directory) const override {
        EXPECT_EQ(directory, ".");
        return {names.begin(), names.end()};
    }
    void makeDirectory(const std::filesystem::path&) const override { ADD_FAILURE() << "makeDirectory called"; }
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) const override {
        if (!names.count(from.string()) || (refuseExistingTarget_ && names.count(to.string()))) {
            throw Failure("cannot rename '" + from.string() + "' to '" + to.string() + "': refused");
        }
        names.erase(from.string());
        names.insert(to.string());
    }
    bool exists(const std::filesystem::path& path) const override { return names.count(path.string()) > 0; }
    bool writeNewFile(const std::filesystem::path&, std::string_view) const override { return unexpected(); }
    system::NoReplaceOutcome renameNoReplace(const std::filesystem::path&, const std::filesystem::path&) const override {
        return unexpected(), system::NoReplaceOutcome::unsupported;
    }
    system::NoReplaceOutcome linkNoReplace(const std::filesystem::path&, const std::filesystem::path&) const override {
        return unexpected(), system::NoReplaceOutcome::unsupported;
    }
    void renameReplacing(const std::filesystem::path&, const std::filesystem::path&) const override { unexpected(); }
    bool removeFile(const std::filesystem::path&) const noexcept override { return unexpected(); }

    mutable std::set<std::string> names;

private:
    static bool unexpected() {
        ADD_FAILURE() << "the prompt saves no file";
        return false;
    }
    bool refuseExistingTarget_;
};

class NoDialog final : public system::FileDialog {
public:
    std::optional<std::filesystem::path> chooseFile(std::string_view) override {
        ADD_FAILURE() << "dialog shown";
        return std::nullopt;
    }
};

class NoClock final : public system::Clock {
public:
    system::LocalTime now() const override { return {}; }
};

TEST(DonationTest, OpensThePageOnlyWhenTheMarkerIsPending) {
    struct Case {
        const char* state;
        std::set<std::string> before;
        bool opens;
        std::set<std::string> after;
    };
    const Case cases[] = {
        {"pending", {"Donate Now.url", "InformationForPaperloom.xlsx"}, true,
         {"Support Us.url", "InformationForPaperloom.xlsx"}},
        {"done", {"Support Us.url"}, false, {"Support Us.url"}},
        {"none", {"InformationForPaperloom.xlsx"}, false, {"InformationForPaperloom.xlsx"}},
        {"other case", {"donate now.url", "DONATE NOW.URL"}, false, {"donate now.url", "DONATE NOW.URL"}},
        {"similar name", {"Donate Now.url.txt", " Donate Now.url"}, false, {"Donate Now.url.txt", " Donate Now.url"}},
    };
    for (const Case& testCase : cases) {
        NamesFileSystem fileSystem(testCase.before);
        RecordingBrowserLauncher launcher;
        NoDialog dialog;
        NoClock clock;
        Platform platform{dialog, fileSystem, clock, launcher};
        openDonatePage(platform);
        EXPECT_EQ(launcher.opened,
                  testCase.opens ? std::vector<std::string>{donatePageAddress} : std::vector<std::string>{})
            << testCase.state;
        EXPECT_EQ(fileSystem.names, testCase.after) << testCase.state;
    }
}

TEST(DonationTest, ARefusedRenameFailsAfterThePageOpened) {
    NamesFileSystem fileSystem({"Donate Now.url", "Support Us.url"}, /*refuseExistingTarget=*/true);
    RecordingBrowserLauncher launcher;
    NoDialog dialog;
    NoClock clock;
    Platform platform{dialog, fileSystem, clock, launcher};
    try {
        openDonatePage(platform);
        FAIL() << "no Failure thrown";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(),
                     "the donation page was opened, but its marker could not be renamed (cannot rename 'Donate "
                     "Now.url' to 'Support Us.url': refused). Rename \"Donate Now.url\" to \"Support Us.url\" "
                     "yourself, or delete it; until then the page opens again after every completed run.");
    }
    EXPECT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(fileSystem.names, (std::set<std::string>{"Donate Now.url", "Support Us.url"}));
}

TEST(DonationTest, RenamesTheRealMarkerOnceInTheWorkingDirectory) {
    test::TempDirectory folder;
    test::ScopedWorkingDirectory inside(folder.path());
    std::ofstream("Donate Now.url", std::ios::binary) << "[InternetShortcut]\r\nURL=https://example.invalid/\r\n";
    system::SystemFileSystem fileSystem;
    RecordingBrowserLauncher launcher;
    NoDialog dialog;
    NoClock clock;
    Platform platform{dialog, fileSystem, clock, launcher};
    openDonatePage(platform);
    openDonatePage(platform);
    EXPECT_EQ(launcher.opened.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists("Donate Now.url"));
    std::ifstream marker("Support Us.url", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(marker), {}),
              "[InternetShortcut]\r\nURL=https://example.invalid/\r\n");
}

TEST(DonationTest, AddressIsAnHttpsDonatePageWithTheQueryKeysInOrder) {
    const std::string address = donatePageAddress;
    const std::string path = "/donate?hosted_button_id=";
    ASSERT_EQ(address.rfind("https://", 0), 0u);
    const std::size_t pathAt = address.find(path);
    ASSERT_NE(pathAt, std::string::npos);
    const std::string host = address.substr(8, pathAt - 8);
    const std::string suffix = "&source=url";
    ASSERT_GT(address.size(), pathAt + path.size() + suffix.size());
    EXPECT_EQ(address.substr(address.size() - suffix.size()), suffix);
    const std::string buttonId =
        address.substr(pathAt + path.size(), address.size() - suffix.size() - pathAt - path.size());
    EXPECT_FALSE(host.empty());
    EXPECT_EQ(host.find_first_of("/?#&@ "), std::string::npos) << host;
    EXPECT_EQ(buttonId.find_first_of("/?#&=% "), std::string::npos) << buttonId;
}

} // namespace
} // namespace paperloom
