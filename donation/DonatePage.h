#pragma once

// At the end of a completed run: opens the donation page once, keyed to the
// marker file "Donate Now.url" in the working directory.

#include "platform/Platform.h"

namespace paperloom {

// The donation page address, set when the program is built.
extern const char* const donatePageAddress;

void openDonatePage(Platform& platform);

} // namespace paperloom
