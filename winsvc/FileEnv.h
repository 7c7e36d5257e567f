#pragma once
#include <stddef.h>

// True when path names an existing entry that is not a folder.
bool FileExists(const char* path);
// True, with its size, when path names an existing file (not a folder).
bool ReadFileSize(const char* path, unsigned long long* bytes);
// True when path names an existing folder.
bool FolderExists(const char* path);
// Expands %NAME% references in place, cut at cap; the text stays as it was
// when the expansion fails or needs more than kPathTextCap with its NUL.
void ExpandEnv(char* text, size_t cap);
// How many UTF-16 units text, in the code page that runs, has: what Windows
// counts a path's length in.
size_t PathUnits(const char* text);
// The file a program was started with: when the arguments (argv[1] on) are
// exactly one that names an existing file, not a folder, whose full path has
// at most kMaxPathUnits units and fits cap with its NUL, that full path; else
// false and an empty text.
bool FileFromArguments(int argc, char** argv, char* out, size_t cap);
