// SystemFileSystem against a real temporary folder: what it does, and that
// each failure names the path and the system's reason.

#include "platform/system/FileSystem.h"

#include "platform/util/Failure.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/MissingEntryReason.h"
#include "tests/support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace paperloom::system {
namespace {

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;
using test::TempDirectory;

using test::failureOf;

void touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

TEST(SystemFileSystemTest, MakesOneDirectoryAndListsNames) {
    TempDirectory folder;
    const SystemFileSystem fileSystem;
    fileSystem.makeDirectory(folder.path() / "Result");
    touch(folder.path() / u8"Angebot für Zoë.docx");
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "Result"));
    EXPECT_THAT(fileSystem.listDirectory(folder.path()),
                UnorderedElementsAre("Result", "Angebot für Zoë.docx"));
    EXPECT_TRUE(fileSystem.exists(folder.path() / "Result"));
    EXPECT_FALSE(fileSystem.exists(folder.path() / "missing"));
}

TEST(SystemFileSystemTest, MakeDirectoryRefusesAnExistingEntryAndAMissingParent) {
    TempDirectory folder;
    const SystemFileSystem fileSystem;
    const auto existing = folder.path() / "Result";
    std::filesystem::create_directory(existing);
    EXPECT_THAT(failureOf([&] { fileSystem.makeDirectory(existing); }),
                HasSubstr("'" + existing.string() + "': an entry of that name already exists"));

    touch(folder.path() / "plain file");
    EXPECT_THAT(failureOf([&] { fileSystem.makeDirectory(folder.path() / "plain file"); }),
                HasSubstr("already exists"));

    const auto orphan = folder.path() / "Result-missing" / "run";
    EXPECT_EQ(failureOf([&] { fileSystem.makeDirectory(orphan); }),
              "cannot make the folder '" + orphan.string() +
                  "': No such file or directory; check that the folder '" + (folder.path() / "Result-missing").string() +
                  "' exists and can be written to");
    EXPECT_FALSE(std::filesystem::exists(orphan.parent_path()));
}

TEST(SystemFileSystemTest, ListingAMissingFolderFails) {
    TempDirectory folder;
    const auto missing = folder.path() / "nowhere";
    EXPECT_THAT(failureOf([&] { SystemFileSystem().listDirectory(missing); }),
                HasSubstr("cannot list the folder '" + missing.string() + "': No such file or directory"));
}

TEST(SystemFileSystemTest, RenamesAndNamesBothFilesWhenItCannot) {
    TempDirectory folder;
    const SystemFileSystem fileSystem;
    const auto from = folder.path() / "Donate Now.url";
    const auto to = folder.path() / "Support Us.url";
    touch(from);
    fileSystem.rename(from, to);
    EXPECT_FALSE(std::filesystem::exists(from));
    EXPECT_TRUE(std::filesystem::exists(to));

    const std::string message = failureOf([&] { fileSystem.rename(from, to); });
    EXPECT_THAT(message, HasSubstr("cannot rename '" + from.string() + "' to '" + to.string() +
                                   "': " + test::missingFileReason()));
}

} // namespace
} // namespace paperloom::system
