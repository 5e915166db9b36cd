#pragma once

// An open Windows handle, closed when it goes out of scope.

#include <windows.h>

namespace paperloom::system {

struct HandleCloser {
    explicit HandleCloser(HANDLE h) : handle(h) {}
    HandleCloser(const HandleCloser&) = delete;
    HandleCloser& operator=(const HandleCloser&) = delete;
    ~HandleCloser() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    HANDLE handle;
};

} // namespace paperloom::system
