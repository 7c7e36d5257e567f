// VLC.EXE for a Wine prefix that hands its command line over to the Linux VLC
// (a test and demo tool, not part of Tesmora).
//
// It splits its command line as VLC's Windows entry point does
// (GetCommandLineW, CommandLineToArgvW), maps the Windows paths in the
// arguments to the Linux paths behind them through Wine's own mapping (drive
// letters and dosdevices): the folder of a "dvdsimple:///D:..." location
// (its title part kept), a source file, and the destination of a :sout chain
// at either nesting, also in the long-path form ("\\?\C:\..."), written back
// as the composition writes it. Anything it cannot map goes on unchanged.
// vlc-handover.sh beside it then runs the Linux VLC; this program ends with
// VLC's exit code.
//
// Wine gives a Windows program no handle and no exit code of a Linux child,
// so the two halves meet in files beside this one, named after its process:
//   run-N.args   the arguments after the program's name, UTF-8, each ended by a NUL
//   run-N.pid    the Linux side's process id, written first thing
//   run-N.code   VLC's exit code, written when it has ended
// handover.log beside it tells what ran: the command line, every mapping, the
// Linux command, VLC's process id (also in vlc.pid while it runs), the exit
// code. VLC's own messages go to vlc-output.log.
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "SoutChain.h"

namespace {

// The Linux side ended, or never started, without an exit code.
const int kNoLinuxSide = 1;
const DWORD kStartMs = 20000;

typedef char*(CDECL* UnixFileNameFn)(LPCWSTR);
typedef WCHAR*(CDECL* DosFileNameFn)(LPCSTR);
UnixFileNameFn gUnixFileName;
DosFileNameFn gDosFileName;

std::string Utf8(const std::wstring& text)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), NULL, 0,
                                NULL, NULL);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n, NULL,
                        NULL);
    return out;
}

std::wstring Wide(const std::string& text)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), NULL, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

std::string UnixName(const std::wstring& path)
{
    char* name = gUnixFileName ? gUnixFileName(path.c_str()) : NULL;
    if (!name)
        return "";
    std::string out = name;
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

std::wstring DosName(const std::string& path)
{
    WCHAR* name = gDosFileName ? gDosFileName(path.c_str()) : NULL;
    if (!name)
        return L"";
    std::wstring out = name;
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

bool IsWindowsPath(const std::string& text)
{
    return text.size() >= 3 && ((text[0] | 0x20) >= 'a' && (text[0] | 0x20) <= 'z') &&
           text[1] == ':' && (text[2] == '\\' || text[2] == '/');
}

// Wine maps a path only as far as its folders exist. For a folder that does
// not, the deepest one that does is mapped and the rest appended as written,
// so that VLC fails on it there as it would on Windows. Empty: no drive of
// Wine's holds it.
std::string LinuxPathOf(const std::string& windowsPath)
{
    std::wstring path = Wide(windowsPath);
    std::string rest;
    for (;;) {
        std::string mapped = UnixName(path);
        if (!mapped.empty()) {
            if (rest.empty())
                return mapped;
            if (mapped.back() != '/')
                mapped += '/';
            return mapped + rest;
        }
        size_t cut = path.find_last_of(L"\\/");
        if (cut == std::wstring::npos || path.size() <= 3)
            return "";
        std::string name = Utf8(path.substr(cut + 1));
        if (!name.empty())
            rest = rest.empty() ? name : name + "/" + rest;
        path.erase(cut == 2 ? 3 : cut);
    }
}

// VLC reads the folder of a dvdsimple location as a URI's path: anything
// but the plainest letters goes percent-encoded, and VLC decodes it again.
std::string UriPath(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~' || c == '/' || c == ':';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string MapDvdLocation(const std::string& arg)
{
    const std::string scheme = "dvdsimple:///";
    size_t hash = arg.find('#');
    std::string folder = arg.substr(scheme.size(), hash == std::string::npos ? std::string::npos
                                                                             : hash - scheme.size());
    if (folder.size() == 2)
        folder += '\\';  // the drive's root
    if (!IsWindowsPath(folder))
        return arg;
    std::string unixPath = LinuxPathOf(folder);
    if (unixPath.empty())
        return arg;
    while (unixPath.size() > 1 && unixPath.back() == '/')
        unixPath.pop_back();
    return "dvdsimple://" + UriPath(unixPath) + (hash == std::string::npos ? "" : arg.substr(hash));
}

// A destination in the long-path form ("\\?\C:\..."), which VLC on Windows
// hands to the file system as it is, as the plain path behind it.
std::string WithoutLongPrefix(const std::string& path)
{
    return path.compare(0, 4, "\\\\?\\") == 0 ? path.substr(4) : path;
}

std::string MapChain(const std::string& arg, size_t chainStart)
{
    const std::string chain = arg.substr(chainStart);
    const e2e::ChainDestination destination = e2e::FindChainDestination(chain);
    const std::string path = WithoutLongPrefix(destination.Path);
    if (!destination.Found || !IsWindowsPath(path))
        return arg;
    std::string unixPath = LinuxPathOf(path);
    if (unixPath.empty())
        return arg;
    return arg.substr(0, chainStart) + e2e::WithChainDestination(chain, unixPath);
}

std::string MapArgument(const std::string& arg)
{
    if (arg.compare(0, 13, "dvdsimple:///") == 0)
        return MapDvdLocation(arg);
    if (arg.compare(0, 6, ":sout=") == 0)
        return MapChain(arg, 6);
    if (arg.compare(0, 7, "--sout=") == 0)
        return MapChain(arg, 7);
    if (IsWindowsPath(arg)) {
        std::string unixPath = LinuxPathOf(arg);
        return unixPath.empty() ? arg : unixPath;
    }
    return arg;
}

bool WriteWhole(const std::wstring& path, const std::string& content)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, NULL);
    CloseHandle(file);
    return ok && written == content.size();
}

bool ReadWhole(const std::wstring& path, std::string* content)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char buffer[256];
    DWORD n = 0;
    content->clear();
    while (ReadFile(file, buffer, sizeof buffer, &n, NULL) && n > 0)
        content->append(buffer, n);
    CloseHandle(file);
    return true;
}

