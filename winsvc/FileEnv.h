#pragma once
#include <stddef.h>
#include <wchar.h>

#include "text/TextOps.h"

// path, in the code page that runs, in the form that the wide file functions
// take at any length up to Windows' 32,767 UTF-16 units: as it is while its
// full form has at most kMaxPathUnits units (so short paths behave as they
// always did), else full and normalised behind "\\?\" ("\\?\UNC\" for a
// "\\server\share" path). A "\\?\" path is taken literally. With name, that
// name in place of the path's last part (a file beside it). On the process
// heap, to be freed with FreeWidePath; NULL when it cannot be made.
wchar_t* NewWidePath(const char* path, const wchar_t* name = NULL);
void FreeWidePath(wchar_t* path);

// True when path names an existing entry that is not a folder.
bool FileExists(const char* path);
// True, with its size, when path names an existing file (not a folder).
bool ReadFileSize(const char* path, unsigned long long* bytes);
// True when path names an existing folder.
bool FolderExists(const char* path);
// Expands %NAME% references in place, cut at cap; the text stays as it was
// when the expansion fails or needs more than kPathTextCap with its NUL.
// True when the whole expansion is in text.
bool ExpandEnv(char* text, size_t cap);

enum {
    // The longest output path that works end to end, in bytes of the code
    // page that runs: what the program's path buffers hold (kPathTextCap),
    // and so what the composed text holds escaped twice. Windows' own limit,
    // 32,767 units with the mend's temporary name and the long-path prefix,
    // lies far beyond.
    kMaxOutputPathBytes = kPathTextCap - 1
};

// Whether an output path can work at all, for a check before VLC starts: a
// full path ("X:\..." or "\\server\share\..."), of at most
// kMaxOutputPathBytes. An expansion that did not fit its buffer leaves the
// text as it was ("%USERPROFILE%\..."), which fails here too.
bool OutputPathFits(const char* path);
// How many UTF-16 units text, in the code page that runs, has: what Windows
// counts a path's length in.
size_t PathUnits(const char* text);
// The file a program was started with: when the arguments (argv[1] on) are
// exactly one that names an existing file, not a folder, whose full path has
// at most kMaxPathUnits units and fits cap with its NUL, that full path; else
// false and an empty text.
bool FileFromArguments(int argc, char** argv, char* out, size_t cap);
