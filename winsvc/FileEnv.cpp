#include "winsvc/FileEnv.h"

#include <windows.h>

#include <string.h>

#include "text/TextOps.h"

namespace {

// Room ahead of a full path for the longest prefix.
const size_t kPrefixRoom = 8;

wchar_t* NewUnits(size_t units)
{
    return static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, units * sizeof(wchar_t)));
}

bool StartsWith(const wchar_t* text, const wchar_t* head)
{
    while (*head != L'\0' && *text == *head) {
        ++text;
        ++head;
    }
    return *head == L'\0';
}

// given (a "\\?\" path) with name in place of its last part.
wchar_t* LiteralBeside(const wchar_t* given, const wchar_t* name)
{
    size_t keep = 0;
    for (size_t i = 0; given[i] != L'\0'; ++i) {
        if (given[i] == L'\\')
            keep = i + 1;
    }
    const size_t nameUnits = lstrlenW(name);
    wchar_t* out = keep > 0 ? NewUnits(keep + nameUnits + 1) : NULL;
    if (out != NULL) {
        memcpy(out, given, keep * sizeof(wchar_t));
        memcpy(out + keep, name, (nameUnits + 1) * sizeof(wchar_t));
    }
    return out;
}

// The full form of given, name in place of its last part where given,
// behind the long-path prefix when it is longer than MAX_PATH allows; NULL
// when Windows cannot make it full (or it has no last part for name).
wchar_t* FullForm(const wchar_t* given, const wchar_t* name)
{
    const DWORD cap = GetFullPathNameW(given, 0, NULL, NULL);
    const size_t nameUnits = name != NULL ? lstrlenW(name) : 0;
    wchar_t* block = cap > 0 ? NewUnits(kPrefixRoom + cap + nameUnits) : NULL;
    if (block == NULL)
        return NULL;
    wchar_t* full = block + kPrefixRoom;
    wchar_t* part = NULL;
    DWORD units = GetFullPathNameW(given, cap, full, &part);
    if (units == 0 || units >= cap || (name != NULL && part == NULL)) {
        HeapFree(GetProcessHeap(), 0, block);
        return NULL;
    }
    if (name != NULL) {
        memcpy(part, name, (nameUnits + 1) * sizeof(wchar_t));
        units = static_cast<DWORD>(part - full + nameUnits);
    }
    wchar_t* from = full;
    if (units > kMaxPathUnits && !StartsWith(full, L"\\\\")) {
        from = full - 4;
        memcpy(from, L"\\\\?\\", 4 * sizeof(wchar_t));
    } else if (units > kMaxPathUnits && !StartsWith(full, L"\\\\.\\")) {
        // "\\server\share" as "\\?\UNC\server\share": the prefix's last
        // unit takes the place of the first backslash.
        from = full - 6;
        memcpy(from, L"\\\\?\\UNC", 7 * sizeof(wchar_t));
    }
    memmove(block, from, (lstrlenW(from) + 1) * sizeof(wchar_t));
    return block;
}

}  // namespace

wchar_t* NewWidePath(const char* path, const wchar_t* name)
{
    const int units = MultiByteToWideChar(CP_ACP, 0, path, -1, NULL, 0);
    wchar_t* given = units > 0 ? NewUnits(units) : NULL;
    if (given == NULL || MultiByteToWideChar(CP_ACP, 0, path, -1, given, units) != units) {
        FreeWidePath(given);
        return NULL;
    }
    if (StartsWith(given, L"\\\\?\\") && name == NULL)
        return given;
    wchar_t* out = StartsWith(given, L"\\\\?\\") ? LiteralBeside(given, name) : FullForm(given, name);
    // Within MAX_PATH the path goes as it was given, as to the ANSI calls.
    if (name == NULL && (out == NULL || lstrlenW(out) <= kMaxPathUnits)) {
        FreeWidePath(out);
        return given;
    }
    FreeWidePath(given);
    return out;
}

void FreeWidePath(wchar_t* path)
{
    if (path != NULL)
        HeapFree(GetProcessHeap(), 0, path);
}

bool FileExists(const char* path)
{
    wchar_t* wide = NewWidePath(path);
    WIN32_FIND_DATAW found;
    HANDLE search = wide != NULL ? FindFirstFileW(wide, &found) : INVALID_HANDLE_VALUE;
    FreeWidePath(wide);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool ReadFileSize(const char* path, unsigned long long* bytes)
{
    *bytes = 0;
    wchar_t* wide = NewWidePath(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    const bool found = wide != NULL && GetFileAttributesExW(wide, GetFileExInfoStandard, &data);
    FreeWidePath(wide);
    if (!found || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    *bytes = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

bool FolderExists(const char* path)
{
    wchar_t* wide = NewWidePath(path);
    const DWORD attributes = wide != NULL ? GetFileAttributesW(wide) : INVALID_FILE_ATTRIBUTES;
    FreeWidePath(wide);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool ExpandEnv(char* text, size_t cap)
{
    char expanded[kPathTextCap];
    DWORD needed = ExpandEnvironmentStringsA(text, expanded, sizeof expanded);
    if (needed == 0 || needed > sizeof expanded)
        return false;
    CopyText(text, cap, expanded);
    return needed <= cap;
}

bool OutputPathFits(const char* path)
{
    const char letter = static_cast<char>(path[0] | 0x20);
    const bool drive = letter >= 'a' && letter <= 'z' && path[1] == ':' && path[2] == '\\';
    const bool share = path[0] == '\\' && path[1] == '\\' && path[2] != '\0' && path[2] != '\\';
    return (drive || share) && strlen(path) <= kMaxOutputPathBytes;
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
