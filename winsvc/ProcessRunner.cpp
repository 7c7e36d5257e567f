#include "winsvc/ProcessRunner.h"

#include "text/TextOps.h"

namespace {

enum {
    kDirectoryCap = 1041,  // a current folder of 259 units, 777 bytes at most
    // The longest command line CreateProcess accepts, with its NUL.
    kCommandCap = 32768,
    // The command line and the title suffix behind it.
    kTitleCap = kCommandCap + 64
};

const DWORD kCreationFlags = CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS | CREATE_DEFAULT_ERROR_MODE;
const DWORD kStartFlags =
    STARTF_USESHOWWINDOW | STARTF_USEPOSITION | STARTF_USECOUNTCHARS | STARTF_USEFILLATTRIBUTE;

void FillStartupInfo(STARTUPINFOA& info, char* title, BYTE fillAttribute, WORD showWindow)
{
    ZeroMemory(&info, sizeof info);
    info.cb = sizeof info;
    info.lpTitle = title;
    info.dwX = 0;
    info.dwY = 0;
    info.dwXCountChars = 120;
    info.dwYCountChars = 25;
    info.dwFillAttribute = fillAttribute;
    info.dwFlags = kStartFlags;
    info.wShowWindow = showWindow;
}

void FillSecurity(SECURITY_ATTRIBUTES& security)
{
    security.nLength = sizeof security;
    security.lpSecurityDescriptor = NULL;
    security.bInheritHandle = TRUE;
}

// Every waiting message goes straight to dispatch; WM_QUIT included, so a quit
// request taken here is lost rather than ending the window under a running child.
void DispatchWaiting()
{
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Sleeps until the child ends, a message arrives or the tick is due, so the
// window stays alive without taking a processor from the child.
void WaitDispatching(HANDLE process, RunTick tick, void* tickContext)
{
    DWORD tickAt = GetTickCount();
    for (;;) {
        DWORD timeout = INFINITE;
        if (tick != NULL) {
            // Signed, so that it stays right when the count wraps.
            LONG left = static_cast<LONG>(tickAt - GetTickCount());
            if (left <= 0) {
                const DWORD next = tick(tickContext);
                tickAt = GetTickCount() + next;
                left = static_cast<LONG>(next);
            }
            timeout = static_cast<DWORD>(left);
        }
        DWORD woken = MsgWaitForMultipleObjectsEx(1, &process, timeout, QS_ALLINPUT,
                                                  MWMO_INPUTAVAILABLE);
        if (woken == WAIT_OBJECT_0 + 1)
            DispatchWaiting();
        else if (woken != WAIT_TIMEOUT)
            break;
    }
    WaitForSingleObject(process, INFINITE);
}

}  // namespace

int RunVlc(const char* commandLine, const char* titleSuffix, bool wait,
           BYTE fillAttribute, WORD showWindow, RunTick tick, void* tickContext)
{
    char directory[kDirectoryCap];
    DWORD length = GetCurrentDirectoryA(kDirectoryCap, directory);
    // A failed or cut read leaves the buffer undefined; the child then simply
    // inherits the same directory.
    const char* startIn = (length > 0 && length < kDirectoryCap) ? directory : NULL;

    static char title[kTitleCap];
    CopyText(title, kTitleCap, commandLine);
    AppendText(title, kTitleCap, titleSuffix);

    // CreateProcessA is declared to take a writable command line.
    static char command[kCommandCap];
    CopyText(command, kCommandCap, commandLine);

    SECURITY_ATTRIBUTES processSecurity;
    SECURITY_ATTRIBUTES threadSecurity;
    FillSecurity(processSecurity);
    FillSecurity(threadSecurity);
    STARTUPINFOA startup;
    FillStartupInfo(startup, title, fillAttribute, showWindow);
    PROCESS_INFORMATION child;
    ZeroMemory(&child, sizeof child);

    if (!CreateProcessA(NULL, command, &processSecurity, &threadSecurity, FALSE, kCreationFlags,
                        NULL, startIn, &startup, &child))
        return -1;

    if (wait)
        WaitDispatching(child.hProcess, tick, tickContext);
    DWORD exitCode = 0;
    GetExitCodeProcess(child.hProcess, &exitCode);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    return static_cast<int>(exitCode);
}

void WaitForObjectDispatching(HANDLE object)
{
    WaitDispatching(object, NULL, NULL);
}

void PumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Hand the request on to the dialog's own loop, which ends on it.
            PostQuitMessage(1);
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
