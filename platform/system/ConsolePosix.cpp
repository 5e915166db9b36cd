// The console on POSIX systems: terminals take the UTF-8 the program writes
// as it is, and a terminal's window does not close when the program ends.

#include "platform/system/Console.h"

#include <cstdio>

namespace paperloom::system {

Utf8Console::Utf8Console() = default;

Utf8Console::~Utf8Console() = default;

bool SystemConsoleWindow::closesWithProgram() const { return false; }

void SystemConsoleWindow::waitForEnter() {
    int c = 0;
    while ((c = std::getchar()) != EOF && c != '\n') {
    }
}

} // namespace paperloom::system
