#pragma once

// Stand-ins for the platform facilities for the batch-run and filling tests,
// with the package builder's .docx and .xlsx fixtures and pictures. A Stage
// is one test's own temporary working directory with a scripted dialog, a
// fixed clock and a recording browser launcher around the real file system;
// a MemoryStage puts the same around the in-memory file system, for tests of
// the run's own logic.

#include "platform/Platform.h"
#include "platform/system/BrowserLauncher.h"
#include "platform/system/Clock.h"
#include "platform/system/FileDialog.h"
#include "platform/system/FileSystem.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/PackageBuilder.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/WordPackage.h"
#include "tests/support/WorkbookPackage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace paperloom::test {

// Answers chooseFile from a queue and records every title shown.
class ScriptedFileDialog final : public system::FileDialog {
public:
    std::deque<std::optional<std::filesystem::path>> answers;
    std::vector<std::string> titles;

    std::optional<std::filesystem::path> chooseFile(std::string_view title) override {
        titles.emplace_back(title);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected dialog \"" << title << "\"";
            return std::nullopt;
        }
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class FixedClock final : public system::Clock {
public:
    system::LocalTime time{2021, 3, 5, 14, 7, 9};
    system::LocalTime now() const override { return time; }
};

class RecordingBrowserLauncher final : public system::BrowserLauncher {
public:
    std::vector<std::string> addresses;
    void open(std::string_view address) override { addresses.emplace_back(address); }
};

// The folder name the fixed clock gives for template file name.
inline std::string fixedFolderFor(const std::string& wordFile) {
    return "Result/" + wordFile + " (Created at 05-03-21 (Time 14-07-09))";
}

struct Stage {
    TempDirectory directory;
    ScopedWorkingDirectory workingDirectory{directory.path()};
    system::SystemFileSystem fileSystem;
    ScriptedFileDialog dialog;
    FixedClock clock;
    RecordingBrowserLauncher browser;
    Platform platform{dialog, fileSystem, clock, browser};

    std::filesystem::path path(const std::string& name) const { return directory.path() / name; }

    // Sorted names of the entries of folder (relative to the stage).
    std::vector<std::string> list(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path(folder)))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The working directory is the in-memory file system's root.
struct MemoryStage {
    MemoryFileSystem fileSystem;
    ScriptedFileDialog dialog;
    FixedClock clock;
    RecordingBrowserLauncher browser;
    Platform platform{dialog, fileSystem, clock, browser};

    // Sorted names of the entries of folder.
    std::vector<std::string> list(const std::string& folder) const {
        std::vector<std::string> names = fileSystem.listDirectory(pathFromUtf8(folder));
        std::sort(names.begin(), names.end());
        return names;
    }
};

// --- reading the filled documents ---------------------------------------

// How often needle occurs in haystack.
inline std::size_t countOf(const std::string& haystack, const std::string& needle) {
    std::size_t count = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
    return count;
}

// The XML of the run (<w:r ...>...</w:r>) of the main part that holds text.
inline std::string runXmlHolding(const std::string& xml, const std::string& text) {
    const std::size_t at = xml.find(text);
    if (at == std::string::npos) return {};
    std::size_t begin = xml.rfind("<w:r>", at);
    const std::size_t withAttributes = xml.rfind("<w:r ", at);
    if (begin == std::string::npos || (withAttributes != std::string::npos && withAttributes > begin)) begin = withAttributes;
    const std::size_t end = xml.find("</w:r>", at);
    if (begin == std::string::npos || end == std::string::npos) return {};
    return xml.substr(begin, end + 6 - begin);
}

} // namespace paperloom::test
