#pragma once
#include <windows.h>

// Called while the child runs, first once it has started and then when the
// time its last call asked for has passed; returns the milliseconds until
// the next call.
typedef DWORD (*RunTick)(void* context);

// Starts commandLine in a console of its own and, when wait is set, dispatches
// the thread's messages until it ends, calling tick meanwhile when there is
// one. Returns its exit code, or -1 when it could not be started.
int RunVlc(const char* commandLine, const char* titleSuffix, bool wait,
           BYTE fillAttribute, WORD showWindow, RunTick tick = NULL, void* tickContext = NULL);
// Dispatches the thread's messages until object (a thread, say) signals.
void WaitForObjectDispatching(HANDLE object);
// Dispatches every waiting message; a WM_QUIT is posted again and ends it.
void PumpMessages();
