// Measures a dialog program for scripts/bench-program.sh: the time from
// process start to its window being shown, then a measured stretch of 10 s
// (Tesmora: while the fake VLC plays; any other program: idle) marked by
// C:\bench\start and C:\bench\end for the script, which reads /proc.
//   bench_probe.exe EXE TITLE-PREFIX RUNS SECONDS [play]
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

struct Search {
    DWORD Thread;
    const char* Prefix;
    HWND Found;
};

BOOL CALLBACK FindShown(HWND window, LPARAM data)
{
    Search* search = reinterpret_cast<Search*>(data);
    char title[256] = "";
    GetWindowTextA(window, title, sizeof title);
    if (IsWindowVisible(window) && strncmp(title, search->Prefix, strlen(search->Prefix)) == 0) {
        search->Found = window;
        return FALSE;
    }
    return TRUE;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / frequency.QuadPart;
}

HWND StartAndWait(const char* exe, const char* prefix, PROCESS_INFORMATION* process, double* ms)
{
    char line[1024];
    snprintf(line, sizeof line, "\"%s\"", exe);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    LARGE_INTEGER start, now;
    QueryPerformanceCounter(&start);
    if (!CreateProcessA(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, process))
        return NULL;
    Search search = {process->dwThreadId, prefix, NULL};
    for (int i = 0; i < 20000 && !search.Found; ++i) {
        EnumThreadWindows(search.Thread, FindShown, reinterpret_cast<LPARAM>(&search));
        if (!search.Found)
            Sleep(1);
    }
    QueryPerformanceCounter(&now);
    *ms = Seconds(start, now) * 1000.0;
    return search.Found;
}

void End(PROCESS_INFORMATION* process)
{
    TerminateProcess(process->hProcess, 0);
    WaitForSingleObject(process->hProcess, 5000);
    CloseHandle(process->hProcess);
    CloseHandle(process->hThread);
}

void Mark(const char* name)
{
    char path[MAX_PATH];
    snprintf(path, sizeof path, "C:\\bench\\%s", name);
    FILE* f = fopen(path, "w");
    if (f)
        fclose(f);
}

bool Exists(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    const char* exe = argv[1];
    const char* prefix = argv[2];
    int runs = atoi(argv[3]);
    int seconds = atoi(argv[4]);
    bool play = argc > 5 && strcmp(argv[5], "play") == 0;
    CreateDirectoryA("C:\\bench", NULL);

    for (int i = 0; i < runs; ++i) {
        PROCESS_INFORMATION process;
        double ms = 0;
        HWND window = StartAndWait(exe, prefix, &process, &ms);
        printf("window_ms %.1f%s\n", ms, window ? "" : " (not shown)");
        End(&process);
    }

    PROCESS_INFORMATION process;
    double ms = 0;
    HWND window = StartAndWait(exe, prefix, &process, &ms);
    if (!window)
        return 1;
    Sleep(500);
    if (play) {
        CreateDirectoryA("C:\\Program Files\\VideoLAN", NULL);
        CreateDirectoryA("C:\\Program Files\\VideoLAN\\VLC", NULL);
        CreateDirectoryA("C:\\fakevlc", NULL);
        CopyFileA(getenv("E2E_FAKE_VLC"), "C:\\Program Files\\VideoLAN\\VLC\\VLC.EXE", FALSE);
        FILE* f = fopen("C:\\fakevlc\\control.txt", "w");
        fprintf(f, "0 %d\n", seconds * 1000);
        fclose(f);
        DeleteFileA("C:\\fakevlc\\call-1.txt");
        DeleteFileA("C:\\fakevlc\\done-1.txt");
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
        while (!Exists("C:\\fakevlc\\call-1.txt"))
            Sleep(5);
        Mark("start");
        while (!Exists("C:\\fakevlc\\done-1.txt"))
            Sleep(5);
        Mark("end");
    } else {
        Mark("start");
        Sleep(static_cast<DWORD>(seconds) * 1000);
        Mark("end");
    }
    // The script reads /proc before the program goes.
    for (int i = 0; i < 200 && !Exists("C:\\bench\\read"); ++i)
        Sleep(100);
    End(&process);
    return 0;
}
