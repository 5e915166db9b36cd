#pragma once

// Prepares the console for UTF-8 output (a no-op where it already is).

namespace paperloom::system {

void prepareConsole();

} // namespace paperloom::system
