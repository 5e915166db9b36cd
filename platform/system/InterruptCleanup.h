#pragma once

// Removing a save's unfinished files when the program is interrupted.
//
// installInterruptCleanup() sets handlers for Ctrl+C (SIGINT), SIGTERM and
// SIGHUP, and on Windows for the console's Ctrl+C, Ctrl+Break, close, log-off
// and shut-down events. A handler removes the files registered below, then
// the program ends as the signal or event would have ended it. The names live
// in one fixed slot of two entries that the handler can read safely: the one
// piece of process-wide mutable state in the program.

#include <cstdint>
#include <filesystem>

namespace paperloom::system {

// Installs the handlers; a signal that was ignored when the program started
// (SIGHUP under nohup) stays ignored.
void installInterruptCleanup();

// Holds interrupts back while it lives: one that arrives meanwhile is handled
// when it ends. Used where a step and the registration it changes must happen
// together, such as renaming a registered file into place and forgetting it.
class InterruptsHeld {
public:
    InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
    ~InterruptsHeld();

private:
    std::uint64_t saved_[16]; // the signal mask to restore, on POSIX systems
};

// Registers path, for its lifetime or until forget(), as a file to remove on
// an interrupt. Throws Failure when both entries are in use or the path does
// not fit one.
class RemovedOnInterrupt {
public:
    explicit RemovedOnInterrupt(const std::filesystem::path& path);
    RemovedOnInterrupt(const RemovedOnInterrupt&) = delete;
    RemovedOnInterrupt& operator=(const RemovedOnInterrupt&) = delete;
    ~RemovedOnInterrupt() { forget(); }
    void forget();

private:
    int entry_;
};

} // namespace paperloom::system
