// Stands in for VLC.EXE in the end-to-end tests: records how it was started,
// then waits and exits as the control file says.
//
// C:\fakevlc\control.txt holds "EXITCODE WAITMS"; WAITMS -1 waits until
// C:\fakevlc\release exists. Each start N writes C:\fakevlc\call-N.txt:
//   line=<the whole command line>
//   title=<the console title>
//   arg=<one line per argument, split as Windows splits it>
// and C:\fakevlc\done-N.txt when it is about to exit.
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <string.h>

#include <string>

namespace {

const char kDir[] = "C:\\fakevlc\\";

std::string Narrow(const wchar_t* text)
{
    char buffer[8192];
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof buffer, NULL, NULL);
    return n > 0 ? std::string(buffer) : std::string();
}

std::string PathOf(const char* name)
{
    return std::string(kDir) + name;
}

void ReadControl(int* exitCode, int* waitMs)
{
    *exitCode = 0;
    *waitMs = 0;
    FILE* f = fopen(PathOf("control.txt").c_str(), "r");
    if (!f)
        return;
    if (fscanf(f, "%d %d", exitCode, waitMs) != 2)
        *waitMs = 0;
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
    char title[4096] = "";
    GetConsoleTitleA(title, sizeof title);
    record += std::string("title=") + title + "\n";
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 0; argv && i < argc; ++i)
        record += "arg=" + Narrow(argv[i]) + "\n";
    LocalFree(argv);
    return record;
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

}  // namespace

int main()
{
    CreateDirectoryA(kDir, NULL);
    int exitCode = 0;
    int waitMs = 0;
    ReadControl(&exitCode, &waitMs);
    int n = NextCallNumber();
    char name[64];
    snprintf(name, sizeof name, "call-%d.txt", n);
    WriteWhole(PathOf(name), DescribeStart());
    Wait(waitMs);
    snprintf(name, sizeof name, "done-%d.txt", n);
    WriteWhole(PathOf(name), "done\n");
    return exitCode;
}
