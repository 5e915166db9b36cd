// Whole runs onto a real exFAT volume mounted through exfat-fuse, where the
// no-replace rename and hard links are both refused: every document is saved
// under its name (names differing only in case count as taken, as exFAT
// ignores case), an existing file is never replaced and no temporary stays;
// runs killed at random moments leave no empty or partial file under a
// document's name. Skipped, saying why, where the volume cannot be mounted
// (no root, no loop device, no FUSE).

#include "app/BatchRun.h"
#include "generation/InformationWorkbook.h"
#include "platform/ooxml/docx/WordDocument.h"
#include "platform/system/AtomicSave.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/GenerationFixtures.h"
#include "tests/support/InterruptibleRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace paperloom {
namespace {

using test::text;

// Runs a shell command; its standard output and error, and whether it succeeded.
struct Command {
    bool succeeded;
    std::string output;
};
Command runCommand(const std::string& command, const std::filesystem::path& scratch) {
    const std::filesystem::path output = scratch / "command-output.txt";
    // The system's tools may live outside a plain user's path.
    const std::string script = "PATH=\"$PATH:/usr/sbin:/sbin\"; " + command;
    const int status = std::system(("{ " + script + "; } > '" + output.string() + "' 2>&1").c_str());
    std::string text = test::readFile(output);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return {status == 0, text};
}

// An exFAT image on a loop device, mounted at a folder for the mount's life.
class ExfatMount {
public:
    ExfatMount(const std::filesystem::path& image, const std::filesystem::path& at, const std::filesystem::path& scratch)
        : at_(at), scratch_(scratch) {
        std::filesystem::create_directory(at);
        const Command made = runCommand("truncate -s 32M '" + image.string() + "' && mkfs.exfat '" + image.string() + "'", scratch);
        if (!made.succeeded) {
            problem_ = "cannot make the exFAT image: " + made.output;
            return;
        }
        const Command loop = runCommand("losetup --find --show '" + image.string() + "'", scratch);
        if (!loop.succeeded) {
            refusal_ = "no loop device for the image: " + loop.output;
            return;
        }
        device_ = loop.output;
        const Command mounted = runCommand("mount.exfat-fuse '" + device_ + "' '" + at.string() + "'", scratch);
        if (!mounted.succeeded) {
            refusal_ = "mounting through exfat-fuse was refused: " + mounted.output;
            return;
        }
        mounted_ = true;
    }
    ExfatMount(const ExfatMount&) = delete;
    ExfatMount& operator=(const ExfatMount&) = delete;
    ~ExfatMount() {
        if (mounted_) runCommand("umount '" + at_.string() + "'", scratch_);
        if (!device_.empty()) runCommand("losetup --detach '" + device_ + "'", scratch_);
    }
    // Set when the system refused the mount: the test is skipped.
    const std::string& refusal() const { return refusal_; }
    // Set when something that should work did not: the test fails.
    const std::string& problem() const { return problem_; }

private:
    std::filesystem::path at_;
    std::filesystem::path scratch_;
    std::string device_;
    bool mounted_ = false;
    std::string refusal_;
    std::string problem_;
};

// A stage whose Result folder is an exFAT volume, or the reason there is none.
class ExfatSave : public testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "mounting an exFAT image needs root";
        const Command tools = runCommand(
            "for tool in mkfs.exfat mount.exfat-fuse losetup; do command -v $tool > /dev/null || echo $tool; done",
            scratch.path());
        ASSERT_EQ(tools.output, "") << "missing; scripts/install-dependencies.sh --tests installs them";
        mount.emplace(scratch.path() / "exfat.img", stage.path("Result"), scratch.path());
        ASSERT_EQ(mount->problem(), "");
        if (!mount->refusal().empty()) GTEST_SKIP() << mount->refusal();
    }

    test::TempDirectory scratch;
    test::Stage stage;
    std::optional<ExfatMount> mount;
};

TEST_F(ExfatSave, WritesEveryDocumentWithoutReplacingAnyOnARealExfatVolume) {

    test::writePackage(stage.path("Offer.docx"), test::templateParts(test::paragraph({"Dear Name,"})));
    test::writePackage(stage.path(informationWorkbookName),
                       test::xlsxParts({{text("File"), text("Name")},
                                        {text("Jane"), text("Jane A")},
                                        {text("Jane"), text("Jane B")},
                                        {text("JANE"), text("Jane C")},
                                        {text("Bob"), text("Bob D")}}));
    stage.dialog.answers.push_back(stage.path("Offer.docx"));
    paperloom::main(stage.platform);

    const std::string folder = test::fixedFolderFor("Offer.docx");
    const std::pair<std::string, std::string> expected[] = {
        {"Bob - Offer.docx", "Dear Bob D,"},
        {"JANE - Offer (3).docx", "Dear Jane C,"},
        {"Jane - Offer (2).docx", "Dear Jane B,"},
        {"Jane - Offer.docx", "Dear Jane A,"},
    };
    std::vector<std::string> names;
    for (const auto& [name, greeting] : expected) {
        names.push_back(name);
        EXPECT_EQ(test::openDocument(stage.path(folder) / name).runText(0, 0), greeting) << name;
    }
    EXPECT_EQ(stage.list(folder), names);

    // Saving onto a taken name, in any case, leaves that file as it was.
    const system::SystemFileSystem fileSystem;
    const std::filesystem::path taken = stage.path(folder) / "BOB - OFFER.DOCX";
    EXPECT_NE(test::failureOf([&] { system::saveNewFile(fileSystem, taken, "new"); }).find("already exists"),
              std::string::npos);
    EXPECT_EQ(test::openDocument(stage.path(folder) / "Bob - Offer.docx").runText(0, 0), "Dear Bob D,");
    EXPECT_EQ(stage.list(folder), names);
}

