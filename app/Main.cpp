#include <windows.h>

#include "app/StartUp.h"

#if defined(__MINGW32__)
// msvcrt's own: the program's arguments, split as its start-up splits them.
struct MainArgsStart {
    int NewMode;
};
extern "C" int __cdecl __getmainargs(int* argc, char*** argv, char*** env, int expand,
                                     MainArgsStart* start);

// The program starts here rather than in MinGW's C start-up, which it needs
// none of (no static constructors, no exit handlers, no thread-local data)
// and which with its tables made some 10 KB of the exe. msvcrt still gives
// __argc and __argv once asked.
extern "C" void __stdcall TesmoraEntry()
{
    int argc = 0;
    char** argv = NULL;
    char** env = NULL;
    MainArgsStart start = {0};
    __getmainargs(&argc, &argv, &env, 0, &start);
    StartUp();
}
#else
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    StartUp();
    return 0;
}
#endif
