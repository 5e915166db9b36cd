// SystemBrowserLauncher on POSIX desktops: xdg-open (open on macOS) with the
// address as its one argument, detached, its output discarded. A launcher
// that is missing or fails is ignored.

#include "platform/system/BrowserLauncher.h"

#include "platform/system/Process.h"
#include "platform/util/Utf8Path.h"

#include <string>

namespace paperloom::system {

void SystemBrowserLauncher::open(std::string_view address) {
#ifdef __APPLE__
    constexpr std::string_view launcherName = "open";
#else
    constexpr std::string_view launcherName = "xdg-open";
#endif
    if (auto launcher = findOnPath(launcherName)) {
        startDetached({utf8Path(*launcher), std::string(address)});
    }
}

} // namespace paperloom::system
