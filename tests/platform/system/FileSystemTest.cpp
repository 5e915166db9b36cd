// SystemFileSystem against a real temporary folder: what it does, and that
// each failure names the path and the system's reason.

#include "platform/system/FileSystem.h"

#include "platform/util/Failure.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/MissingEntryReason.h"
#include "tests/support/PackageBuilder.h"
#include "tests/support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace paperloom::system {
namespace {

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;
using test::TempDirectory;

using test::failureOf;

// The unnamed stream is destroyed at the end of the statement, so the one-byte file is closed
// before the caller renames or lists it. An existing file would be cut to that byte. A failed open
// goes unreported here and shows only in the caller's expectations.
void touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

TEST(SystemFileSystemTest, MakesOneDirectoryAndListsNames) {
    TempDirectory folder;
    const SystemFileSystem fileSystem;
    fileSystem.makeDirectory(folder.path() / "Result");
    touch(folder.path() / u8"Angebot für Zoë.docx");
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "Result"));
    // Directory order is not defined, so the match ignores it, but it is exact otherwise: bare
    // names without the folder, no "." or "..", and the non-ASCII letters in the same bytes as
    // this literal.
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
    // Built up in steps: g++ 12 at -O3 takes "'" + string + "..." for an
    // overlapping copy (-Wrestrict) and stops a build with warnings as errors.
    std::string refusal = "'";
    refusal += existing.string();
    refusal += "': an entry of that name already exists";
    EXPECT_THAT(failureOf([&] { fileSystem.makeDirectory(existing); }), HasSubstr(refusal));

    // A plain file takes the name just as a folder does, so the refusal must not depend on what
    // kind of entry is there.
    touch(folder.path() / "plain file");
    EXPECT_THAT(failureOf([&] { fileSystem.makeDirectory(folder.path() / "plain file"); }),
                HasSubstr("already exists"));

    // Two levels are missing here, and makeDirectory makes only the last one. The message is
    // compared whole because it must name both the folder asked for and the parent to check.
    const auto orphan = folder.path() / "Result-missing" / "run";
    EXPECT_EQ(failureOf([&] { fileSystem.makeDirectory(orphan); }),
              "cannot make the folder '" + orphan.string() + "': " + test::missingFolderReason() +
                  "; check that the folder '" + (folder.path() / "Result-missing").string() +
                  "' exists and can be written to");
    // The refusal must leave nothing behind: a version that made parents on the way would fail
    // here.
    EXPECT_FALSE(std::filesystem::exists(orphan.parent_path()));
}

TEST(SystemFileSystemTest, ListingAMissingFolderFails) {
    TempDirectory folder;
    const auto missing = folder.path() / "nowhere";
    EXPECT_THAT(failureOf([&] { SystemFileSystem().listDirectory(missing); }),
                HasSubstr("cannot list the folder '" + missing.string() + "': " + test::missingFolderReason()));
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

    // The first rename used up the source, so the same call now fails on a missing file.
    const std::string message = failureOf([&] { fileSystem.rename(from, to); });
    EXPECT_THAT(message, HasSubstr("cannot rename '" + from.string() + "' to '" + to.string() +
                                   "': " + test::missingFileReason()));
}

// Lists through the standard library, not through listDirectory, so the result does not rest on
// the class under test. The names are sorted because the iterator's order is undefined, which lets
// callers compare with a plain vector.
std::vector<std::string> directoryListing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SystemFileSystemTest, CreatesRenamesAndLinksOntoAFreeNameOnly) {
    TempDirectory directory;
    const SystemFileSystem fileSystem;
    const auto from = directory.path() / "a";
    const auto to = directory.path() / "b";
    ASSERT_TRUE(fileSystem.writeNewFile(from, "first"));
    // A taken name is an ordinary outcome, returned as false and not thrown. The read that follows
    // shows that the first content was neither cut nor overwritten.
    EXPECT_FALSE(fileSystem.writeNewFile(from, "second"));
    EXPECT_EQ(test::readFile(from), "first");

    EXPECT_EQ(fileSystem.renameNoReplace(from, to), NoReplaceOutcome::done);
    // The whole listing is compared, so the old name must be gone and no helper file may remain.
    EXPECT_EQ(directoryListing(directory.path()), std::vector<std::string>{"b"});

    // The rename freed "a", so it is made again with other content. With "third" in "a" and
    // "first" in "b", the reads after the two refused calls would show a change to either file.
    ASSERT_TRUE(fileSystem.writeNewFile(from, "third"));
    EXPECT_EQ(fileSystem.renameNoReplace(from, to), NoReplaceOutcome::taken);
    EXPECT_EQ(fileSystem.linkNoReplace(from, to), NoReplaceOutcome::taken);
    EXPECT_EQ(test::readFile(to), "first");
    EXPECT_EQ(test::readFile(from), "third");

    const auto linked = directory.path() / "c";
    EXPECT_EQ(fileSystem.linkNoReplace(from, linked), NoReplaceOutcome::done);
    EXPECT_EQ(test::readFile(linked), "third");
}

