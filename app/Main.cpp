// The program's entry point: greets, runs one batch with the real platform
// facilities, and is the one place that reports a failure.

#include "app/BatchRun.h"
#include "platform/util/Failure.h"
#include "platform/Platform.h"
#include "platform/system/Console.h"
#include "platform/system/InterruptCleanup.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>

int main() {
    paperloom::system::prepareConsole();
    paperloom::system::installInterruptCleanup();
    try {
        std::cout << paperloom::greeting << std::endl;
        paperloom::system::SystemFileSystem fileSystem;
        paperloom::system::SystemClock clock;
        paperloom::system::SystemBrowserLauncher browserLauncher;
        paperloom::system::SystemLocale locale;
        auto fileDialog = paperloom::system::makeSystemFileDialog(std::cin, std::cerr);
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
