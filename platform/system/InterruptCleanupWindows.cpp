// Interrupt clean-up on Windows: a console control handler, which Windows
// runs on a thread of its own, deletes the registered temporary and returns
// FALSE, so that the default handler ends the process as the event would.
// The slot is guarded by a small lock that the handler takes and never gives
// back: once it has run, the program is ending.

#include "platform/system/InterruptCleanup.h"
#include "platform/system/ConsoleEventsWindows.h"

#include "platform/util/Failure.h"
#include "platform/system/ExtendedLengthPath.h"
#include "platform/util/Utf8Path.h"

#include <windows.h>

#include <atomic>
#include <cstring>

namespace paperloom::system {

namespace {

constexpr std::size_t entryLength = 32768; // the longest path Windows takes, in UTF-16 units

struct Entry {
    bool used = false;
    wchar_t path[entryLength] = {};
};
// The slot, and the thread that holds it (0 for none) with how often.
Entry slot;
std::atomic<DWORD> slotOwner{0};
int slotDepth = 0; // changed by the owning thread only

void lockSlot() {
    const DWORD self = GetCurrentThreadId();
    if (slotOwner.load() == self) {
        ++slotDepth;
        return;
    }
    DWORD expected = 0;
    while (!slotOwner.compare_exchange_weak(expected, self)) {
        expected = 0;
        Sleep(0);
    }
    slotDepth = 1;
}

void unlockSlot() {
    if (--slotDepth == 0) slotOwner.store(0);
}

BOOL WINAPI removeRegisteredFiles(DWORD event) {
    if (endsTheProgram(event)) {
        lockSlot();
        if (slot.used) DeleteFileW(slot.path);
    }
    return FALSE;
}

} // namespace

void installInterruptCleanup() { SetConsoleCtrlHandler(removeRegisteredFiles, TRUE); }

InterruptsHeld::InterruptsHeld() : saved_{} { lockSlot(); }

InterruptsHeld::~InterruptsHeld() { unlockSlot(); }

RemovedOnInterrupt::RemovedOnInterrupt(const std::filesystem::path& path) : registered_(false) {
    // Kept in the \\?\ form, which the handler can pass to DeleteFileW as it is.
    const std::wstring native = extendedLengthPath(path);
    if (native.size() >= entryLength)
        throw Failure("cannot save " + inQuotes(utf8Path(path)) + ": the path is longer than Windows allows");
    InterruptsHeld held;
    if (slot.used) throw Failure("cannot save " + inQuotes(utf8Path(path)) + ": another save is already under way");
    std::memcpy(slot.path, native.c_str(), (native.size() + 1) * sizeof(wchar_t));
    slot.used = true;
    registered_ = true;
}

void RemovedOnInterrupt::forget() {
    if (!registered_) return;
    InterruptsHeld held;
    slot.used = false;
    registered_ = false;
}

} // namespace paperloom::system
