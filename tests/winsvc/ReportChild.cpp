// Started by the runner tests: writes what it was started with into the file
// named first on its command line, optionally sleeps, and exits with the code
// given second.
//   ReportChild.exe REPORTFILE EXITCODE [SLEEPMS [EVENTHANDLE [ANYTHING...]]]
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

namespace {

void Field(FILE* out, const char* name, unsigned long value)
{
    fprintf(out, "%s=%lu\n", name, value);
}

void Text(FILE* out, const char* name, const char* value)
{
    fprintf(out, "%s=%s\n", name, value ? value : "(null)");
}

// Signals the parent's event if its handle value was inherited; the parent
// then sees the event set.
void SignalInherited(const char* text)
{
    SetEvent(reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(strtoul(text, NULL, 0))));
}

void WriteReport(const char* path)
{
    FILE* out = fopen(path, "wb");
    if (!out)
        return;
    STARTUPINFOA info;
    GetStartupInfoA(&info);
    static char title[32768 + 64];
    DWORD titleLength = GetConsoleTitleA(title, sizeof title);
    char directory[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, directory);
    char probe[256] = "";
    GetEnvironmentVariableA("TESMORA_PROBE", probe, sizeof probe);

    Text(out, "commandline", GetCommandLineA());
    Text(out, "consoletitle", titleLength ? title : "");
    Field(out, "hasconsole", GetConsoleWindow() != NULL);
    Text(out, "directory", directory);
    Text(out, "probe", probe);
    Field(out, "cb", info.cb);
    Text(out, "lpTitle", info.lpTitle);
    Text(out, "lpDesktop", info.lpDesktop);
    Field(out, "dwX", info.dwX);
    Field(out, "dwY", info.dwY);
    Field(out, "dwXSize", info.dwXSize);
    Field(out, "dwYSize", info.dwYSize);
    Field(out, "dwXCountChars", info.dwXCountChars);
    Field(out, "dwYCountChars", info.dwYCountChars);
    Field(out, "dwFillAttribute", info.dwFillAttribute);
    Field(out, "dwFlags", info.dwFlags);
    Field(out, "wShowWindow", info.wShowWindow);
    fclose(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    WriteReport(argv[1]);
    if (argc > 4)
        SignalInherited(argv[4]);
    if (argc > 3)
        Sleep(strtoul(argv[3], NULL, 10));
    return static_cast<int>(strtoul(argv[2], NULL, 0));
}
