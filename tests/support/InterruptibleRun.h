#pragma once

// The body of a forked child that makes one run for a test to interrupt
// (POSIX systems only). The child takes the interrupt signals' default
// actions, as a program started from a terminal has them whatever the test
// runner ignores, writes no core file (SIGQUIT's default action would), dies
// by SIGALRM if it is never ended, and installs the program's interrupt
// cleanup before the run. It exits with 0 after a completed run and 3 after a
// failed one, without running destructors: what the child shares with the
// parent (a temporary directory, say) belongs to the parent.

#include "app/BatchRun.h"
#include "platform/system/InterruptCleanup.h"

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

namespace paperloom::test {

[[noreturn]] inline void runInterruptibleChild(Platform& platform) {
    for (const int signalNumber : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) std::signal(signalNumber, SIG_DFL);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    alarm(60);
    system::installInterruptCleanup();
    try {
        paperloom::main(platform);
    } catch (...) {
        _exit(3);
    }
    _exit(0);
}

} // namespace paperloom::test
