#include "platform/system/AtomicSave.h"

#include "platform/util/Failure.h"
#include "platform/system/InterruptCleanup.h"
#include "platform/util/Utf8Path.h"

#include <string>

namespace paperloom::system {

namespace {

[[noreturn]] void throwTaken(const std::filesystem::path& path) {
    throw Failure("cannot save " + inQuotes(utf8Path(path)) +
                  ": a file of that name already exists; it was left as it is, move it away and try again");
}

// Removes the file on every path that does not hand it over.
class RemovedUnlessKept {
public:
    RemovedUnlessKept(const FileSystem& fileSystem, std::filesystem::path path)
        : fileSystem_(fileSystem), path_(std::move(path)) {}
    RemovedUnlessKept(const RemovedUnlessKept&) = delete;
    RemovedUnlessKept& operator=(const RemovedUnlessKept&) = delete;
    ~RemovedUnlessKept() {
        if (armed_) fileSystem_.removeFile(path_);
    }
    void keep() { armed_ = false; }

private:
    const FileSystem& fileSystem_;
    std::filesystem::path path_;
    bool armed_ = true;
};

// The fallback for file systems that can neither rename without replacing
// nor link (exFAT and FAT): confirm that path is free, then rename the finished
// temporary onto it. path never shows anything but the whole file, whatever
// ends the program. The cost is a short race: another program that creates
// path between the look and the rename loses its file to the rename. Saves go
// only into a folder the run made for itself (its result folder, named after
// the moment), where no one else writes. Both steps happen with interrupts
// held back, so an interrupt between them is handled once the file is at path.
void saveOntoFreeName(const FileSystem& fileSystem, const std::filesystem::path& temporary,
                      const std::filesystem::path& path) {
    InterruptsHeld held;
    if (fileSystem.exists(path)) throwTaken(path);
    fileSystem.renameReplacing(temporary, path);
}

} // namespace

void saveNewFile(const FileSystem& fileSystem, const std::filesystem::path& path, std::string_view bytes) {
    const std::filesystem::path folder = path.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path temporary = folder / fileSystem.temporaryNames().next();
        // Registered before it exists, so that an interrupt while it is being
        // written removes it; its random name is no other file's.
        RemovedOnInterrupt temporaryOnInterrupt(temporary);
        bool written = false;
        try {
            written = fileSystem.writeNewFile(temporary, bytes);
        } catch (const Failure& failure) {
            // Named after the document; and a name too long here is the
            // folder's path, as the temporary's own name is short.
            throw Failure("cannot save " + inQuotes(utf8Path(path)) + ": " + failure.what());
        }
        if (!written) continue;
        RemovedUnlessKept cleanup(fileSystem, temporary);

        switch (fileSystem.renameNoReplace(temporary, path)) {
        case NoReplaceOutcome::done:
            cleanup.keep();
            return;
        case NoReplaceOutcome::taken:
            throwTaken(path);
        case NoReplaceOutcome::unsupported:
            break;
        }
        switch (fileSystem.linkNoReplace(temporary, path)) {
        case NoReplaceOutcome::done:
            return; // the temporary's name goes with cleanup
        case NoReplaceOutcome::taken:
            throwTaken(path);
        case NoReplaceOutcome::unsupported:
            break;
        }
        saveOntoFreeName(fileSystem, temporary, path);
        cleanup.keep();
        return;
    }
    throw Failure("cannot save " + inQuotes(utf8Path(path)) + ": no free name for a temporary file in its folder");
}

} // namespace paperloom::system
