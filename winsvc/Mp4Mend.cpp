#include "winsvc/Mp4Mend.h"

#include "mp4/Mp4Mend.h"
#include "winsvc/FileEnv.h"

namespace {

// The index of a two-hour film is a few MB; one said to be larger is not
// VLC's, and is not read.
const Mp4Offset kMaxMoovBytes = 64ull << 20;
const DWORD kCopyBytes = 1 << 20;
const SIZE_T kMendStackBytes = 64 * 1024;

size_t ReadFromFile(void* context, Mp4Offset offset, unsigned char* out, size_t cap)
{
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    if (!ReadFile(*static_cast<HANDLE*>(context), out, static_cast<DWORD>(cap), &read, &at))
        return 0;
    return read;
}

bool WriteToFile(void* context, const unsigned char* data, size_t size)
{
    DWORD written = 0;
    return WriteFile(*static_cast<HANDLE*>(context), data, static_cast<DWORD>(size), &written,
                     NULL) &&
           written == size;
}

const wchar_t kTempName[] = L"~Tesmora-mend.tmp";
// A program that looks at each new file in the folder holds it open for a
// moment: Explorer on the desktop, a virus scanner, and on Wine the desktop
// window's watch for new launchers (3 replaces in 200 failed so under
// load). Until it lets go, the copy cannot take the file's place.
const int kHeldTries = 40;
const DWORD kHeldWaitMs = 50;

typedef BOOL (*FileCall)(const wchar_t* temp, const wchar_t* path);

BOOL PutInPlace(const wchar_t* temp, const wchar_t* path)
{
    return MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

BOOL DeleteTemp(const wchar_t* temp, const wchar_t*)
{
    return DeleteFileW(temp);
}

// call, again for up to two seconds while another program holds a file.
bool CallWhileHeld(FileCall call, const wchar_t* temp, const wchar_t* path)
{
    for (int tries = 1;; ++tries) {
        if (call(temp, path))
            return true;
        const DWORD error = GetLastError();
        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
                          error == ERROR_LOCK_VIOLATION;
        if (!held || tries == kHeldTries)
            return false;
        Sleep(kHeldWaitMs);
    }
}

// The mended index of the file open as *in, with its chapters (NULL: none),
// in a block of the heap (*block) that holds it, room for it to grow by
// *growth and the chapters' samples, and the copy's buffer: kMendMended, or
// what else came of it.
int MendIndex(HANDLE* in, const Mp4Chapters* chapters, Mp4Layout* layout, unsigned char** block,
              size_t* moovSize, size_t* growth, Mp4Mended* mended)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(*in, &size) ||
        !FindMp4Moov(ReadFromFile, in, static_cast<Mp4Offset>(size.QuadPart), layout) ||
        layout->MoovSize > kMaxMoovBytes)
        return kMendNotVlcShape;
    *moovSize = static_cast<size_t>(layout->MoovSize);
    *growth = Mp4MaxGrowth(chapters != NULL ? chapters->Count : 0);
    *block = static_cast<unsigned char*>(
        HeapAlloc(GetProcessHeap(), 0, *moovSize + *growth + kCopyBytes));
    if (*block == NULL)
        return kMendNoMemory;
    int result = kMp4LeftAlone;
    if (ReadMp4Bytes(ReadFromFile, in, layout->MoovAt, *block, *moovSize))
        result = MendMp4Moov(layout, *block, *moovSize + *growth, chapters, ReadFromFile, in, mended);
    if (result == kMp4Mended)
        return kMendMended;
    return result == kMp4NotNeeded ? kMendNotNeeded : kMendNotVlcShape;
}

// Writes the mended copy beside the file at path (wide: its wide form) and
// puts it in the file's place, *in closed first. The copy is held open
// without sharing while it is written, so that a second mend in the folder
// at the same time fails; one left behind by a mend that never ended is
// replaced.
int ReplaceWithCopy(const char* path, const wchar_t* wide, HANDLE* in, const Mp4Layout& layout,
                    unsigned char* block, size_t copyAt, const Mp4Mended& mended)
{
    wchar_t* temp = NewWidePath(path, kTempName);
    HANDLE out = temp != NULL ? CreateFileW(temp, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, NULL)
                              : INVALID_HANDLE_VALUE;
    if (out == INVALID_HANDLE_VALUE) {
        FreeWidePath(temp);
        return kMendTempFailed;
    }
    bool written = WriteMendedMp4(&layout, block, &mended, ReadFromFile, in, WriteToFile, &out,
                                  block + copyAt, kCopyBytes) &&
                   FlushFileBuffers(out);
    written = CloseHandle(out) && written;
    // The original is replaced only once closed.
    CloseHandle(*in);
    *in = INVALID_HANDLE_VALUE;
    int outcome = kMendWriteFailed;
    if (written)
        outcome = CallWhileHeld(PutInPlace, temp, wide) ? kMendMended : kMendReplaceFailed;
    if (outcome != kMendMended)
        CallWhileHeld(DeleteTemp, temp, NULL);
    FreeWidePath(temp);
    return outcome;
}

// What a mend's thread is given; it frees it.
struct MendJob {
    const char* Path;
    const Mp4Chapters* Chapters;
};

DWORD WINAPI MendThread(void* context)
{
    MendJob job = *static_cast<MendJob*>(context);
    HeapFree(GetProcessHeap(), 0, context);
    return static_cast<DWORD>(MendMp4File(job.Path, job.Chapters));
}

}  // namespace

bool MendLeftFile(int outcome)
{
    return outcome != kMendNotNeeded && outcome != kMendMended;
}

int MendMp4File(const char* path, const Mp4Chapters* chapters)
{
    wchar_t* wide = NewWidePath(path);
    HANDLE in = wide != NULL ? CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, NULL)
                             : INVALID_HANDLE_VALUE;
    int outcome = kMendOpenFailed;
    if (in != INVALID_HANDLE_VALUE) {
        Mp4Layout layout;
        unsigned char* block = NULL;
        size_t moovSize = 0, growth = 0;
        Mp4Mended mended;
        outcome = MendIndex(&in, chapters, &layout, &block, &moovSize, &growth, &mended);
        if (outcome == kMendMended)
            outcome = ReplaceWithCopy(path, wide, &in, layout, block, moovSize + growth, mended);
        if (block != NULL)
            HeapFree(GetProcessHeap(), 0, block);
        if (in != INVALID_HANDLE_VALUE)
            CloseHandle(in);
    }
    FreeWidePath(wide);
    return outcome;
}

HANDLE StartMp4Mend(const char* path, const Mp4Chapters* chapters)
{
    MendJob* job = static_cast<MendJob*>(HeapAlloc(GetProcessHeap(), 0, sizeof(MendJob)));
    if (job == NULL)
        return NULL;
    job->Path = path;
    job->Chapters = chapters;
    HANDLE thread = CreateThread(NULL, kMendStackBytes, MendThread, job,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, NULL);
    if (thread == NULL)
        HeapFree(GetProcessHeap(), 0, job);
    return thread;
}

int Mp4MendOutcome(HANDLE mend)
{
    DWORD code = STILL_ACTIVE;
    if (!GetExitCodeThread(mend, &code) || code > kMendNotRun)
        return kMendNotRun;
    return static_cast<int>(code);
}
