// Stands in for VLC.EXE in the end-to-end tests: records how it was started,
// then waits, writes its output and exits as the control file says.
//
// C:\fakevlc\control.txt holds "EXITCODE WAITMS [BYTES]"; WAITMS -1 waits until
// C:\fakevlc\release exists. Before it exits it writes BYTES bytes to the
// destination of its stream-output chain, read as VLC reads it; BYTES -1
// writes nothing, and without BYTES an exit code 0 writes a real-sized file.
// Like VLC's Windows entry point it reads its command line as UTF-16; what it
// records is UTF-8, and it writes the destination through the wide file API,
// so any name arrives as VLC would see it.
// Each start N writes C:\fakevlc\call-N.txt:
//   line=<the whole command line>
//   title=<the console title>
//   arg=<one line per argument, split as Windows splits it>
// and C:\fakevlc\done-N.txt when it is about to exit.
//
// For the benchmark only: with E2E_FAKE_VLC_MARKS=PREFIX in the environment it
// also writes PREFIXstart first thing and PREFIXend last thing, and each time
// waits for the mark's ".ack" file, so that a reader can take the parent's
// processor time at both edges of the run.
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "SoutChain.h"

using e2e::FindChainDestination;

namespace {

const char kDir[] = "C:\\fakevlc\\";
const int kRealOutputBytes = 256 * 1024;

std::string Narrow(const wchar_t* text)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
    if (n <= 0)
        return std::string();
    std::string narrow(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &narrow[0], n, NULL, NULL);
    narrow.resize(static_cast<size_t>(n - 1));
    return narrow;
}

std::wstring Wide(const std::string& utf8)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, NULL, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], n);
    wide.resize(static_cast<size_t>(n - 1));
    return wide;
}

std::string PathOf(const char* name)
{
    return std::string(kDir) + name;
}

void ReadControl(int* exitCode, int* waitMs, int* outputBytes)
{
    *exitCode = 0;
    *waitMs = 0;
    *outputBytes = kRealOutputBytes;
    FILE* f = fopen(PathOf("control.txt").c_str(), "r");
    if (!f)
        return;
    int read = fscanf(f, "%d %d %d", exitCode, waitMs, outputBytes);
    if (read < 2)
        *waitMs = 0;
    if (read < 3)
        *outputBytes = *exitCode == 0 ? kRealOutputBytes : -1;
    fclose(f);
}

// Written under a temporary name and renamed, so a reader never sees half a file.
void WriteWhole(const std::string& path, const std::string& content)
{
    std::string temp = path + ".tmp";
    FILE* f = fopen(temp.c_str(), "wb");
    if (!f)
        return;
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
    MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

int NextCallNumber()
{
    for (int n = 1;; ++n) {
        char name[64];
        snprintf(name, sizeof name, "call-%d.txt", n);
        if (GetFileAttributesA(PathOf(name).c_str()) == INVALID_FILE_ATTRIBUTES)
            return n;
    }
}

std::string DescribeStart()
{
    std::string record = "line=" + Narrow(GetCommandLineW()) + "\n";
    static wchar_t title[32768 + 64];
    title[0] = L'\0';
    GetConsoleTitleW(title, sizeof title / sizeof title[0]);
    record += "title=" + Narrow(title) + "\n";
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 0; argv && i < argc; ++i)
        record += "arg=" + Narrow(argv[i]) + "\n";
    LocalFree(argv);
    return record;
}

std::string Destination()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::string chain;
    for (int i = 1; argv && i < argc; ++i) {
        std::string arg = Narrow(argv[i]);
        if (arg.compare(0, 6, ":sout=") == 0)
            chain = arg.substr(6);
    }
    LocalFree(argv);
    return FindChainDestination(chain).Path;
}

void WriteOutput(int bytes)
{
    std::string path = Destination();
    if (bytes < 0 || path.empty())
        return;
    FILE* f = _wfopen(Wide(path).c_str(), L"wb");
    if (!f)
        return;
    std::string block(4096, 'V');
    for (int left = bytes; left > 0; left -= static_cast<int>(block.size()))
        fwrite(block.data(), 1, left < 4096 ? left : 4096, f);
    fclose(f);
}

void Wait(int waitMs)
{
    if (waitMs >= 0) {
        Sleep(static_cast<DWORD>(waitMs));
        return;
    }
    // Released by the driver; give up after two minutes so nothing hangs.
    for (int i = 0; i < 2400; ++i) {
        if (GetFileAttributesA(PathOf("release").c_str()) != INVALID_FILE_ATTRIBUTES)
            return;
        Sleep(50);
    }
}

// Gives up after two minutes so that a reader that went away hangs nothing.
void Handshake(const char* mark)
{
    const char* prefix = getenv("E2E_FAKE_VLC_MARKS");
    if (!prefix || !*prefix)
        return;
    std::string path = std::string(prefix) + mark;
    std::string ack = path + ".ack";
    FILE* f = fopen(path.c_str(), "w");
    if (!f)
        return;
    fclose(f);
    for (int i = 0; i < 120000 && GetFileAttributesA(ack.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(1);
}

}  // namespace

int main()
{
    Handshake("start");
    CreateDirectoryA(kDir, NULL);
    int exitCode = 0;
    int waitMs = 0;
    int outputBytes = 0;
    ReadControl(&exitCode, &waitMs, &outputBytes);
    int n = NextCallNumber();
    char name[64];
    snprintf(name, sizeof name, "call-%d.txt", n);
    WriteWhole(PathOf(name), DescribeStart());
    Wait(waitMs);
    WriteOutput(outputBytes);
    snprintf(name, sizeof name, "done-%d.txt", n);
    WriteWhole(PathOf(name), "done\n");
    Handshake("end");
    return exitCode;
}
