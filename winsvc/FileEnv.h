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
