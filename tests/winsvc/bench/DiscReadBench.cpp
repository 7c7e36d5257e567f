// The disc read's time with and without each title's first pictures:
//   winsvc_discread_bench FOLDER [RUNS]
// FOLDER the VIDEO_TS folder ("Z:\...\series\VIDEO_TS"); the two reads take
// turns, RUNS of each (20 unless named), and each prints its median and
// range in milliseconds. A read before them warms the files' cache.
#include <stdio.h>
#include <stdlib.h>

#include <windows.h>

#include "winsvc/DiscRead.h"

namespace {

DiscInfo Info;

double Milliseconds(bool pictures, const char* folder)
{
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    ReadDiscFolder(folder, pictures, &Info);
    QueryPerformanceCounter(&end);
    return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

int Compare(const void* a, const void* b)
{
    const double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

void Report(const char* what, double* times, int runs)
{
    qsort(times, static_cast<size_t>(runs), sizeof *times, Compare);
    const double median = runs % 2 == 1 ? times[runs / 2] : (times[runs / 2 - 1] + times[runs / 2]) / 2;
    printf("%s: median %.2f ms, %.2f-%.2f ms, %d runs\n", what, median, times[0], times[runs - 1], runs);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: winsvc_discread_bench FOLDER [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? atoi(argv[2]) : 20;
    if (runs < 1 || runs > 1000)
        return 2;
    static double with[1000], without[1000];
    Milliseconds(true, argv[1]);
    if (!Info.Read) {
        fprintf(stderr, "no disc in %s\n", argv[1]);
        return 1;
    }
    int told = 0;
    for (int t = 0; t < Info.TitleCount; ++t)
        told += Info.Titles[t].Picture.Kind != kPictureUnknown;
    printf("%d titles, %d pictures told\n", Info.TitleCount, told);
    for (int r = 0; r < runs; ++r) {
        without[r] = Milliseconds(false, argv[1]);
        with[r] = Milliseconds(true, argv[1]);
    }
    Report("tables alone", without, runs);
    Report("with the pictures", with, runs);
    return 0;
}
