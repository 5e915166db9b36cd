// prepareConsole on Windows: switches the console to UTF-8 so that names such
// as "Angebot für Zoë.docx" print and read as the program holds them.

#include "platform/system/Console.h"

#include <windows.h>

namespace paperloom::system {

void prepareConsole() {
    // Both calls fail harmlessly when no console is attached (output redirected).
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
}

} // namespace paperloom::system
