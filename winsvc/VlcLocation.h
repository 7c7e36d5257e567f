// Where VLC is installed.
#pragma once
#include <stddef.h>

enum { kVlcPathCap = 1025 };

// VLC under programW6432Dir, then under programFilesDir (each ending in a
// backslash), then in the folder its installer recorded; when none exists,
// the programFilesDir path.
void FindVlcExe(const char* programW6432Dir, const char* programFilesDir, char* out, size_t cap);
