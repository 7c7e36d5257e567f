#include "winsvc/FileEnv.h"

#include <windows.h>

#include "vlccmd/TextOps.h"

bool FileExists(const char* path)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void ExpandEnv(char* text, size_t cap)
{
    enum { kExpandCap = 512 };
    char expanded[kExpandCap];
    DWORD needed = ExpandEnvironmentStringsA(text, expanded, kExpandCap);
    if (needed == 0 || needed > kExpandCap)
        return;
    CopyText(text, cap, expanded);
}
