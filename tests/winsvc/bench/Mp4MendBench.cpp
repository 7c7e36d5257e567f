// Times the mend of one file through the program's wrapper:
//   Mp4MendBench.exe FILE
// prints the outcome, the wall time and this process's processor time.
#include <windows.h>

#include <stdio.h>

#include "tests/winsvc/TestSupport.h"
#include "winsvc/Mp4Mend.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    double cpu = winsvc_test::CpuSeconds();
    QueryPerformanceCounter(&start);
    int outcome = MendMp4File(argv[1]);
    QueryPerformanceCounter(&end);
    static const char* const kNames[] = {"not needed", "mended", "left: not VLC's shape",
                                         "left: open failed", "left: no memory",
                                         "left: copy not made", "left: copy not written",
                                         "left: not replaced", "not run"};
    printf("%s: %.2f s wall, %.2f s processor\n", kNames[outcome],
           static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart,
           winsvc_test::CpuSeconds() - cpu);
    return 0;
}
