#include "winsvc/Mp4Mend.h"

#include <string.h>

#include "mp4/Mp4Mend.h"
#include "text/TextOps.h"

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

// The mended copy, made in the folder of path under a name of the mend's
// own (its name in temp); INVALID_HANDLE_VALUE when it cannot be made. Held
// open without sharing while it is written, so a second mend in the folder
// at the same time fails; one left behind by a mend that never ended is
// replaced. The name is no longer than the program's output names, so it
// fits wherever they do.
HANDLE CreateBeside(const char* path, char* temp, size_t cap)
{
    static const char kName[] = "~Tesmora-mend.tmp";
    char* name = NULL;
    DWORD length = GetFullPathNameA(path, static_cast<DWORD>(cap), temp, &name);
    if (length == 0 || length >= cap || name == NULL ||
        static_cast<size_t>(name - temp) + sizeof kName > cap)
        return INVALID_HANDLE_VALUE;
    memcpy(name, kName, sizeof kName);
    return CreateFileA(temp, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, NULL);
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

int MendMp4File(const char* path, const Mp4Chapters* chapters)
{
    HANDLE in = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
    if (in == INVALID_HANDLE_VALUE)
        return kMendLeftAsWritten;
    int outcome = kMendLeftAsWritten;
    LARGE_INTEGER size;
    Mp4Layout layout;
    unsigned char* moov = NULL;
    size_t moovSize = 0;
    const size_t growth = Mp4MaxGrowth(chapters != NULL ? chapters->Count : 0);
    Mp4Mended mended;
    // One block: the moov, room for it to grow and the chapters' samples,
    // then the copy's buffer.
    if (GetFileSizeEx(in, &size) &&
        FindMp4Moov(ReadFromFile, &in, static_cast<Mp4Offset>(size.QuadPart), &layout) &&
        layout.MoovSize <= kMaxMoovBytes) {
        moovSize = static_cast<size_t>(layout.MoovSize);
        moov = static_cast<unsigned char*>(
            HeapAlloc(GetProcessHeap(), 0, moovSize + growth + kCopyBytes));
    }
    int result = kMp4LeftAlone;
    if (moov != NULL && ReadMp4Bytes(ReadFromFile, &in, layout.MoovAt, moov, moovSize))
        result = MendMp4Moov(&layout, moov, moovSize + growth, chapters, ReadFromFile, &in, &mended);
    if (result == kMp4NotNeeded)
        outcome = kMendNotNeeded;
    char temp[kPathTextCap];
    HANDLE out = result == kMp4Mended ? CreateBeside(path, temp, sizeof temp) : INVALID_HANDLE_VALUE;
    if (out != INVALID_HANDLE_VALUE) {
        bool written = WriteMendedMp4(&layout, moov, &mended, ReadFromFile, &in, WriteToFile, &out,
                                      moov + moovSize + growth, kCopyBytes) &&
                       FlushFileBuffers(out);
        written = CloseHandle(out) && written;
        // The original is replaced only once closed.
        CloseHandle(in);
        in = INVALID_HANDLE_VALUE;
        if (written && MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            outcome = kMendMended;
        else
            DeleteFileA(temp);
    }
    if (moov != NULL)
        HeapFree(GetProcessHeap(), 0, moov);
    if (in != INVALID_HANDLE_VALUE)
        CloseHandle(in);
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
    if (!GetExitCodeThread(mend, &code) || code > kMendLeftAsWritten)
        return kMendLeftAsWritten;
    return static_cast<int>(code);
}
