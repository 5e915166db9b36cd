// The console on Windows: switched to UTF-8 so that names such as
// "Angebot für Zoë.docx" print and read as the program holds them, and set
// back to the code pages it had when the program ends, however it ends; and
// whether the console was made for this program alone.

#include "platform/system/Console.h"
#include "platform/system/ConsoleEventsWindows.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <iostream>

namespace paperloom::system {

namespace {

// The code pages found at start (0: no console), for the control handler,
// which has no other way to reach them: written once before the handler is
// installed and only read after.
std::atomic<UINT> foundInputPage{0};
std::atomic<UINT> foundOutputPage{0};

void setFoundPagesBack() {
    if (const UINT page = foundOutputPage.load()) SetConsoleOutputCP(page);
    if (const UINT page = foundInputPage.load()) SetConsoleCP(page);
}

// Runs on a thread of its own when Ctrl+C, Ctrl+Break or closing the window
// is about to end the program; FALSE hands the event on, so it still ends.
BOOL WINAPI setPagesBackOnEnd(DWORD event) {
    if (endsTheProgram(event)) setFoundPagesBack();
    return FALSE;
}

} // namespace

Utf8Console::Utf8Console() {
    // Both are 0 when no console is attached; then nothing is set or set back.
    foundInputPage.store(GetConsoleCP());
    foundOutputPage.store(GetConsoleOutputCP());
    if (foundOutputPage.load() == 0 && foundInputPage.load() == 0) return;
    SetConsoleCtrlHandler(setPagesBackOnEnd, TRUE);
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
}

Utf8Console::~Utf8Console() {
    if (foundOutputPage.load() == 0 && foundInputPage.load() == 0) return;
    // What is still buffered is written in UTF-8 before the page changes.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    setFoundPagesBack();
    SetConsoleCtrlHandler(setPagesBackOnEnd, FALSE);
}

bool SystemConsoleWindow::closesWithProgram() const {
    DWORD processes[2] = {};
    // The number of processes attached to the console (more than the list
    // holds is still counted); 0 when there is no console.
    const DWORD attached = GetConsoleProcessList(processes, 2);
    DWORD mode = 0;
    // A console without a window (a program started with CREATE_NO_WINDOW)
    // has nothing to close.
    return attached == 1 && GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0 &&
           GetConsoleWindow() != nullptr;
}

void SystemConsoleWindow::waitForEnter() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    wchar_t typed[256];
    DWORD got = 0;
    // Line input: each read returns once Enter is pressed, its text ending in "\r\n".
    while (ReadConsoleW(input, typed, 256, &got, nullptr) && got > 0) {
        if (typed[got - 1] == L'\n') return;
    }
}

} // namespace paperloom::system
