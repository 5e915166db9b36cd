// Interrupt clean-up on POSIX systems: a signal handler that unlinks the
// registered temporary, then ends the program by the same signal with its
// default action. The slot is changed only while these signals are
// blocked, so the handler never sees an entry half written.

#include "platform/system/InterruptCleanup.h"

#include "platform/util/Failure.h"
#include "platform/util/Utf8Path.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <signal.h>
#include <unistd.h>

namespace paperloom::system {

namespace {

constexpr int interruptSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

struct Entry {
    volatile sig_atomic_t used = 0;
    char path[PATH_MAX] = {};
};
// The slot: read by the handler, written only with the signals blocked.
Entry slot;

void removeRegisteredFilesAndEnd(int signalNumber) {
    if (slot.used) ::unlink(slot.path);
    // SA_RESETHAND has restored the default action; the signal stays blocked
    // until the handler returns, then ends the program as it would have.
    ::raise(signalNumber);
}

sigset_t interruptSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signalNumber : interruptSignals) sigaddset(&set, signalNumber);
    return set;
}

static_assert(sizeof(sigset_t) <= sizeof(std::uint64_t[16]), "InterruptsHeld keeps the mask to restore");

} // namespace

void installInterruptCleanup() {
    struct sigaction action {};
    action.sa_handler = removeRegisteredFilesAndEnd;
    action.sa_mask = interruptSet();
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    for (const int signalNumber : interruptSignals) {
        struct sigaction previous {};
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

// Each hold restores the mask it found, so holds nest.
InterruptsHeld::InterruptsHeld() : saved_{} {
    const sigset_t set = interruptSet();
    sigset_t previous;
    ::sigprocmask(SIG_BLOCK, &set, &previous);
    std::memcpy(saved_, &previous, sizeof previous);
}

InterruptsHeld::~InterruptsHeld() {
    sigset_t previous;
    std::memcpy(&previous, saved_, sizeof previous);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

RemovedOnInterrupt::RemovedOnInterrupt(const std::filesystem::path& path) : registered_(false) {
    const std::string& native = path.native();
    if (native.size() >= PATH_MAX)
        throw Failure("cannot save " + inQuotes(utf8Path(path)) + ": the path is longer than " +
                      std::to_string(PATH_MAX - 1) + " bytes; use a folder with a shorter path");
    InterruptsHeld held;
    if (slot.used) throw Failure("cannot save " + inQuotes(utf8Path(path)) + ": another save is already under way");
    std::memcpy(slot.path, native.c_str(), native.size() + 1);
    slot.used = 1;
    registered_ = true;
}

void RemovedOnInterrupt::forget() {
    if (!registered_) return;
    InterruptsHeld held;
    slot.used = 0;
    registered_ = false;
}

} // namespace paperloom::system
