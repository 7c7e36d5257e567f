/*
 * Drives the program under test from another process, using window messages, while a fake VLC
 * stands at the path of the real one. The two sides of the fake meet in one folder: the kit writes
 * files there to steer it and reads back the numbered files that tell of each call. Saved settings
 * are read and written straight in the registry. Installing the fake comes first, since it creates
 * that folder; starting the program then gives the App that the window helpers work on, and Kill
 * closes its handles. Calls that may open a modal box are posted instead of sent, because a sent
 * message returns only after its handler has.
 */
#include "E2eKit.h"

#include <dbt.h>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <regex>
#include <string>

#include <gtest/gtest.h>

namespace e2e {

namespace {

const char kFakeDir[] = "C:\\fakevlc\\";
const char kVlcDir[] = "C:\\Program Files\\VideoLAN\\VLC";
const char kVlcExe[] = "C:\\Program Files\\VideoLAN\\VLC\\VLC.EXE";
const char kSettingsKey[] = "SOFTWARE\\Tavrin\\Tesmora";

// An unset variable and an empty one both give "", so callers need to test for empty alone.
std::string Env(const char* name)
{
    const char* value = getenv(name);
    return value ? value : "";
}

std::string FakePath(const char* name)
{
    return std::string(kFakeDir) + name;
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A file that is missing or cannot be opened reads as empty text, which lets WaitForVlcCall poll
// with it before the file exists.
std::string ReadFile(const std::string& path)
{
    std::string content;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return content;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        content.append(buffer, n);
    fclose(f);
    return content;
}

// ASSERT_TRUE leaves only this function, and only a void one may use it; a caller goes on after
// the failure is recorded.
void WriteFile(const std::string& path, const std::string& content)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f != NULL) << path;
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
}

std::string ClassOf(HWND window)
{
    char name[256] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

struct BoxSearch {
    HWND Main;
    std::vector<HWND> Found;
};

// #32770 is the window class of the system's dialogs and message boxes. The main window is left
// out by its handle, and hidden boxes do not count. TRUE keeps the enumeration going, so that all
// open boxes are gathered.
BOOL CALLBACK CollectBox(HWND window, LPARAM data)
{
    BoxSearch* search = reinterpret_cast<BoxSearch*>(data);
    if (window != search->Main && IsWindowVisible(window) && ClassOf(window) == "#32770")
        search->Found.push_back(window);
    return TRUE;
}

std::vector<HWND> Boxes(const App& app)
{
    BoxSearch search = {app.Window, {}};
    EnumThreadWindows(app.Process.dwThreadId, CollectBox, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

// The ten characters compared are the whole prefix, with its last blank. FALSE stops the
// enumeration at the first match; without a match the handle behind data keeps its value, which
// Start relies on while polling.
BOOL CALLBACK FindMain(HWND window, LPARAM data)
{
    char title[256] = "";
    GetWindowTextA(window, title, sizeof title);
    if (IsWindowVisible(window) && strncmp(title, "Tesmora - ", 10) == 0) {
        *reinterpret_cast<HWND*>(data) = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindEdit(HWND window, LPARAM data)
{
    if (ClassOf(window) != "Edit")
        return TRUE;
    *reinterpret_cast<HWND*>(data) = window;
    return FALSE;
}

// Prints one window for the log; WaitForBox lists the program's windows with it when the awaited
// box does not come.
BOOL CALLBACK ListWindow(HWND window, LPARAM)
{
    char title[256] = "";
    GetWindowTextA(window, title, sizeof title);
    printf("window %p class %s visible %d enabled %d title \"%s\"\n", static_cast<void*>(window),
           ClassOf(window).c_str(), IsWindowVisible(window), IsWindowEnabled(window), title);
    return TRUE;
}

}  // namespace

const int kInputIds[13] = {1, 6, 103, 104, 105, 107, 106, 101, 109, 111, 112, 110, 102};

// The length -1 makes the system count the closing null too: "ab" gives n = 3, and the resize cuts
// the string back to 2. A failed conversion gives n = 0, and the single null then shrinks to an
// empty string.
std::wstring Wide(const std::string& utf8)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, NULL, 0);
    std::wstring wide(n > 0 ? n : 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], n);
    wide.resize(wcslen(wide.c_str()));
    return wide;
}

// The reverse of Wide, with the same handling of the closing null and of a failed conversion.
std::string Utf8(const std::wstring& wide)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, NULL, 0, NULL, NULL);
    std::string utf8(n > 0 ? n : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &utf8[0], n, NULL, NULL);
    utf8.resize(strlen(utf8.c_str()));
    return utf8;
}

