#pragma once

// An open Windows handle, closed when it goes out of scope: by CloseHandle,
// or by the call its kind needs (FindClose for a search).

#include <windows.h>

namespace paperloom::system {

struct HandleCloser {
    using Close = BOOL(WINAPI*)(HANDLE);
    explicit HandleCloser(HANDLE h, Close closeWith = CloseHandle) : handle(h), close(closeWith) {}
    HandleCloser(const HandleCloser&) = delete;
    HandleCloser& operator=(const HandleCloser&) = delete;
    ~HandleCloser() {
        if (handle != INVALID_HANDLE_VALUE) close(handle);
    }
    HANDLE handle;
    Close close;
};

} // namespace paperloom::system
