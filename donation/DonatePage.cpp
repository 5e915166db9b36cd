// The end-of-run donation prompt: opens the donation page once, keyed to the
// marker file "Donate Now.url" in the working directory, and renames the
// marker so later runs stay quiet.

#include "donation/DonatePage.h"

#include "donation/DonationAddress.h"
#include "platform/util/Failure.h"

#include <algorithm>
#include <string>

namespace paperloom {

const char* const donatePageAddress = PAPERLOOM_DONATION_ADDRESS;

namespace {

constexpr const char* pendingMarker = "Donate Now.url";
constexpr const char* doneMarker = "Support Us.url";

} // namespace

void openDonatePage(Platform& platform) {
    // Compared with the names as listed, so a file system that ignores case
    // cannot make "donate now.url" count.
    const std::vector<std::string> names = platform.fileSystem.listDirectory(".");
    if (std::find(names.begin(), names.end(), pendingMarker) == names.end()) return;

    // Whether the browser starts is not looked at.
    platform.browserLauncher.open(donatePageAddress);
    try {
        platform.fileSystem.rename(pendingMarker, doneMarker);
    } catch (const Failure& failure) {
        // Said in the marker's terms: the file system's message alone does not tell why it matters.
        throw Failure(std::string("the donation page was opened, but its marker could not be renamed (") +
                      failure.what() + "). Rename \"" + pendingMarker + "\" to \"" + doneMarker +
                      "\" yourself, or delete it; until then the page opens again after every completed run.");
    }
}

} // namespace paperloom
