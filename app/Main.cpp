// The program's entry point: greets, runs one batch with the real platform
// facilities, and is the one place that reports a failure. A window that
// closes with the program is then held until the user has read it.

#include "app/BatchRun.h"
#include "generation/TemplateFiller.h"
#include "platform/util/Failure.h"
#include "platform/Platform.h"
#include "platform/system/Console.h"
#include "platform/system/InterruptCleanup.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>

namespace {

// The run and its report: the exit status.
int runReported() {
    try {
        std::cout << paperloom::greeting << std::endl;
        paperloom::system::SystemFileSystem fileSystem;
        paperloom::system::SystemClock clock;
        paperloom::system::SystemBrowserLauncher browserLauncher;
        paperloom::system::SystemLocale locale;
        auto fileDialog = paperloom::system::makeSystemFileDialog(
            std::cin, std::cerr,
            {{paperloom::templateDialogTitle, "the template"}, {paperloom::imageDialogTitle, "the picture"}});
        paperloom::Platform platform{*fileDialog, fileSystem, clock, browserLauncher, locale};
        for (const std::string& line : paperloom::main(platform)) std::cout << line << '\n';
        std::cout.flush();
        return EXIT_SUCCESS;
    } catch (const paperloom::Failure& failure) {
        std::cerr << "Paperloom stopped: " << failure.what() << std::endl;
    } catch (const std::bad_alloc&) {
        std::cerr << "Paperloom stopped: it ran out of memory; close other programs and run again." << std::endl;
    } catch (const std::exception& unexpected) {
        std::cerr << "Paperloom stopped on an unexpected error: " << unexpected.what() << std::endl;
    } catch (...) {
        std::cerr << "Paperloom stopped on an unexpected error." << std::endl;
    }
    return EXIT_FAILURE;
}

} // namespace

int main() {
    const paperloom::system::Utf8Console console;
    paperloom::system::installInterruptCleanup();
    const int status = runReported();
    // After the report or the closing lines, whichever the run ended with.
    paperloom::system::SystemConsoleWindow window;
    paperloom::system::keepWindowUntilRead(window, std::cerr);
    return status;
}
