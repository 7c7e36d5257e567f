// Reading a disc's tables off the user-interface thread: a drive that takes
// seconds to spin up, or never answers, must not hold the window.
#pragma once
#include <stddef.h>
#include <windows.h>

#include "dvdinfo/DiscInfo.h"

// 32 characters in UTF-8 and the NUL.
enum { kVolumeLabelCap = 129 };

// What a read posts to its window as lParam; whoever receives it frees it
// with FreeDiscRead.
struct DiscReadResult {
    HWND Window;
    UINT Message;
    unsigned Request;
    char Drive;  // the drive letter read
    DiscInfo Disc;
    // The disc's volume label as Windows gives it (empty for none), read
    // with the tables: a drive that does not answer must not hold the window.
    char Label[kVolumeLabelCap];
};

// Reads the disc whose VIDEO_TS folder is at folder ("D:\\VIDEO_TS"), with
// pictures each title's first pictures too (the reader's DiscSource). Each
// piece of a file opens it anew: CreateFile, ReadFile, CloseHandle.
bool ReadDiscFolder(const char* folder, bool pictures, DiscInfo* info);
// At most cap bytes of the file at path from offset; how many were read.
size_t ReadFilePart(const char* path, unsigned long offset, unsigned char* out, size_t cap);
// Reads the disc in drive on a thread of its own, then posts message to
// window with the result as lParam; the result it will post, or NULL when no
// thread could be started.
DiscReadResult* StartDiscRead(HWND window, UINT message, char drive, unsigned request);
void FreeDiscRead(DiscReadResult* result);