void Log(const std::wstring& log, const std::string& line)
{
    HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              NULL, OPEN_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return;
    std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, NULL);
    CloseHandle(file);
}

bool LinuxProcessAlive(const std::string& pid)
{
    std::wstring entry = DosName("/proc/" + pid);
    return !entry.empty() && GetFileAttributesW(entry.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool ReadCode(const std::wstring& base, int* code)
{
    std::string text;
    if (!ReadWhole(base + L".code", &text) || text.empty())
        return false;
    *code = atoi(text.c_str());
    return true;
}

// Polls for the exit code; the Linux side's process tells whether one can
// still come.
int WaitForCode(const std::wstring& base, const std::wstring& log)
{
    DWORD start = GetTickCount();
    std::string pid;
    for (int round = 0;; ++round) {
        int code = 0;
        if (ReadCode(base, &code))
            return code;
        if (pid.empty()) {
            ReadWhole(base + L".pid", &pid);
            while (!pid.empty() && (pid.back() == '\n' || pid.back() == '\r'))
                pid.pop_back();
            if (pid.empty() && GetTickCount() - start > kStartMs) {
                Log(log, "the Linux side did not start");
                return kNoLinuxSide;
            }
        } else if (round % 20 == 0 && !LinuxProcessAlive(pid)) {
            if (ReadCode(base, &code))
                return code;
            Log(log, "the Linux side " + pid + " ended without an exit code");
            return kNoLinuxSide;
        }
        Sleep(50);
    }
}

std::wstring FolderOfThisProgram()
{
    wchar_t path[32768];
    DWORD n = GetModuleFileNameW(NULL, path, 32768);
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

std::string Timestamp()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    char text[64];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour,
             t.wMinute, t.wSecond);
    return text;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    gUnixFileName = reinterpret_cast<UnixFileNameFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")));
    gDosFileName = reinterpret_cast<DosFileNameFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")));

    const std::wstring folder = FolderOfThisProgram();
    const std::wstring log = folder + L"handover.log";
    Log(log, "== " + Timestamp());
    Log(log, "windows: " + Utf8(GetCommandLineW()));
    if (!gUnixFileName || !gDosFileName) {
        Log(log, "not on Wine: nothing to hand over to");
        return kNoLinuxSide;
    }

    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::string args;
    for (int i = 1; argv && i < argc; ++i) {
        const std::string arg = Utf8(argv[i]);
        const std::string mapped = MapArgument(arg);
        Log(log, mapped == arg ? "arg: " + arg : "arg: " + arg + "\n  -> " + mapped);
        args += mapped;
        args += '\0';
    }
    LocalFree(argv);

    wchar_t name[32];
    swprintf(name, 32, L"run-%lu", GetCurrentProcessId());
    const std::wstring base = folder + name;
    DeleteFileW((base + L".code").c_str());
    DeleteFileW((base + L".pid").c_str());
    const std::string script = UnixName(folder + L"vlc-handover.sh");
    const std::wstring bash = DosName("/bin/bash");
    if (!WriteWhole(base + L".args", args) || script.empty() || bash.empty()) {
        Log(log, "cannot prepare the run beside " + Utf8(folder));
        return kNoLinuxSide;
    }
    SetEnvironmentVariableW(L"TESMORA_HANDOVER_RUN", Wide(UnixName(base)).c_str());
    SetEnvironmentVariableW(L"TESMORA_HANDOVER_LOG", Wide(UnixName(log)).c_str());

    // Only the script's name goes through Wine's split for a Linux program.
    std::wstring command = L"bash \"" + Wide(script) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    int code = kNoLinuxSide;
    if (CreateProcessW(bash.c_str(), &command[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                       &process)) {
        if (process.hProcess)
            CloseHandle(process.hProcess);
        if (process.hThread)
            CloseHandle(process.hThread);
        code = WaitForCode(base, log);
    } else {
        Log(log, "cannot start " + Utf8(bash));
    }
    for (const wchar_t* suffix : {L".args", L".pid", L".code"})
        DeleteFileW((base + suffix).c_str());
    return code;
}
