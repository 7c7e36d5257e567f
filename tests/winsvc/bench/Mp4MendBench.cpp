// Times the mend of one file through the program's wrapper:
//   Mp4MendBench.exe FILE [CHAPTERS [EVERY_MS]]
// with CHAPTERS chapters every EVERY_MS (6000 unless given) from the start,
// or none; prints the outcome, the wall time and this process's processor
// time.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include "tests/winsvc/TestSupport.h"
#include "winsvc/Mp4Mend.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        fprintf(stderr, "usage: %s FILE [CHAPTERS [EVERY_MS]]\n", argv[0]);
        return 2;
    }
    static unsigned long starts[999];
    int count = argc > 2 ? atoi(argv[2]) : 0;
    unsigned long every = argc > 3 ? strtoul(argv[3], NULL, 10) : 6000;
    count = count < 0 ? 0 : count > 999 ? 999 : count;
    for (int i = 0; i < count; ++i)
        starts[i] = every * i;
    const Mp4Chapters chapters = {count, starts, "Chapter"};
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    double cpu = winsvc_test::CpuSeconds();
    QueryPerformanceCounter(&start);
    int outcome = MendMp4File(argv[1], count > 0 ? &chapters : NULL);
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
