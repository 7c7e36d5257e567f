/*
 * Loads a DLL by its full path in the system folder, refusing a name that would not fit in
 * MAX_PATH.
 */
#include "winsvc/SystemLibrary.h"

#include <string.h>

#include "text/TextOps.h"

HMODULE LoadSystemLibrary(const char* fileName)
{
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length + 1 + strlen(fileName) >= MAX_PATH)
        return NULL;
    AppendText(path, sizeof path, "\\");
    AppendText(path, sizeof path, fileName);
    return LoadLibraryA(path);
}
