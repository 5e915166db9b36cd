// The \\?\ form of paths, against fixed working directories; on Windows also
// against Windows' own full paths and with a path past MAX_PATH.

#include "platform/system/ExtendedLengthPath.h"

#include "tests/support/FailureMessage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace paperloom::system {
namespace {

using ::testing::HasSubstr;

std::string narrow(const std::wstring& text) { return std::filesystem::path(text).string(); }

WorkingDirectories workingIn(std::wstring current) {
    return {[current] { return current; },
            [](wchar_t drive) { return std::wstring(1, drive) + L":\\archive"; }};
}

struct Case {
    const wchar_t* path;
    const wchar_t* expected;
};

void expectAll(const std::vector<Case>& cases, const WorkingDirectories& from) {
    for (const Case& c : cases) {
        EXPECT_EQ(narrow(extendedLengthPath(c.path, from)), narrow(c.expected)) << "path: " << narrow(c.path);
    }
}

TEST(ExtendedLengthPathTest, MakesDrivePathsAbsoluteAndClean) {
    expectAll({
                  // relative, with "." and ".." on the way
                  {L"Offer.docx", L"\\\\?\\C:\\Users\\jane\\letters\\Offer.docx"},
                  {L".\\Result\\.\\run\\..\\Offer.docx", L"\\\\?\\C:\\Users\\jane\\letters\\Result\\Offer.docx"},
                  {L"..\\..\\..\\..\\Offer.docx", L"\\\\?\\C:\\Offer.docx"},
                  // forward slashes and runs of separators
                  {L"Result/2027//Offer.docx", L"\\\\?\\C:\\Users\\jane\\letters\\Result\\2027\\Offer.docx"},
                  {L"D:/forms\\\\Offer.docx", L"\\\\?\\D:\\forms\\Offer.docx"},
                  // absolute; ".." stops at the drive's root
                  {L"C:\\Users\\..\\..\\Windows", L"\\\\?\\C:\\Windows"},
                  {L"C:\\", L"\\\\?\\C:\\"},
                  {L"C:\\Result\\", L"\\\\?\\C:\\Result"},
                  // drive-relative: the current drive's working directory, or the other drive's own
                  {L"c:Offer.docx", L"\\\\?\\C:\\Users\\jane\\letters\\Offer.docx"},
                  {L"D:notes\\..\\Offer.docx", L"\\\\?\\D:\\archive\\Offer.docx"},
                  {L"D:", L"\\\\?\\D:\\archive"},
                  // rooted without a drive: the working directory's drive
                  {L"\\Result\\Offer.docx", L"\\\\?\\C:\\Result\\Offer.docx"},
                  // the last name loses trailing dots and spaces, as Windows drops them
                  {L"Offer.docx. .", L"\\\\?\\C:\\Users\\jane\\letters\\Offer.docx"},
                  {L"..\\letters\\...", L"\\\\?\\C:\\Users\\jane\\letters"},
              },
              workingIn(L"C:\\Users\\jane\\letters"));
}

TEST(ExtendedLengthPathTest, PutsSharesBehindTheUncPrefixAndKeepsTheirRoot) {
    expectAll({
                  {L"\\\\server\\share\\Result\\Offer.docx", L"\\\\?\\UNC\\server\\share\\Result\\Offer.docx"},
                  {L"//server/share/a/../b", L"\\\\?\\UNC\\server\\share\\b"},
                  {L"\\\\server\\share\\..\\..\\Offer.docx", L"\\\\?\\UNC\\server\\share\\Offer.docx"},
                  {L"\\\\server\\share", L"\\\\?\\UNC\\server\\share"},
              },
              workingIn(L"C:\\Users\\jane"));
    // A working directory on a share: relative and rooted names stay on it.
    expectAll({
                  {L"Offer.docx", L"\\\\?\\UNC\\server\\share\\letters\\Offer.docx"},
                  {L"..\\..\\..\\Offer.docx", L"\\\\?\\UNC\\server\\share\\Offer.docx"},
                  {L"\\Result", L"\\\\?\\UNC\\server\\share\\Result"},
                  {L"C:Offer.docx", L"\\\\?\\C:\\archive\\Offer.docx"},
              },
              workingIn(L"\\\\server\\share\\letters"));
}

TEST(ExtendedLengthPathTest, LeavesPrefixedPathsAsTheyAre) {
    expectAll({
                  {L"\\\\?\\C:\\a\\..\\b. ", L"\\\\?\\C:\\a\\..\\b. "},
                  {L"\\\\?\\UNC\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
                  {L"\\\\.\\COM1", L"\\\\.\\COM1"},
                  {L"//?/C:/a", L"\\\\?\\C:\\a"},
                  {L"", L""},
              },
              workingIn(L"C:\\Users\\jane"));
    // A working directory in the prefixed form is understood too.
    expectAll({{L"Offer.docx", L"\\\\?\\C:\\deep\\Offer.docx"}}, workingIn(L"\\\\?\\C:\\deep"));
    expectAll({{L"..\\Offer.docx", L"\\\\?\\UNC\\server\\share\\Offer.docx"}},
              workingIn(L"\\\\?\\UNC\\server\\share\\deep"));
}

TEST(ExtendedLengthPathTest, AsksForTheWorkingDirectoryOnlyForARelativePath) {
    const WorkingDirectories unknown{[]() -> std::wstring { throw std::logic_error("asked"); },
                                     [](wchar_t) -> std::wstring { throw std::logic_error("asked"); }};
    EXPECT_EQ(narrow(extendedLengthPath(L"E:\\Offer.docx", unknown)), narrow(L"\\\\?\\E:\\Offer.docx"));
    EXPECT_THROW(extendedLengthPath(L"Offer.docx", unknown), std::logic_error);

    EXPECT_THAT(test::failureOf([] { extendedLengthPath(L"Offer.docx", workingIn(L"letters")); }),
                HasSubstr("cannot tell where 'Offer.docx' is: the working directory 'letters' is not a full path"));
}

#ifdef _WIN32
// The clean-up Windows does to a path without the prefix, which the
// conversion must do the same way, since the prefix switches it off.
TEST(ExtendedLengthPathTest, AgreesWithWindowsOwnFullPaths) {
    wchar_t current[4096];
    ASSERT_GT(GetCurrentDirectoryW(4096, current), 0u);
    const std::wstring onThisDrive = std::wstring(1, current[0]) + L":Result\\..\\Offer.docx";
    for (const std::wstring path : {L"Offer.docx", L".\\a\\..\\b\\.\\c.docx", L"a/b//c", L"..\\..\\x", L"\\x\\y",
                                    L"C:\\a\\..\\..\\b", L"x. .", L"a\\...", L"a\\", L"C:\\",
                                    L"\\\\server\\share\\a\\..\\b", L"//server/share/../x", onThisDrive.c_str()}) {
        wchar_t full[4096];
        const DWORD length = GetFullPathNameW(path.c_str(), 4096, full, nullptr);
        ASSERT_GT(length, 0u);
        std::wstring expected(full, length);
        if (expected.size() > 3 && expected.back() == L'\\') expected.pop_back();
        expected = expected.starts_with(L"\\\\") ? L"\\\\?\\UNC\\" + expected.substr(2) : L"\\\\?\\" + expected;
        EXPECT_EQ(narrow(extendedLengthPath(std::filesystem::path(path))), narrow(expected))
            << "path: " << narrow(path);
    }
}
#endif

} // namespace
} // namespace paperloom::system
