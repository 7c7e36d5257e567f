#pragma once
#include <stddef.h>

// True when path names an existing entry that is not a folder.
bool FileExists(const char* path);
// True, with its size, when path names an existing file (not a folder).
bool ReadFileSize(const char* path, unsigned long long* bytes);
// True when path names an existing folder.
bool FolderExists(const char* path);
// Expands %NAME% references in place; the text stays as it was when the
// expansion fails or needs more than 512 characters with its NUL.
void ExpandEnv(char* text, size_t cap);
// The file a program was started with: when the arguments (argv[1] on) are
// exactly one that names an existing file, not a folder, whose full path fits
// cap with its NUL, that full path; else false and an empty text.
bool FileFromArguments(int argc, char** argv, char* out, size_t cap);
