// A whole run onto a real exFAT volume mounted through exfat-fuse, where the
// no-replace rename and hard links are both refused: every document is saved
// under its name (names differing only in case count as taken, as exFAT
// ignores case), an existing file is never replaced and no temporary stays.
// Skipped, saying why, where the volume cannot be mounted (no root, no loop
// device, no FUSE).

#include "app/BatchRun.h"
#include "generation/InformationWorkbook.h"
#include "platform/ooxml/docx/WordDocument.h"
#include "platform/system/AtomicSave.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/GenerationFixtures.h"
#include "tests/support/FailureMessage.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

TEST(ExfatSave, WritesEveryDocumentWithoutReplacingAnyOnARealExfatVolume) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting an exFAT image needs root";
    const test::TempDirectory scratch;
    const Command tools = runCommand(
        "for tool in mkfs.exfat mount.exfat-fuse losetup; do command -v $tool > /dev/null || echo $tool; done",
        scratch.path());
    ASSERT_EQ(tools.output, "") << "missing; scripts/install-dependencies.sh --tests installs them";
    test::Stage stage;
    ExfatMount mount(scratch.path() / "exfat.img", stage.path("Result"), scratch.path());
    ASSERT_EQ(mount.problem(), "");
    if (!mount.refusal().empty()) GTEST_SKIP() << mount.refusal();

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

} // namespace
} // namespace paperloom
