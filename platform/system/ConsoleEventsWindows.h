#pragma once

// The console control events that end the program when its handlers hand
// them on: Ctrl+C, Ctrl+Break, the window closed, log-off and shut-down.

#include <windows.h>

namespace paperloom::system {

inline bool endsTheProgram(DWORD event) {
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT ||
           event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

} // namespace paperloom::system
