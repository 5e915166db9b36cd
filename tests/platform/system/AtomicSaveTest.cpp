// Saving through the file-system stand-in on every kind of file system: with
// the no-replace rename, with hard links only, and with neither (exFAT, FAT),
// where the temporary is renamed onto the name once it is found free. Every
// way ends with the whole file at its name or nothing, never replaces a file
// that was there, and leaves no temporary. Then once on the real disk.

#include "platform/system/AtomicSave.h"

#include "tests/support/FailureMessage.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/MissingEntryReason.h"
#include "tests/support/PackageBuilder.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace paperloom::system {
namespace {

using test::failureOf;
using test::MemoryFileSystem;

struct Kind {
    const char* what;
    bool noReplaceRename;
    bool hardLinks;
};
const Kind kinds[] = {
    {"no-replace rename", true, true},
    {"hard links only", false, true},
    {"neither (exFAT, FAT)", false, false},
};

MemoryFileSystem fileSystemOf(const Kind& kind) {
    MemoryFileSystem fileSystem;
    fileSystem.hasNoReplaceRename = kind.noReplaceRename;
    fileSystem.hasHardLinks = kind.hardLinks;
    fileSystem.addDirectory("Result/run");
    fileSystem.addDirectory("out");
    return fileSystem;
}

TEST(AtomicSave, SavesTheWholeFileUnderItsNameAndNothingElse) {
    const std::string document = "Result/run/" + std::string(240, 'n') + ".docx";
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        MemoryFileSystem fileSystem = fileSystemOf(kind);
        saveNewFile(fileSystem, document, "the whole document");
        EXPECT_EQ(fileSystem.paths(), std::vector<std::string>{document});
        EXPECT_EQ(fileSystem.files[document], "the whole document");
        // The bytes were written under a short temporary name of fixed
        // length, and only there: the document's name never showed a file
        // that was not whole, not even an empty one.
        ASSERT_FALSE(fileSystem.created.empty());
        const std::string temporary = std::filesystem::path(fileSystem.created.front().path).filename().string();
        EXPECT_EQ(temporary.size(), temporaryNameLength) << temporary;
        EXPECT_EQ(temporary.front(), '.') << temporary;
        EXPECT_EQ(fileSystem.created.size(), 1u);
        for (const auto& made : fileSystem.created) EXPECT_NE(made.path, document) << "made in place";
    }
}

TEST(AtomicSave, NeverReplacesAFileAndLeavesNothingBehindOnFailure) {
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        MemoryFileSystem fileSystem = fileSystemOf(kind);
        fileSystem.files["out/Jane.docx"] = "someone's work";
        EXPECT_NE(failureOf([&] { saveNewFile(fileSystem, "out/Jane.docx", "new"); })
                      .find("'out/Jane.docx': a file of that name already exists"),
                  std::string::npos);
        EXPECT_EQ(fileSystem.paths(), std::vector<std::string>{"out/Jane.docx"});
        EXPECT_EQ(fileSystem.files["out/Jane.docx"], "someone's work");
    }

    // The rename onto the free name fails: the temporary goes, and nothing is at the name.
    MemoryFileSystem fileSystem = fileSystemOf(kinds[2]);
    fileSystem.failAt(MemoryFileSystem::Operation::renameReplacing, "", "cannot rename: the device is gone");
    EXPECT_EQ(failureOf([&] { saveNewFile(fileSystem, "out/Bob.docx", "new"); }), "cannot rename: the device is gone");
    EXPECT_TRUE(fileSystem.paths().empty());
}

std::vector<std::string> directoryListing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicSave, SavesOnTheRealDiskNeverOverAnExistingFile) {
    test::TempDirectory directory;
    const SystemFileSystem fileSystem;
    const auto target = directory.path() / "Offer - Smith.docx";
    saveNewFile(fileSystem, target, "the whole document");
    EXPECT_EQ(test::readFile(target), "the whole document");
    EXPECT_EQ(directoryListing(directory.path()), std::vector<std::string>{"Offer - Smith.docx"});

    // A taken name: the existing file stays as it was and no temporary is left.
    const auto taken = directory.path() / "Taken.docx";
    test::writeFile(taken, "someone's work");
    std::string message = failureOf([&] { saveNewFile(fileSystem, taken, "new"); });
    EXPECT_NE(message.find("Taken.docx': a file of that name already exists"), std::string::npos) << message;
    EXPECT_EQ(test::readFile(taken), "someone's work");
    EXPECT_EQ(directoryListing(directory.path()), (std::vector<std::string>{"Offer - Smith.docx", "Taken.docx"}));

    // A folder that is not there: the message names the path and the system's reason.
    message = failureOf([&] { saveNewFile(fileSystem, directory.path() / "missing" / "Offer.docx", "new"); });
    EXPECT_NE(message.find(test::missingFolderReason()), std::string::npos) << message;
    EXPECT_EQ(directoryListing(directory.path()), (std::vector<std::string>{"Offer - Smith.docx", "Taken.docx"}));
}

} // namespace
} // namespace paperloom::system
