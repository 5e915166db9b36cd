#pragma once

// Removing a save's unfinished files when the program is interrupted.
//
// installInterruptCleanup() sets handlers for Ctrl+C (SIGINT), SIGQUIT (Ctrl+\ in
// a terminal), SIGTERM and SIGHUP, and on Windows for the console's Ctrl+C,
// Ctrl+Break, close, log-off and shut-down events. A handler removes the file
// registered below (the temporary a save is writing), then the program ends as
// the signal or event would have ended it. The name lives in one fixed slot
// that the handler can read safely. It and the console's code pages found at
// start, which its Windows control handler sets back (ConsoleWindows.cpp),
// are the program's only process-wide mutable state: a signal or console
// handler can reach nothing else.

#include <cstdint>
#include <filesystem>

namespace paperloom::system {

// Installs the handlers; a signal that was ignored when the program started
// (SIGHUP under nohup) stays ignored.
void installInterruptCleanup();

// Holds interrupts back while it lives: one that arrives meanwhile is handled
// when it ends. For short steps that must not be cut in two, and for changing
// the slot.
class InterruptsHeld {
public:
    InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
    ~InterruptsHeld();

private:
    std::uint64_t saved_[16]; // the signal mask to restore, on POSIX systems
};

// Registers path, for its lifetime or until forget(), as the file to remove
// on an interrupt. Throws Failure when the slot is in use or the path does
// not fit it.
class RemovedOnInterrupt {
public:
    explicit RemovedOnInterrupt(const std::filesystem::path& path);
    RemovedOnInterrupt(const RemovedOnInterrupt&) = delete;
    RemovedOnInterrupt& operator=(const RemovedOnInterrupt&) = delete;
    ~RemovedOnInterrupt() { forget(); }
    void forget();

private:
    bool registered_;
};

} // namespace paperloom::system