// exFAT refuses : " < > | * ? in names, answering "no such file": the
// message names the cell or the template, the character and the rule.
TEST_F(ExfatSave, NamesTheDriveRefusesAreReportedWithTheCellOrTheTemplate) {
    const std::string rule = "the drive holding Result does not allow ':' in names, as Windows does not.";
    test::writePackage(stage.path("Offer.docx"), test::templateParts(test::paragraph({"Dear Name,"})));
    test::writePackage(stage.path("Offer: 2024.docx"), test::templateParts(test::paragraph({"Dear Name,"})));
    test::writePackage(stage.path(informationWorkbookName),
                       test::xlsxParts({{text("File"), text("Name")}, {text("Q&amp;A: 2024?"), text("Jane")}}));

    stage.dialog.answers.push_back(stage.path("Offer.docx"));
    std::string message = test::failureOf([&] { paperloom::main(stage.platform); });
    EXPECT_NE(message.find("row 2, column 'File': the document name 'Q&A: 2024? - Offer.docx' holds ':', and " + rule),
              std::string::npos)
        << message;
    EXPECT_EQ(stage.list(test::fixedFolderFor("Offer.docx")), std::vector<std::string>{});

    stage.dialog.answers.push_back(stage.path("Offer: 2024.docx"));
    message = test::failureOf([&] { paperloom::main(stage.platform); });
    EXPECT_NE(message.find("the template's name 'Offer: 2024.docx' holds ':', and " + rule), std::string::npos)
        << message;
    EXPECT_EQ(stage.list("Result"), std::vector<std::string>{"Offer.docx (Created at 05-03-21 (Time 14-07-09))"});
}

// One run in a child process, killed by signalNumber after delay (or left to
// finish when delay is nothing); how it ended.
int runKilled(test::Stage& stage, int signalNumber, std::optional<std::chrono::microseconds> delay) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) test::runInterruptibleChild(stage.platform);
    if (delay) {
        std::this_thread::sleep_for(*delay);
        kill(child, signalNumber);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST_F(ExfatSave, RunsKilledAtRandomMomentsLeaveOnlyWholeDocumentsUnderTheirNames) {
    constexpr int rows = 120;
    std::vector<std::vector<test::Cell>> table{{text("File"), text("Name")}};
    for (int row = 1; row <= rows; ++row)
        table.push_back({text("Client " + std::to_string(row)), text("Name " + std::to_string(row))});
    test::writePackage(stage.path("Offer.docx"), test::templateParts(test::paragraph({"Dear Name,"})));
    test::writePackage(stage.path(informationWorkbookName), test::xlsxParts(table));
    stage.dialog.answers.push_back(stage.path("Offer.docx"));

    // Each run has a folder of its own: the clock moves a minute a run.
    int run = 0;
    const auto nextFolder = [&] {
        stage.clock.time.hour = 10 + run / 60;
        stage.clock.time.minute = run % 60;
        ++run;
        char moment[64];
        std::snprintf(moment, sizeof moment, "05-03-21 (Time %02d-%02d-09))", stage.clock.time.hour,
                      stage.clock.time.minute);
        return std::string("Result/Offer.docx (Created at ") + moment;
    };

    // One whole run tells how long a run takes.
    const std::string firstFolder = nextFolder();
    const auto started = std::chrono::steady_clock::now();
    const int finished = runKilled(stage, 0, std::nullopt);
    const auto duration =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    ASSERT_TRUE(WIFEXITED(finished) && WEXITSTATUS(finished) == 0) << "status " << finished;
    ASSERT_EQ(stage.list(firstFolder).size(), static_cast<std::size_t>(rows));

    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> moment(0, duration.count());
    for (int kill = 0; kill < 30; ++kill) {
        const int signalNumber = kill % 2 == 0 ? SIGKILL : SIGQUIT;
        const std::string folder = nextFolder();
        const int status = runKilled(stage, signalNumber, std::chrono::microseconds(moment(random)));
        SCOPED_TRACE(std::string(signalNumber == SIGKILL ? "SIGKILL" : "SIGQUIT") + ", status " +
                     std::to_string(status));
        if (!std::filesystem::exists(stage.path(folder))) continue; // killed before the folder was made
        for (const std::string& name : stage.list(folder)) {
            if (name.starts_with(".")) {
                // Only SIGKILL, which no program can handle, may leave a temporary.
                EXPECT_EQ(signalNumber, SIGKILL) << "the temporary " << name << " was left";
                continue;
            }
            const std::filesystem::path document = stage.path(folder) / name;
            const std::string client = name.substr(0, name.find(" - "));
            try {
                EXPECT_EQ(test::openDocument(document).runText(0, 0), "Dear Name " + client.substr(7) + ",") << name;
            } catch (const Failure& failure) {
                ADD_FAILURE() << name << " (" << std::filesystem::file_size(document)
                              << " bytes) is not a whole document: " << failure.what();
            }
        }
    }
}

} // namespace
} // namespace paperloom
