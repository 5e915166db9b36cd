#pragma once

// The operating-system facilities a run reaches, passed explicitly so that
// tests can stand in for any of them.

#include "platform/system/BrowserLauncher.h"
#include "platform/system/Clock.h"
#include "platform/system/FileDialog.h"
#include "platform/system/FileSystem.h"
#include "platform/system/Locale.h"

namespace paperloom {

struct Platform {
    system::FileDialog& fileDialog;
    system::FileSystem& fileSystem;
    system::Clock& clock;
    system::BrowserLauncher& browserLauncher;
    // The separators of shown numbers; the program passes the user's, a test may pass its own.
    const system::Locale& locale = system::cLocale();
};

} // namespace paperloom
