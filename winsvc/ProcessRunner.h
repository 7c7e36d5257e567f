#pragma once
#include <windows.h>

// Starts commandLine in a console of its own and, when wait is set, dispatches
// the thread's messages until it ends. Returns its exit code, or -1 when it
// could not be started.
int RunVlc(const char* commandLine, const char* titleSuffix, bool wait,
           BYTE fillAttribute, WORD showWindow);
// Dispatches every waiting message; a WM_QUIT is posted again and ends it.
void PumpMessages();
