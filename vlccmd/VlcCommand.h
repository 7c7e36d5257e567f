// Where VLC is and how its command line begins.
#pragma once
#include <stddef.h>

enum { kVlcPathCap = 1025 };

// VLC under %ProgramW6432%, then under %ProgramFiles%, then in the folder its
// installer recorded; when none exists, the %ProgramFiles% path.
void FindVlcExe(char* out, size_t cap);
// The quoted VLC path, a blank and parameterText, cut at cap; out must not
// overlap parameterText.
void ComposeCommandLine(const char* parameterText, char* out, size_t cap);
