// A small Windows program over the system facilities, so the cross compile
// links them. Given "dialog" it shows the file dialog and prints the choice;
// given "open ADDRESS" it opens the address; otherwise it prints the local
// time and the working directory's entries.

#include "platform/system/BrowserLauncher.h"
#include "platform/system/Clock.h"
#include "platform/system/Console.h"
#include "platform/system/FileDialog.h"
#include "platform/system/FileSystem.h"
#include "platform/util/Utf8Path.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    using namespace paperloom::system;
    Utf8Console console;
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "dialog") {
        const auto chosen = makeSystemFileDialog(std::cin, std::cerr)->chooseFile("Choose your file");
        std::cout << (chosen ? paperloom::utf8Path(*chosen) : std::string("(cancelled)")) << '\n';
    } else if (command == "open" && argc > 2) {
        SystemBrowserLauncher().open(argv[2]);
    } else {
        const LocalTime time = SystemClock().now();
        std::cout << time.year << '-' << time.month << '-' << time.day << '\n';
        for (const std::string& name : SystemFileSystem().listDirectory(".")) std::cout << name << '\n';
    }
    return 0;
}
