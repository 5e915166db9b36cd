#pragma once

// Opens an address in the user's default browser. Whether the browser starts
// is not reported: a missing or failing launcher never stops the program.

#include <string_view>

namespace paperloom::system {

class BrowserLauncher {
public:
    virtual ~BrowserLauncher() = default;
    virtual void open(std::string_view address) = 0;
};

class SystemBrowserLauncher final : public BrowserLauncher {
public:
    void open(std::string_view address) override;
};

} // namespace paperloom::system
