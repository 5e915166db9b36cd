// A run stopped by Ctrl+C, SIGQUIT, SIGTERM or SIGHUP during a save, in a child
// process: the temporary being written is removed, the child ends by that
// signal, and every document at its name is complete. A file system wrapped
// around the real one stops the child at the chosen step of the second
// row's save and tells the parent, which then sends the signal.

#include "app/BatchRun.h"
#include "generation/InformationWorkbook.h"
#include "platform/ooxml/docx/WordDocument.h"
#include "tests/support/DocumentFiles.h"
#include "tests/support/GenerationFixtures.h"
#include "tests/support/InterruptibleRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace paperloom {
namespace {

using test::text;

enum class Step {
    temporaryWritten,  // the temporary is complete and not yet renamed
    handOver,          // exFAT-like: renaming the temporary onto the name found free
};

// The real file system, stopping at step of the second document's save: it
// writes a byte to ready, then waits for a byte on proceed (or for ever).
class StoppingFileSystem final : public system::FileSystem {
public:
    StoppingFileSystem(Step step, int ready, int proceed) : step_(step), ready_(ready), proceed_(proceed) {}

    std::vector<std::string> listDirectory(const std::filesystem::path& directory) const override {
        return real_.listDirectory(directory);
    }
    void makeDirectory(const std::filesystem::path& directory) const override { real_.makeDirectory(directory); }
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) const override { real_.rename(from, to); }
    bool exists(const std::filesystem::path& path) const override { return real_.exists(path); }
    bool isDirectory(const std::filesystem::path& path) const override { return real_.isDirectory(path); }
    std::optional<std::filesystem::path> linkTarget(const std::filesystem::path& path) const override {
        return real_.linkTarget(path);
    }
    std::filesystem::path workingDirectory() const override { return real_.workingDirectory(); }
    bool sameFile(const std::filesystem::path& first, const std::filesystem::path& second) const override {
        return real_.sameFile(first, second);
    }
    std::string readFile(const std::filesystem::path& path, const std::string& description, const std::string& expected,
                         std::uint64_t largest) const override {
        return real_.readFile(path, description, expected, largest);
    }
    system::FileStart readFileStart(const std::filesystem::path& path, const std::string& description,
                                    const std::string& expected, std::size_t count) const override {
        return real_.readFileStart(path, description, expected, count);
    }
    bool writeNewFile(const std::filesystem::path& path, std::string_view bytes) const override {
        const bool made = real_.writeNewFile(path, bytes);
        if (made && !bytes.empty() && ++temporaries_ == 2 && step_ == Step::temporaryWritten) stop();
        return made;
    }
    system::NoReplaceOutcome renameNoReplace(const std::filesystem::path& from,
                                             const std::filesystem::path& to) const override {
        if (step_ == Step::handOver) return system::NoReplaceOutcome::unsupported;
        return real_.renameNoReplace(from, to);
    }
    system::NoReplaceOutcome linkNoReplace(const std::filesystem::path& from,
                                           const std::filesystem::path& to) const override {
        if (step_ == Step::handOver) return system::NoReplaceOutcome::unsupported;
        return real_.linkNoReplace(from, to);
    }
    void renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) const override {
        if (temporaries_ == 2) stop();
        real_.renameReplacing(from, to);
    }
    bool removeFile(const std::filesystem::path& path) const noexcept override { return real_.removeFile(path); }

private:
    void stop() const {
        char byte = 's';
        if (::write(ready_, &byte, 1) != 1) _exit(5);
        if (::read(proceed_, &byte, 1) != 1) _exit(6);
    }

    system::SystemFileSystem real_;
    Step step_;
    int ready_;
    int proceed_;
    mutable int temporaries_ = 0;
};

struct Interruption {
    const char* name;
    int signalNumber;
    Step step;
    std::vector<std::string> documentsLeft;
};

void PrintTo(const Interruption& interruption, std::ostream* out) { *out << interruption.name; }

std::string interruptionName(const testing::TestParamInfo<Interruption>& interruption) {
    return interruption.param.name;
}

class InterruptedSave : public testing::TestWithParam<Interruption> {};

TEST_P(InterruptedSave, RemovesTheTemporaryAndEndsByTheSignal) {
    const Interruption& interruption = GetParam();
    test::Stage stage;
    std::filesystem::create_directory(stage.path("Result"));
    test::writePackage(stage.path("Offer.docx"), test::templateParts(test::paragraph({"Dear Name,"})));
    test::writePackage(stage.path(informationWorkbookName),
                       test::xlsxParts({{text("File"), text("Name")},
                                        {text("Ann"), text("Ann A")},
                                        {text("Bob"), text("Bob B")},
                                        {text("Cy"), text("Cy C")}}));
    stage.dialog.answers.push_back(stage.path("Offer.docx"));

    int ready[2];
    int proceed[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(proceed), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        close(proceed[1]);
        StoppingFileSystem fileSystem(interruption.step, ready[1], proceed[0]);
        Platform platform{stage.dialog, fileSystem, stage.clock, stage.browser};
        test::runInterruptibleChild(platform);
    }
    close(ready[1]);
    close(proceed[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the child never reached the second save";
    ASSERT_EQ(kill(child, interruption.signalNumber), 0);
    // Where interrupts are held back the child goes on and must end by the
    // signal once the step is done; elsewhere the signal ends it where it
    // waits (and proceed stays open, so that it cannot go on instead).
    if (interruption.step == Step::handOver) {
        ASSERT_EQ(write(proceed[1], &byte, 1), 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(proceed[1]);
    close(ready[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child exited with status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), interruption.signalNumber);

    const std::string folder = test::fixedFolderFor("Offer.docx");
    EXPECT_EQ(stage.list(folder), interruption.documentsLeft);
    for (const std::string& name : interruption.documentsLeft)
        EXPECT_EQ(test::openDocument(stage.path(folder) / name).runText(0, 0).substr(0, 5), "Dear ") << name;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptedSave,
    testing::Values(
        Interruption{"CtrlCWhileWriting", SIGINT, Step::temporaryWritten, {"Ann - Offer.docx"}},
        Interruption{"TermWhileWriting", SIGTERM, Step::temporaryWritten, {"Ann - Offer.docx"}},
        Interruption{"HangUpWhileWriting", SIGHUP, Step::temporaryWritten, {"Ann - Offer.docx"}},
        Interruption{"QuitWhileWriting", SIGQUIT, Step::temporaryWritten, {"Ann - Offer.docx"}},
        // Held back until the document is whole at its name, then handled.
        Interruption{"TermDuringTheRenameOntoAFreeName", SIGTERM, Step::handOver,
                     {"Ann - Offer.docx", "Bob - Offer.docx"}}),
    interruptionName);

} // namespace
} // namespace paperloom
