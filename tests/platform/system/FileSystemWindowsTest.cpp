// The Windows file system's own refusals: a file another program holds open
// is named with what to do, and text that does not convert between UTF-8
// and a Windows path is named instead of ending in a filesystem error.

#include "platform/system/FileSystem.h"

#include "platform/util/Utf8Path.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/PackageBuilder.h"
#include "tests/support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

namespace paperloom::system {
namespace {

using ::testing::HasSubstr;
using test::failureOf;

constexpr const char* closeIt =
    "another program holds it open; close it in that program (for instance Word or Excel) and run again";

struct HeldFile {
    HeldFile(const std::filesystem::path& path, DWORD share)
        : handle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldFile() { CloseHandle(handle); }
    HANDLE handle;
};

TEST(WindowsFileSystemTest, AFileHeldOpenByAnotherProgramIsNamedWithWhatToDo) {
    test::TempDirectory folder;
    const SystemFileSystem fileSystem;
    const auto workbook = folder.path() / "InformationForPaperloom.xlsx";
    test::writeFile(workbook, "PK workbook bytes");
    // Held as Word holds an open document: shared with no one. (A lock on
    // a range, which Excel takes, gives the same message; Wine does not
    // enforce a lock within one process, so it is not tried here.)
    HeldFile held(workbook, 0);
    ASSERT_NE(held.handle, INVALID_HANDLE_VALUE);
    const std::string message = failureOf(
        [&] { fileSystem.readFile(workbook, "the workbook 'InformationForPaperloom.xlsx'", "a workbook", anySize); });
    EXPECT_THAT(message, HasSubstr("cannot open the workbook 'InformationForPaperloom.xlsx' ("));
    EXPECT_THAT(message, HasSubstr(closeIt));
    EXPECT_THAT(failureOf([&] { fileSystem.renameNoReplace(workbook, folder.path() / "moved.xlsx"); }),
                HasSubstr(closeIt));
}

TEST(WindowsFileSystemTest, TextThatDoesNotConvertIsNamed) {
    EXPECT_EQ(failureOf([] { pathFromUtf8("Angebot f\xFCr Zo\xEB.docx"); }),
              "the name 'Angebot f\xEF\xBF\xBDr Zo\xEF\xBF\xBD.docx' is not valid UTF-8 text (each byte that is not "
              "is shown as \xEF\xBF\xBD), so Windows cannot take it as a file name");
    const std::filesystem::path loneSurrogate(std::wstring(L"Offer\xD800.docx"));
    EXPECT_EQ(failureOf([&] { utf8Path(loneSurrogate); }),
              "the name 'Offer\xEF\xBF\xBD.docx' holds a character that is not valid Unicode (an unpaired UTF-16 "
              "surrogate, shown as \xEF\xBF\xBD); rename that file or folder and run again");
    EXPECT_EQ(shownPath(loneSurrogate), "Offer\xEF\xBF\xBD.docx");
    EXPECT_EQ(utf8Path(pathFromUtf8("Zo\xC3\xAB \xF0\x9F\x98\x80.docx")), "Zo\xC3\xAB \xF0\x9F\x98\x80.docx");
}

} // namespace
} // namespace paperloom::system