// The search starts at index 3, behind "C:\". For C:\a\b it finds the backslash at 4 and creates
// C:\a, then C:\a\b after the loop. Failures on the way are ignored, as parents mostly exist; the
// last folder decides the result.
bool MakeFolder(const std::string& path)
{
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryW(Wide(path.substr(0, at)).c_str(), NULL);
    return CreateDirectoryW(Wide(path).c_str(), NULL) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool MakeFile(const std::string& path, size_t bytes)
{
    FILE* f = _wfopen(Wide(path).c_str(), L"wb");
    if (!f)
        return false;
    std::string block(bytes, 'F');
    fwrite(block.data(), 1, block.size(), f);
    fclose(f);
    return true;
}

bool PathExists(const std::string& path)
{
    return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Gives -1 for a path that cannot be read, which keeps it apart from an empty file's 0. The size
// comes in two 32-bit halves: high 1 and low 0 make 4294967296.
long long FileBytes(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void RemoveFile(const std::string& path)
{
    DeleteFileW(Wide(path).c_str());
}

std::string UserProfile()
{
    char path[MAX_PATH] = "";
    ExpandEnvironmentStringsA("%USERPROFILE%", path, sizeof path);
    return path;
}

std::string DesktopFile(const char* name)
{
    return UserProfile() + "\\Desktop\\" + name;
}

const char* VlcPath()
{
    return kVlcExe;
}

// Also resets what an earlier test left behind: the behaviour, the HTTP script and the numbered
// call files. Being void with ASSERT inside, it returns early if the fake cannot be copied, and
// nothing after that point is prepared.
void InstallFakeVlc()
{
    CreateDirectoryA("C:\\Program Files\\VideoLAN", NULL);
    CreateDirectoryA(kVlcDir, NULL);
    std::string fake = Env("E2E_FAKE_VLC");
    ASSERT_FALSE(fake.empty()) << "E2E_FAKE_VLC is not set";
    // The fake VLC of the test before may still be ending, its exe in use
    // until it has.
    ASSERT_TRUE(WaitUntil([&] { return CopyFileA(fake.c_str(), kVlcExe, FALSE) != 0; }, 5000))
        << fake;
    // A 64-bit Windows looks there first; a 32-bit prefix has no such folder.
    char folder64[MAX_PATH] = "";
    ExpandEnvironmentStringsA("%ProgramW6432%", folder64, sizeof folder64);
    // An undefined variable is left in the text as it was written, so a leading '%' means there is
    // no such folder on this system.
    if (folder64[0] != '%' && folder64[0] != '\0') {
        std::string dir = std::string(folder64) + "\\VideoLAN";
        CreateDirectoryA(dir.c_str(), NULL);
        dir += "\\VLC";
        CreateDirectoryA(dir.c_str(), NULL);
        CopyFileA(fake.c_str(), (dir + "\\VLC.EXE").c_str(), FALSE);
    }
    // The folder has to exist before SetVlcBehaviour, which fails when it cannot write
    // control.txt.
    CreateDirectoryA(kFakeDir, NULL);
    SetVlcBehaviour(0, 0);
    SetVlcHttp(NULL);
    ForgetVlcCalls();
}

void RemoveFakeVlc()
{
    DeleteFileA(kVlcExe);
    char fake64[MAX_PATH] = "";
    // Where the variable is undefined, the path keeps its percent signs, names no file, and the
    // deletion has no effect.
    ExpandEnvironmentStringsA("%ProgramW6432%\\VideoLAN\\VLC\\VLC.EXE", fake64, sizeof fake64);
    DeleteFileA(fake64);
}

// Writes the one control line, leaving out trailing fields that have their defaults. The fields go
// by position, so a skipped text forces the output size to be written too: exit code 3, wait 500,
// default output and skipped "x" give "3 500 262144 x".
void SetVlcBehaviour(int exitCode, int waitMs, int outputBytes, const char* skipped)
{
    char text[320];
    if (outputBytes == kDefaultOutput && skipped == NULL)
        snprintf(text, sizeof text, "%d %d\n", exitCode, waitMs);
    else if (skipped == NULL)
        snprintf(text, sizeof text, "%d %d %d\n", exitCode, waitMs, outputBytes);
    else
        snprintf(text, sizeof text, "%d %d %d %s\n", exitCode, waitMs,
                 outputBytes == kDefaultOutput ? 256 * 1024 : outputBytes, skipped);
    WriteFile(FakePath("control.txt"), text);
    // A release meant for an earlier run is withdrawn, so ReleaseVlc has to be called after this
    // function.
    DeleteFileA(FakePath("release").c_str());
}

// Cuts the first run of the four HTTP options out of text and reports it through found, which may
// be NULL. The pattern needs them in exactly this order, each followed by one blank. The last
// blank is cut as well, so the text around them closes up without a double one.
std::string WithoutHttpOptions(const std::string& text, HttpOptions* found)
{
    static const std::regex options(
        "--extraintf=http --http-host=127\\.0\\.0\\.1 --http-port=([0-9]+) "
        "--http-password=([A-Za-z0-9]+) ");
    std::smatch match;
    HttpOptions none;
    HttpOptions& got = found ? *found : none;
    // Cleared before the search, so text without the options leaves an empty Text and no values
    // from an earlier call.
    got = HttpOptions();
    if (!std::regex_search(text, match, options))
        return text;
    got.Text = match[0];
    got.Port = atoi(match[1].str().c_str());
    got.Password = match[2];
    return text.substr(0, static_cast<size_t>(match.position(0))) +
           text.substr(static_cast<size_t>(match.position(0) + match.length(0)));
}

// NULL removes the script, so that a later test does not inherit it.
void SetVlcHttp(const char* script)
{
    if (script)
        WriteFile(FakePath("http.txt"), script);
    else
        DeleteFileA(FakePath("http.txt").c_str());
}

std::string VlcHttpRequests(int number)
{
    char name[64];
    snprintf(name, sizeof name, "http-%d.txt", number);
    return ReadFile(FakePath(name));
}

void ReleaseVlc()
{
    WriteFile(FakePath("release"), "go\n");
}

// Clears numbers 1 to 99. VlcCallCount starts from call-1.txt, so a file left there would count as
// a call of the next test.
void ForgetVlcCalls()
{
    for (int n = 1; n < 100; ++n) {
        char name[64];
        snprintf(name, sizeof name, "call-%d.txt", n);
        DeleteFileA(FakePath(name).c_str());
        snprintf(name, sizeof name, "done-%d.txt", n);
        DeleteFileA(FakePath(name).c_str());
        snprintf(name, sizeof name, "http-%d.txt", n);
        DeleteFileA(FakePath(name).c_str());
    }
    DeleteFileA(FakePath("release").c_str());
}

// Counts up to the first gap: with call-1.txt and call-2.txt present and call-3.txt missing the
// answer is 2, whatever higher numbers exist.
int VlcCallCount()
{
    int n = 0;
    for (;;) {
        char name[64];
        snprintf(name, sizeof name, "call-%d.txt", n + 1);
        if (!Exists(FakePath(name)))
            return n;
        ++n;
    }
}

// Takes the file as complete once it holds a title line that is not its first line. After a
// timeout the failure is recorded and whatever was read is still parsed, so the fields of the
// result may be empty. The HTTP options are moved from the line, title and arguments into Http,
// which lets tests compare the rest without the port and password.
VlcCall WaitForVlcCall(int number)
{
    char name[64];
    snprintf(name, sizeof name, "call-%d.txt", number);
    std::string path = FakePath(name);
    VlcCall call;
    std::string content;
    // Read until whole: a reader on Wine may come between the writer's rename and its end.
    EXPECT_TRUE(WaitUntil([&] {
        content = ReadFile(path);
        return content.find("\ntitle=") != std::string::npos;
    })) << "VLC was not started";
    // Each line is sorted by its prefix, and the arguments keep their order. Lines with other
    // prefixes are skipped, and a last line without a line break still counts.
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        if (line.compare(0, 5, "line=") == 0)
            call.Line = line.substr(5);
        else if (line.compare(0, 6, "title=") == 0)
            call.Title = line.substr(6);
        else if (line.compare(0, 4, "arg=") == 0)
            call.Args.push_back(line.substr(4));
        start = end + 1;
    }
    // Only right behind the quoted path; anywhere else they stay in the line.
    const size_t behindPath = call.Line.find("\" ", 1);
    // The search for the closing quote began at 1 to pass the opening one. The options must
    // therefore start at behindPath + 2, just after the quote and the blank.
    HttpOptions http;
    const std::string rest = WithoutHttpOptions(call.Line, &http);
    if (!http.Text.empty() && behindPath != std::string::npos &&
        call.Line.compare(behindPath + 2, http.Text.size(), http.Text) == 0) {
        // The title loses the options only if it begins with this same path and option text; a
        // title of another form, or one too short to hold both, stays whole.
        const std::string head = call.Line.substr(0, behindPath + 2) + http.Text;
        if (call.Title.compare(0, head.size(), head) == 0)
            call.Title.erase(behindPath + 2, http.Text.size());
        call.Http = http;
        call.Line = rest;
        // Args[0] is the program and the options are the four arguments 1 to 4. More than four
        // arguments are required so that the erased range exists.
        if (call.Args.size() > 4 && call.Args[1].compare(0, 16, "--extraintf=http") == 0)
            call.Args.erase(call.Args.begin() + 1, call.Args.begin() + 5);
    }
    return call;
}

bool VlcCallDone(int number)
{
    char name[64];
    snprintf(name, sizeof name, "done-%d.txt", number);
    return Exists(FakePath(name));
}

// The result is ignored, since a key that is not there is already the wanted state.
void ClearSaved()
{
    RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
}

// Creates the key if needed. The number is stored as an unsigned DWORD; -1 becomes 0xFFFFFFFF, and
// the cast in ReadSaved turns it back into -1.
void SetSaved(const char* name, int value)
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, NULL, 0,
                                             KEY_ALL_ACCESS, NULL, &key, NULL));
    DWORD data = static_cast<DWORD>(value);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    RegCloseKey(key);
}

