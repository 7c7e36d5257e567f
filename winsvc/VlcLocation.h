// Where VLC is installed.
#pragma once
#include <stddef.h>

#include "text/TextOps.h"

// A program-files folder and "VideoLAN\VLC\VLC.EXE"; a folder of VLC's and
// "\VLC.EXE".
enum { kVlcPathCap = kPathTextCap + 20 };

// VLC under programW6432Dir, then under programFilesDir (each ending in a
// backslash), then in the folder its installer recorded; when none exists,
// the programFilesDir path.
void FindVlcExe(const char* programW6432Dir, const char* programFilesDir, char* out, size_t cap);
