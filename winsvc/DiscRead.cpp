#include "winsvc/DiscRead.h"

#include "text/TextOps.h"
#include "winsvc/FileEnv.h"
#include "winsvc/SystemLibrary.h"

namespace {

// The reader keeps its buffers small; a stuck read holds no more than this.
const SIZE_T kReadStackBytes = 256 * 1024;

// The disc's files are named from the VIDEO_TS folder's path, which ends in "\\".
struct DiscFolder {
    char Path[MAX_PATH];
};

// The path of the disc's file name, in path (kDiscFilePathCap bytes).
enum { kDiscFilePathCap = MAX_PATH + 16 };

void DiscFilePath(void* context, const char* name, char* path)
{
    CopyText(path, kDiscFilePathCap, static_cast<const DiscFolder*>(context)->Path);
    AppendText(path, kDiscFilePathCap, name);
}

size_t ReadDiscFile(void* context, const char* name, unsigned long offset, unsigned char* out,
                    size_t cap)
{
    char path[kDiscFilePathCap];
    DiscFilePath(context, name, path);
    return ReadFilePart(path, offset, out, cap);
}

bool SizeDiscFile(void* context, const char* name, unsigned long long* bytes)
{
    char path[kDiscFilePathCap];
    DiscFilePath(context, name, path);
    return ReadFileSize(path, bytes);
}

// Opening a drive without a disc may show the system's "no disk" box to
// the user; the reader wants the error alone. Windows 7 and later.
void FailCriticalErrorsQuietly()
{
    typedef BOOL(WINAPI * SetThreadErrorModeFn)(DWORD, LPDWORD);
    SetThreadErrorModeFn setErrorMode =
        SystemFunction<SetThreadErrorModeFn>(GetModuleHandleA("kernel32.dll"), "SetThreadErrorMode");
    // Set for this thread alone, so the other threads keep their error mode.
    if (setErrorMode != NULL)
        setErrorMode(SEM_FAILCRITICALERRORS, NULL);
}

void ReadVolumeLabel(DiscReadResult* result)
{
    char root[4] = "?:\\";
    root[0] = result->Drive;
    if (!GetVolumeInformationA(root, result->Label, sizeof result->Label, NULL, NULL, NULL, NULL, 0))
        result->Label[0] = '\0';
    result->Label[sizeof result->Label - 1] = '\0';
}

DWORD WINAPI ReadDiscThread(void* parameter)
{
    DiscReadResult* result = static_cast<DiscReadResult*>(parameter);
    FailCriticalErrorsQuietly();
    char folder[16] = "?:\\VIDEO_TS";
    folder[0] = result->Drive;
    ReadDiscFolder(folder, true, &result->Disc);
    if (result->Disc.Read)
        ReadVolumeLabel(result);
    // A window that is gone takes nothing, so the result is freed here.
    if (!PostMessageA(result->Window, result->Message, 0, reinterpret_cast<LPARAM>(result)))
        FreeDiscRead(result);
    return 0;
}

}  // namespace

bool ReadDiscFolder(const char* folder, bool pictures, DiscInfo* info)
{
    DiscFolder named;
    CopyText(named.Path, sizeof named.Path - 1, folder);
    AppendText(named.Path, sizeof named.Path, "\\");
    const DiscSource source = {ReadDiscFile, pictures ? SizeDiscFile : NULL, &named};
    return ReadDiscSource(&source, info);
}

size_t ReadFilePart(const char* path, unsigned long offset, unsigned char* out, size_t cap)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    LARGE_INTEGER at;
    // Widened from unsigned, so an offset of 2 GB or more does not turn negative.
    at.QuadPart = static_cast<LONGLONG>(offset);
    DWORD read = 0;
    // A failed seek or read counts as no bytes read.
    if (!SetFilePointerEx(file, at, NULL, FILE_BEGIN) ||
        !ReadFile(file, out, static_cast<DWORD>(cap), &read, NULL))
        read = 0;
    CloseHandle(file);
    return read;
}

DiscReadResult* StartDiscRead(HWND window, UINT message, char drive, unsigned request)
{
    DiscReadResult* result = static_cast<DiscReadResult*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(DiscReadResult)));
    if (result == NULL)
        return NULL;
    // Filled before the thread exists, as it may read them at once.
    result->Window = window;
    result->Message = message;
    result->Request = request;
    result->Drive = drive;
    HANDLE thread = CreateThread(NULL, kReadStackBytes, ReadDiscThread, result,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, NULL);
    if (thread == NULL) {
        FreeDiscRead(result);
        return NULL;
    }
    // Closing the handle does not end the thread. From here on the result may already be posted or
    // freed, so the pointer returned is fit for comparing, not for reading.
    CloseHandle(thread);
    return result;
}

void FreeDiscRead(DiscReadResult* result)
{
    HeapFree(GetProcessHeap(), 0, result);
}