// True only for a value that exists and is a DWORD. With no key at all, *value is left untouched;
// with a key that lacks the name it becomes 0, so callers must go by the return value.
bool ReadSaved(const char* name, int* value)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD data = 0, size = sizeof data, type = 0;
    LONG result = RegQueryValueExA(key, name, NULL, &type, reinterpret_cast<BYTE*>(&data), &size);
    RegCloseKey(key);
    *value = static_cast<int>(data);
    return result == ERROR_SUCCESS && type == REG_DWORD;
}

namespace {

// This process's environment with the variables of values replaced (those
// with an empty value are left as they are), as a block of UTF-16.
std::vector<wchar_t> EnvironmentWith(const std::vector<std::pair<std::wstring, std::string>>& values)
{
    std::vector<wchar_t> block;
    wchar_t* own = GetEnvironmentStringsW();
    for (const wchar_t* entry = own; *entry != L'\0'; entry += wcslen(entry) + 1) {
        bool replaced = false;
        // The "=" is part of the comparison, so USERPROFILE does not match a longer name that
        // starts the same way. Case is ignored, as Windows does for variable names.
        for (const auto& value : values)
            replaced |= !value.second.empty() &&
                        _wcsnicmp(entry, (value.first + L"=").c_str(), value.first.size() + 1) == 0;
        if (!replaced)
            block.insert(block.end(), entry, entry + wcslen(entry) + 1);
    }
    FreeEnvironmentStringsW(own);
    for (const auto& value : values) {
        if (value.second.empty())
            continue;
        std::wstring variable = value.first + L"=" + Wide(value.second);
        // The extra character copied is the string's own closing null, which separates the entries
        // of the block.
        block.insert(block.end(), variable.c_str(), variable.c_str() + variable.size() + 1);
    }
    // An empty string after the last entry marks the end of the block.
    block.push_back(L'\0');
    return block;
}

}  // namespace

