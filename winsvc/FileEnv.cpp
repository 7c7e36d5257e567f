/*
 * Answers questions about files and folders through the ANSI Windows calls and expands environment
 * references. FileFromArguments builds on the others: it makes a path full, measures it with
 * PathUnits and checks it with ReadFileSize, leaving out empty on refusal.
 */
#include "winsvc/FileEnv.h"

#include <windows.h>

#include "text/TextOps.h"

bool FileExists(const char* path)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool ReadFileSize(const char* path, unsigned long long* bytes)
{
    *bytes = 0;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    *bytes = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

bool FolderExists(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void ExpandEnv(char* text, size_t cap)
{
    char expanded[kPathTextCap];
    DWORD needed = ExpandEnvironmentStringsA(text, expanded, sizeof expanded);
    // needed counts the NUL, so a result that just fills the buffer still passes.
    if (needed == 0 || needed > sizeof expanded)
        return;
    CopyText(text, cap, expanded);
}

size_t PathUnits(const char* text)
{
    int units = MultiByteToWideChar(CP_ACP, 0, text, -1, NULL, 0);
    // The count includes the NUL because of the length -1; 0 means that the conversion failed.
    return units > 0 ? static_cast<size_t>(units - 1) : 0;
}

bool FileFromArguments(int argc, char** argv, char* out, size_t cap)
{
    CopyText(out, cap, "");
    if (argc != 2 || argv[1][0] == '\0')
        return false;
    enum { kFullPathCap = 32768 };
    // Static to keep 32 KB off the stack, so two threads must not call this at once.
    static char full[kFullPathCap];
    DWORD length = GetFullPathNameA(argv[1], kFullPathCap, full, NULL);
    // Taken literally: FileExists would let a pattern match some file.
    unsigned long long bytes = 0;
    // Too small a buffer makes the call return the size needed and no path, so length is checked
    // before full is read.
    if (length == 0 || length >= kFullPathCap || length >= cap || PathUnits(full) > kMaxPathUnits ||
        !ReadFileSize(full, &bytes))
        return false;
    CopyText(out, cap, full);
    return true;
}
