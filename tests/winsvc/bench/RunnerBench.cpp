// Measures the processor time a window thread spends waiting for a child:
//   RunnerBench.exe block|poll CHILD.EXE SECONDS
// "block" waits with RunVlc; "poll" with the zero-time-out polling loop that an
// earlier design used, kept here only to compare against.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tests/winsvc/TestSupport.h"
#include "winsvc/ProcessRunner.h"

namespace {

int RunPolling(char* commandLine)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    if (!CreateProcessA(NULL, commandLine, NULL, NULL, FALSE, CREATE_NEW_CONSOLE, NULL, NULL,
                        &startup, &child))
        return -1;
    while (WaitForSingleObject(child.hProcess, 0) == WAIT_TIMEOUT) {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    return static_cast<int>(code);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: RunnerBench block|poll CHILD.EXE SECONDS\n");
        return 2;
    }
    bool polling = strcmp(argv[1], "poll") == 0;
    char report[MAX_PATH];
    GetTempPathA(MAX_PATH, report);
    strcat(report, "runner-bench.txt");
    static char command[1024];
    snprintf(command, sizeof command, "\"%s\" \"%s\" 0 %d", argv[2], report, atoi(argv[3]) * 1000);

    // The program waits with its window open, as Tesmora does.
    HWND window = CreateWindowA("STATIC", "Tesmora bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                300, 200, NULL, NULL, GetModuleHandleA(NULL), NULL);
    PumpMessages();

    double cpuBefore = winsvc_test::CpuSeconds();
    DWORD start = GetTickCount();
    int code = polling ? RunPolling(command) : RunVlc(command, "Tesmora", true, 0x70, SW_SHOWNORMAL);
    double wall = (GetTickCount() - start) / 1000.0;
    double cpu = winsvc_test::CpuSeconds() - cpuBefore;
    // A reading may come out a hair below the one before it.
    if (cpu < 0)
        cpu = 0;
    printf("%s: exit %d after %.2f s; GetProcessTimes: start-up %.2f s, run and wait %.3f s (%.2f %%)\n",
           argv[1], code, wall, cpuBefore, cpu, 100.0 * cpu / wall);
    DestroyWindow(window);
    return code == 0 ? 0 : 1;
}