// Failures are recorded but an App is returned all the same, so a test should check it before
// relying on the window. The App owns the process and thread handles until Kill closes them.
App Start(const StartOptions& options)
{
    App app;
    std::string exe = Env("E2E_TESMORA");
    EXPECT_FALSE(exe.empty()) << "E2E_TESMORA is not set";
    std::string commandLine = "\"" + exe + "\"";
    if (!options.Arguments.empty())
        commandLine += " " + options.Arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    std::wstring wideLine = Wide(commandLine);
    // CreateProcessW may write into its command line, so it gets a writable copy with its own
    // closing null.
    std::vector<wchar_t> line(wideLine.begin(), wideLine.end());
    line.push_back(L'\0');
    // Stays empty when no folder is overridden; NULL is then passed and the program inherits this
    // process's environment. A block that is built holds UTF-16, hence the
    // CREATE_UNICODE_ENVIRONMENT flag.
    std::vector<wchar_t> environment;
    if (!options.UserProfile.empty() || !options.ProgramFiles.empty())
        environment = EnvironmentWith({{L"USERPROFILE", options.UserProfile},
                                       {L"ProgramFiles", options.ProgramFiles}});
    if (!CreateProcessW(NULL, line.data(), NULL, NULL, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        environment.empty() ? NULL : environment.data(),
                        Wide(options.Directory).c_str(), &startup, &app.Process)) {
        ADD_FAILURE() << "cannot start " << exe;
        return app;
    }
    // Being idle does not prove that the main window is up, so its title is polled for afterwards,
    // for up to 20 seconds.
    WaitForInputIdle(app.Process.hProcess, 10000);
    bool shown = WaitUntil([&] {
        EnumThreadWindows(app.Process.dwThreadId, FindMain, reinterpret_cast<LPARAM>(&app.Window));
        return app.Window != NULL;
    }, 20000);
    EXPECT_TRUE(shown) << "the main window did not appear";
    return app;
}