// A file, whole or its first bytes, is read only from a regular file, and
// whole only up to the size asked for; every refusal names the file as described and what was expected.
TEST(SystemFileSystemTest, ReadsRegularFilesWholeAndRefusesTheRest) {
    TempDirectory folder;
    const SystemFileSystem fileSystem;
    const auto file = folder.path() / "logo.png";
    const std::string bytes(70000, '\x89');
    test::writeFile(file, bytes);
    EXPECT_EQ(fileSystem.readFile(file, "the picture 'logo.png'", "a picture file", anySize), bytes);
    // The limit is inclusive: 70000 bytes pass with a limit of 70000.
    EXPECT_EQ(fileSystem.readFile(file, "the picture 'logo.png'", "a picture file", bytes.size()), bytes);
    // 1u << 15 is 32768, below the file's 70000 bytes, and the message states both numbers.
    EXPECT_EQ(failureOf([&] { fileSystem.readFile(file, "'logo.png'", "a picture file", 1u << 15); }),
              "'logo.png' is 70000 bytes, more than the 32768 bytes Paperloom reads; choose a smaller file");
    // Its first bytes and its size, without reading the rest.
    const FileStart start = fileSystem.readFileStart(file, "the picture 'logo.png'", "a picture file", 16);
    EXPECT_EQ(start.bytes, bytes.substr(0, 16));
    // The size is that of the whole file, 70000, although only 16 bytes were returned.
    EXPECT_EQ(start.size, bytes.size());
    const auto shortFile = folder.path() / "dot.gif";
    test::writeFile(shortFile, "GIF8");
    // A file shorter than the count asked for is no failure: 4 bytes come back for 16, without
    // padding.
    EXPECT_EQ(fileSystem.readFileStart(shortFile, "the picture 'dot.gif'", "a picture file", 16).bytes, "GIF8");

    // The name ends like a picture's, so the refusal has to come from the kind of entry, not from
    // its extension.
    std::filesystem::create_directory(folder.path() / "folder.png");
    EXPECT_EQ(failureOf([&] { fileSystem.readFile(folder.path() / "folder.png", "the picture 'folder.png'",
                                                  "a picture file", anySize); }),
              "the picture 'folder.png' is a folder; expected a picture file");
    EXPECT_THAT(failureOf([&] { fileSystem.readFile(folder.path() / "missing.png", "the picture 'missing.png'",
                                                    "a picture file", anySize); }),
                HasSubstr("cannot open the picture 'missing.png' (" + test::missingFileReason()));
#ifndef _WIN32
    // A named pipe would block the read for ever.
    const auto pipe = folder.path() / "pipe.png";
    // Nothing ever writes to this pipe, so a reader that opened it and waited would hang the test
    // instead of failing it. The kind must therefore be found out before any blocking open or
    // read, for the first 16 bytes as much as for the whole file.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(failureOf([&] { fileSystem.readFile(pipe, "the picture 'pipe.png'", "a picture file", anySize); }),
              "the picture 'pipe.png' is a named pipe (FIFO); expected a picture file");
    EXPECT_EQ(failureOf([&] { fileSystem.readFileStart(pipe, "the picture 'pipe.png'", "a picture file", 16); }),
              "the picture 'pipe.png' is a named pipe (FIFO); expected a picture file");
#endif
}

