// SystemBrowserLauncher on Windows: the shell's "open" verb on the address,
// which hands it to the default browser. Failures are ignored.

#include "platform/system/BrowserLauncher.h"

#include "platform/system/WindowsText.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

namespace paperloom::system {

namespace {

// ShellExecute may use COM for some handlers; it asks for COM to be initialised.
class ComApartment {
public:
    ComApartment()
        : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        if (initialised_) CoUninitialize();
    }

private:
    bool initialised_;
};

} // namespace

void SystemBrowserLauncher::open(std::string_view address) {
    const ComApartment apartment;
    const std::wstring wideAddress = wideFromUtf8(address);
    // The result is not looked at: a browser that does not start never stops the run.
    ShellExecuteW(nullptr, L"open", wideAddress.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace paperloom::system
