// Holding a window that closes with the program until its text is read.

#include "platform/system/Console.h"

#include <ostream>

namespace paperloom::system {

void keepWindowUntilRead(ConsoleWindow& window, std::ostream& prompt) {
    if (!window.closesWithProgram()) return;
    prompt << "Press Enter to close this window." << std::endl;
    window.waitForEnter();
}

} // namespace paperloom::system