TEST(SystemFileSystemTest, TellsTheSameFileUnderAnotherSpelling) {
    TempDirectory folder;
    const SystemFileSystem fileSystem;
    std::filesystem::create_directory(folder.path() / "Result");
    touch(folder.path() / "Info.xlsx");
    // "Result" has to exist for this spelling to work, since POSIX systems look up the folder
    // before they follow "..".
    EXPECT_TRUE(fileSystem.sameFile(folder.path() / "Result" / ".." / "Info.xlsx", folder.path() / "Info.xlsx"));
    EXPECT_FALSE(fileSystem.sameFile(folder.path() / "Result", folder.path() / "Info.xlsx"));
    // Equal text is not enough: with no file behind the path there is nothing to be the same, and
    // the answer is false, not a failure.
    EXPECT_FALSE(fileSystem.sameFile(folder.path() / "missing.xlsx", folder.path() / "missing.xlsx"));
}

// Windows' MAX_PATH is 260 characters; every path below the deep folder is
// longer, and each operation takes it as it is.
TEST(SystemFileSystemTest, EveryOperationTakesAPathLongerThanMaxPath) {
    TempDirectory folder;
    const SystemFileSystem fileSystem;
    std::filesystem::path deep = folder.path();
    // Each name stays within the usual limit of 255 for a single name, while three of them with
    // separators add 303 characters, past 260 wherever the temporary folder lies. The levels are
    // made one by one because makeDirectory needs an existing parent.
    for (const char letter : {'a', 'b', 'c'}) {
        deep /= std::string(100, letter);
        fileSystem.makeDirectory(deep);
    }
    // Without this length the steps below would pass and prove nothing about long paths.
    ASSERT_GT(deep.native().size(), 260u);
    EXPECT_TRUE(fileSystem.isDirectory(deep));

    ASSERT_TRUE(fileSystem.writeNewFile(deep / "Offer.docx", "bytes"));
    EXPECT_FALSE(fileSystem.writeNewFile(deep / "Offer.docx", "other"));
    EXPECT_TRUE(fileSystem.exists(deep / "Offer.docx"));
    EXPECT_FALSE(fileSystem.isDirectory(deep / "Offer.docx"));
    EXPECT_EQ(fileSystem.readFile(deep / "Offer.docx", "the template", "a document", anySize), "bytes");
    EXPECT_EQ(fileSystem.renameNoReplace(deep / "Offer.docx", deep / "Moved.docx"), NoReplaceOutcome::done);
    EXPECT_EQ(fileSystem.linkNoReplace(deep / "Moved.docx", deep / "Linked.docx"), NoReplaceOutcome::done);
    // The second path leaves the deepest folder and enters it again by its name of 100 letters
    // "c". The two file names differ, so the answer is true because the link gave one file two
    // names.
    EXPECT_TRUE(fileSystem.sameFile(deep / "Moved.docx", deep / ".." / std::string(100, 'c') / "Linked.docx"));
    fileSystem.rename(deep / "Linked.docx", deep / "Renamed.docx");
    // This removes only one of the file's two names; "Moved.docx" stays and is the target replaced
    // below.
    EXPECT_TRUE(fileSystem.removeFile(deep / "Renamed.docx"));
    ASSERT_TRUE(fileSystem.writeNewFile(deep / "Newer.docx", "newer"));
    // Unlike renameNoReplace, this call takes over a name in use: "Moved.docx" held "bytes" and
    // reads "newer" afterwards.
    fileSystem.renameReplacing(deep / "Newer.docx", deep / "Moved.docx");
    EXPECT_EQ(fileSystem.readFile(deep / "Moved.docx", "the template", "a document", anySize), "newer");
    // Every other name was moved, renamed or removed above, so one entry is left.
    EXPECT_THAT(fileSystem.listDirectory(deep), UnorderedElementsAre("Moved.docx"));
    EXPECT_TRUE(fileSystem.removeFile(deep / "Moved.docx"));
    EXPECT_FALSE(fileSystem.exists(deep / "Moved.docx"));
    // Removing a file that is already gone returns false and does not throw.
    EXPECT_FALSE(fileSystem.removeFile(deep / "Moved.docx"));
}

} // namespace
} // namespace paperloom::system