// Demands an exit code of 0 as well. A program still running reports STILL_ACTIVE, so a timeout
// fails both checks, and 1234 shows up if no code could be read. The handles stay open for Kill.
void WaitForExit(App& app, DWORD ms)
{
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(app.Process.hProcess, ms))
        << "the program did not end";
    DWORD code = 1234;
    GetExitCodeProcess(app.Process.hProcess, &code);
    EXPECT_EQ(0u, code);
}

// A wait of 0 ms only asks for the state and does not block.
bool HasExited(const App& app)
{
    return WaitForSingleObject(app.Process.hProcess, 0) == WAIT_OBJECT_0;
}

// May be called twice: the cleared process handle makes the second call return at once.
void Kill(App& app)
{
    if (!app.Process.hProcess)
        return;
    if (!HasExited(app)) {
        TerminateProcess(app.Process.hProcess, 99);
        // TerminateProcess only starts the ending, so this waits until the process and its hold on
        // files are gone.
        WaitForSingleObject(app.Process.hProcess, 5000);
    }
    CloseHandle(app.Process.hProcess);
    CloseHandle(app.Process.hThread);
    app.Process = PROCESS_INFORMATION();
}

HWND Item(const App& app, int id)
{
    return GetDlgItem(app.Window, id);
}

// The system carries WM_GETTEXT across processes, so a local buffer works. Text beyond 16383
// characters is cut, and characters outside the ANSI code page are lost; TextUtf8 keeps those.
std::string Text(HWND window)
{
    std::vector<char> buffer(16384, '\0');
    SendMessageA(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    return buffer.data();
}

std::string TextUtf8(HWND window)
{
    std::vector<wchar_t> buffer(16384, L'\0');
    SendMessageW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    return Utf8(buffer.data());
}

std::string BoxTextUtf8(HWND box)
{
    return TextUtf8(GetDlgItem(box, 0xFFFF));
}

std::string ItemTextUtf8(const App& app, int id, int index)
{
    wchar_t wide[1024] = L"";
    if (SendMessageW(Item(app, id), CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(wide)) == CB_ERR)
        return "<none>";
    return Utf8(wide);
}

std::string ItemText(const App& app, int id, int index)
{
    // From another process the item text comes back as UTF-16.
    wchar_t wide[1024] = L"";
    if (SendMessageW(Item(app, id), CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(wide)) == CB_ERR)
        return "<none>";
    // The code page is fixed at 1252, so expected texts with bytes such as \xA0 match whatever the
    // system's own code page is.
    char narrow[2048] = "";
    WideCharToMultiByte(1252, 0, wide, -1, narrow, sizeof narrow, NULL, NULL);
    return narrow;
}

int ItemCount(const App& app, int id)
{
    return static_cast<int>(SendMessageA(Item(app, id), CB_GETCOUNT, 0, 0));
}

// Gives -1 (CB_ERR) when nothing is selected.
int Selection(const App& app, int id)
{
    return static_cast<int>(SendMessageA(Item(app, id), CB_GETCURSEL, 0, 0));
}

bool Enabled(const App& app, int id)
{
    return IsWindowEnabled(Item(app, id)) != FALSE;
}

int CheckState(const App& app, int id)
{
    return static_cast<int>(SendMessageA(Item(app, id), BM_GETCHECK, 0, 0));
}

void SetText(const App& app, int id, const char* text)
{
    SendMessageA(Item(app, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

// CB_SETCURSEL does not notify the parent, so the notification is sent by hand. The call returns
// when the program has handled it, which means it would hang on a choice that opens a modal box;
// ChooseAsync is for those.
void Choose(const App& app, int id, int index)
{
    HWND list = Item(app, id);
    SendMessageA(list, CB_SETCURSEL, index, 0);
    SendMessageA(app.Window, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(list));
}

// The selection is set at once, but the notification is posted, so the test can go on to find and
// answer the box it opens.
void ChooseAsync(const App& app, int id, int index)
{
    HWND list = Item(app, id);
    SendMessageA(list, CB_SETCURSEL, index, 0);
    PostMessageA(app.Window, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(list));
}

// Like Choose, with the notification code left to the caller.
void Notify(const App& app, int id, int index, WORD code)
{
    HWND list = Item(app, id);
    SendMessageA(list, CB_SETCURSEL, index, 0);
    SendMessageA(app.Window, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(list));
}

void Click(const App& app, int id)
{
    SendMessageA(Item(app, id), BM_CLICK, 0, 0);
}

// Posted, so that a click which opens a modal box does not block the test; Click returns only
// after the handler has.
void ClickAsync(const App& app, int id)
{
    PostMessageA(Item(app, id), BM_CLICK, 0, 0);
}

void PressF1(const App& app)
{
    // What the system makes of a pressed F1 key; a posted WM_KEYDOWN is not
    // turned into it.
    const UINT keyF1 = 0x004D;  // WM_KEYF1
    PostMessageA(app.Window, keyF1, 0, 0);
}

// The last parameter describes the key as the keyboard would: repeat count 1 and scan code 1, with
// the two top bits set as well for the release.
void PressEsc(const App& app)
{
    PostMessageA(app.Window, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageA(app.Window, WM_KEYUP, VK_ESCAPE, 0xC0010001);
}

// Posted, because the program may answer with a confirmation box that the test still has to
// handle.
void CloseBox(const App& app)
{
    PostMessageA(app.Window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// Takes VK_SHIFT, VK_CONTROL, or 0 to release. Each hold must be followed by a call with 0, which
// also ends the attachment to the program's input.
void HoldKey(const App& app, int virtualKey)
{
    // Injected modifier keys are reset to the real keyboard's state, so the
    // key state is set on the program's own input thread instead.
    DWORD self = GetCurrentThreadId();
    // Attached threads share one key state, so what SetKeyboardState sets here is what the
    // program's thread sees.
    AttachThreadInput(self, app.Process.dwThreadId, TRUE);
    BYTE keys[256];
    GetKeyboardState(keys);
    // All of these are cleared first, so changing from Shift to Control leaves only Control down.
    // The value 0x80 below is the bit for a pressed key.
    const int modifiers[] = {VK_SHIFT, VK_LSHIFT, VK_CONTROL, VK_LCONTROL};
    for (int key : modifiers)
        keys[key] = 0;
    if (virtualKey == VK_SHIFT)
        keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
    if (virtualKey == VK_CONTROL)
        keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
    SetKeyboardState(keys);
    if (virtualKey == 0)
        AttachThreadInput(self, app.Process.dwThreadId, FALSE);
}

HWND FindBox(const App& app)
{
    std::vector<HWND> boxes = Boxes(app);
    return boxes.empty() ? NULL : boxes.front();
}

int CountBoxes(const App& app)
{
    return static_cast<int>(Boxes(app).size());
}

// The caption must match exactly. If the box does not come in time, the program's windows, its
// status text and the number of VLC calls are printed, a failure is recorded and NULL is returned.
HWND WaitForBox(const App& app, const char* caption, DWORD ms)
{
    HWND found = NULL;
    WaitUntil([&] {
        for (HWND box : Boxes(app)) {
            char title[512] = "";
            GetWindowTextA(box, title, sizeof title);
            if (strcmp(title, caption) == 0) {
                found = box;
                return true;
            }
        }
        return false;
    }, ms);
    if (!found) {
        EnumThreadWindows(app.Process.dwThreadId, ListWindow, 0);
        printf("VLC calls %d, status \"%s\", exited %d\n", VlcCallCount(),
               Text(GetDlgItem(app.Window, 108)).c_str(), HasExited(app));
    }
    EXPECT_TRUE(found != NULL) << "no box \"" << caption << "\"";
    return found;
}

std::string BoxText(HWND box)
{
    return Text(GetDlgItem(box, 0xFFFF));
}

bool IsDefaultButton(HWND box, int id)
{
    LONG style = GetWindowLongA(GetDlgItem(box, id), GWL_STYLE);
    // The low four bits of a button's style hold its type; the others are separate flags.
    return (style & 0x0F) == BS_DEFPUSHBUTTON;
}

// Posts what a click on the button would send. It returns before the box has closed, so follow it
// with WaitForBoxGone where that matters.
void Answer(HWND box, int id)
{
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
}

// A box that is hidden but not yet destroyed counts as gone too.
void WaitForBoxGone(HWND box, DWORD ms)
{
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, ms))
        << "the box stayed open";
}

// A NULL path cancels the dialog. Either way the function returns only once the dialog has gone,
// so the next step meets the main window again.
void ChooseFileInDialog(HWND dialog, const char* path)
{
    if (!path) {
        Answer(dialog, IDCANCEL);
        WaitForBoxGone(dialog);
        return;
    }
    // The name field: the edit inside the explorer-style combo, or the old edit.
    HWND name = NULL;
    HWND combo = GetDlgItem(dialog, 0x47C);
    if (combo)
        EnumChildWindows(combo, FindEdit, reinterpret_cast<LPARAM>(&name));
    if (!name)
        name = GetDlgItem(dialog, 0x480);
    ASSERT_TRUE(name != NULL) << "no file name field";
    // Sent as UTF-16, so that names outside the ANSI code page arrive whole.
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Wide(path).c_str()));
    Answer(dialog, IDOK);
    WaitForBoxGone(dialog);
}

void CloseAndConfirm(App& app)
{
    CloseBox(app);
    HWND box = WaitForBox(app, "End Program");
    Answer(box, IDYES);
    WaitForExit(app);
}

}  // namespace e2e

namespace e2e {

namespace {

// The open list of a combo box is a top-level window of class ComboLBox, so it turns up among the
// thread's windows and not among the main window's children. Closed lists exist as hidden windows,
// hence the test for visibility.
BOOL CALLBACK FindDropped(HWND window, LPARAM data)
{
    char name[32] = "";
    GetClassNameA(window, name, sizeof name);
    if (strcmp(name, "ComboLBox") != 0 || !IsWindowVisible(window))
        return TRUE;
    *reinterpret_cast<HWND*>(data) = window;
    return FALSE;
}

}  // namespace

HWND DroppedList(const App& app)
{
    HWND found = NULL;
    EnumThreadWindows(app.Process.dwThreadId, FindDropped, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Opens the list, scrolls it so that topIndex comes first where possible, and saves the picture.
// The list is closed again on success and on failure.
bool SaveDroppedList(const App& app, int id, int topIndex, const char* name)
{
    SendMessageA(Item(app, id), CB_SHOWDROPDOWN, TRUE, 0);
    HWND shown = NULL;
    bool saved = WaitUntil([&] { return (shown = DroppedList(app)) != NULL; });
    if (saved) {
        SendMessageA(shown, LB_SETTOPINDEX, static_cast<WPARAM>(topIndex), 0);
        Sleep(500);
        RECT area, list;
        GetWindowRect(app.Window, &area);
        GetWindowRect(shown, &list);
        // The list can reach past the window's edge, so the picture covers the rectangle around
        // both.
        UnionRect(&area, &area, &list);
        saved = SaveScreenshot(area, name);
    }
    SendMessageA(Item(app, id), CB_SHOWDROPDOWN, FALSE, 0);
    return saved;
}

// Returns 24-bit rows, the bottom row first because biHeight is positive. Pass shape to learn the
// layout, or NULL if it is not needed.
std::vector<BYTE> ScreenPixels(const RECT& area, BITMAPINFOHEADER* shape)
{
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    HDC screen = GetDC(NULL);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a device context, so it is taken out
    // first.
    SelectObject(memory, old);
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    const DWORD stride = ((width * 3 + 3) / 4) * 4;
    std::vector<BYTE> pixels(stride * height);
    GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&header),
              DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(NULL, screen);
    if (shape)
        *shape = header;
    return pixels;
}

bool SaveScreenshot(const RECT& area, const char* name)
{
    std::string folder = Env("TESMORA_BUILD");
    for (char& c : folder)
        if (c == '/')
            c = '\\';
    // Wine maps Z: to the root of the host's file system, so /work/build becomes
    // Z:\work\build\screenshots.
    folder = "Z:" + folder + "\\screenshots";
    CreateDirectoryA(folder.c_str(), NULL);
    BITMAPINFOHEADER header;
    const std::vector<BYTE> pixels = ScreenPixels(area, &header);
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;  // "BM"
    // The pixels follow the two headers directly, as a 24-bit bitmap needs no colour table.
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    FILE* f = fopen((folder + "\\" + name + ".bmp").c_str(), "wb");
    if (!f)
        return false;
    fwrite(&file, sizeof file, 1, f);
    fwrite(&header, sizeof header, 1, f);
    fwrite(pixels.data(), 1, pixels.size(), f);
    fclose(f);
    return true;
}

// Sends the event as the system would for a disc put in or taken out. The drive must be a capital
// letter, since it picks the bit of the mask: 'E' gives 1 << 4 = 16. The timeout keeps a program
// that does not answer from blocking the test for good.
void SendDeviceChange(const App& app, WPARAM event, char drive)
{
    DEV_BROADCAST_VOLUME volume = {};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = 1u << (drive - 'A');
    volume.dbcv_flags = DBTF_MEDIA;
    DWORD_PTR result = 0;
    SendMessageTimeoutA(app.Window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&volume),
                        SMTO_NORMAL, 5000, &result);
}

// WM_NULL does nothing, but its answer shows that the program has finished the message it was
// handling. Sent messages overtake posted ones, so posted work may still be waiting. After five
// seconds it returns without reporting a failure.
void Sync(const App& app)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutA(app.Window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
}

std::vector<std::string> SplitText(const std::string& text)
{
    int count = 0;
    // The system parses the first word by the special rules for a program name, so "x" takes that
    // place and the loop starts at 1. The text a "b c" gives the two pieces a and b c.
    LPWSTR* args = CommandLineToArgvW(Wide("x " + text).c_str(), &count);
    std::vector<std::string> split;
    for (int i = 1; args && i < count; ++i)
        split.push_back(Utf8(args[i]));
    LocalFree(args);
    return split;
}

int TextWidth(int stockFont, const std::string& text)
{
    HDC dc = GetDC(NULL);
    HGDIOBJ old = SelectObject(dc, GetStockObject(stockFont));
    SIZE size = {0, 0};
    const std::wstring wide = Wide(text);
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(NULL, dc);
    return size.cx;
}

// Measures the pixels really painted, where TextWidth gives the font's advance. The text is drawn
// black on white, and the result is one more than the rightmost column that is not white, or 0 if
// nothing shows. The 16 spare pixels leave room for glyphs that reach past their advance.
int InkWidth(int stockFont, const std::string& text)
{
    const int width = TextWidth(stockFont, text) + 16, height = 64;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first, so row y starts at y * width in the scan below.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = NULL;
    HDC dc = CreateCompatibleDC(NULL);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(stockFont));
    RECT all = {0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    const std::wstring wide = Wide(text);
    TextOutW(dc, 0, 0, wide.c_str(), static_cast<int>(wide.size()));
    // GDI may still hold drawing calls in a batch; they must be carried out before the bits are
    // read directly.
    GdiFlush();
    int ink = 0;
    const DWORD* pixels = static_cast<const DWORD*>(bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((pixels[y * width + x] & 0xFFFFFF) != 0xFFFFFF && x + 1 > ink)
                ink = x + 1;
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return ink;
}

// GetComboBoxInfo fails from another process on Wine, so it asks a
// list of this process made as the program's is: its style, size and field
// height.
int ClosedFieldWidth(const App& app, int id)
{
    HWND list = Item(app, id);
    RECT area, client, copyClient;
    GetWindowRect(list, &area);
    GetClientRect(list, &client);
    // The copy has no parent, so it cannot be a child window, and without WS_VISIBLE it does not
    // appear on the screen.
    const LONG style = GetWindowLongA(list, GWL_STYLE) & ~(WS_CHILD | WS_VISIBLE);
    HWND copy = CreateWindowExA(GetWindowLongA(list, GWL_EXSTYLE), "COMBOBOX", "", style | WS_POPUP,
                                0, 0, area.right - area.left, area.bottom - area.top, NULL, NULL,
                                GetModuleHandleA(NULL), NULL);
    if (copy == NULL)
        return -1;
    // The index -1 means the closed field itself and not an item of the list.
    SendMessageA(copy, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                 SendMessageA(list, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    SetWindowPos(copy, NULL, 0, 0, area.right - area.left, area.bottom - area.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    GetClientRect(copy, &copyClient);
    COMBOBOXINFO info = {};
    info.cbSize = sizeof info;
    const bool known = GetComboBoxInfo(copy, &info) != FALSE;
    DestroyWindow(copy);
    EXPECT_TRUE(known);
    // The measured width holds for the program's list only if both client areas are equally wide.
    EXPECT_EQ(client.right, copyClient.right) << "the copy is not as wide as the list";
    return known ? info.rcItem.right - info.rcItem.left : -1;
}

}  // namespace e2e
