#pragma once

// The console the program talks through: set up for UTF-8 while the program
// runs and left as it was found, and whether its window closes with the
// program, so that the last thing the run said can still be read.

#include <iosfwd>

namespace paperloom::system {

// While it lives, the console reads and writes UTF-8 (on Windows: its input
// and output code pages are set to 65001; elsewhere terminals take UTF-8 as
// it is and nothing is set). When it ends, and when Ctrl+C, Ctrl+Break or
// closing the window ends the program first, the code pages it found are set
// back. Nothing is set when no console is attached.
class Utf8Console {
public:
    Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;
    ~Utf8Console();
};

// The window the program's console shows in, behind an interface so tests
// can stand in for the answer.
class ConsoleWindow {
public:
    virtual ~ConsoleWindow() = default;
    // True when the window closes as soon as the program ends: its console
    // was made for this program alone (on Windows, started from Explorer with
    // a double-click, so the console counts one process) and standard input
    // reads from it. False when started from a console or a script, with
    // standard input redirected, and on other systems.
    virtual bool closesWithProgram() const = 0;
    // Returns once the user has pressed Enter (or the input has ended).
    virtual void waitForEnter() = 0;
};

class SystemConsoleWindow final : public ConsoleWindow {
public:
    bool closesWithProgram() const override;
    void waitForEnter() override;
};

// Called after everything the run wrote: where the window closes with the
// program, writes "Press Enter to close this window." on prompt and waits for
// Enter; elsewhere does nothing.
void keepWindowUntilRead(ConsoleWindow& window, std::ostream& prompt);

} // namespace paperloom::system
