// prepareConsole on POSIX systems: terminals take the UTF-8 the program
// writes as it is, so there is nothing to do.

#include "platform/system/Console.h"

namespace paperloom::system {

void prepareConsole() {}

} // namespace paperloom::system
