// Where VLC is and how its command line begins.
#pragma once
#include <stddef.h>

enum { kVlcPathCap = 1025 };

// The VLC under %ProgramW6432% when it exists, else the one under %ProgramFiles%.
void FindVlcExe(char* out, size_t cap);
// The quoted VLC path, a blank and parameterText, cut at cap; out must not
// overlap parameterText.
void ComposeCommandLine(const char* parameterText, char* out, size_t cap);
