// Measures dialog programs side by side for scripts/bench-program.sh.
//   bench_probe.exe RUNS SECONDS RELABELS LABEL EXE TITLE-PREFIX MODE [LABEL EXE TITLE-PREFIX MODE]...
// First RUNS rounds of starts, one start of each program per round, each
// printed as "window_ms LABEL MS": the time from CreateProcess to a visible
// window of the program whose title begins with TITLE-PREFIX.
// Then one measured stretch per program, which the script follows through
// marks in C:\bench: LABEL-started (no wait, the script looks up the process),
// then LABEL-shown, LABEL-start, LABEL-end and LABEL-peak, at each of which the
// writer waits for MARK.ack, so the script reads /proc at the mark itself.
// MODE "play" clicks Play 0.5 s after the window shows, with the fake VLC
// running SECONDS and writing LABEL-start and LABEL-end itself; MODE
// "convert" clicks Convert instead, the fake VLC's web interface answering
// with a rising position, and takes no part in the rounds of starts; MODE
// "convert-still" the same with the position never changing, so that only
// the questions cost; MODE "idle" writes them 0.5 s and 0.5 s + SECONDS after
// the window shows. After a Convert the fake VLC's record of the questions
// goes to LABEL-http.txt.
// Last, for the program in MODE "play", RELABELS drive choices of each of
// three discs, the choices alternating between D: and E: (E: first): a
// series (title sets of episodes, their "play all" and a duplicate), one of
// 20 title sets and one of 2. Before each choice the script puts the disc
// into the drive about to be chosen (mark swap-K, whose first line names the
// drive and the disc); each choice is printed as "relabel_ms DISC MS": the
// time from the choice to the title list naming that disc's first title and
// holding the Episodes item exactly when the disc has episodes; none with RELABELS 0.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

const char kMarks[] = "C:\\bench\\";
const DWORD kSettleMs = 500;

struct Program {
    std::string Label;
    std::string Exe;
    std::string Prefix;
    std::string Mode;
    bool Converts() const { return Mode == "convert" || Mode == "convert-still"; }
    bool Runs() const { return Mode == "play" || Converts(); }
};

struct Search {
    const char* Prefix;
    HWND Found;
};

BOOL CALLBACK FindShown(HWND window, LPARAM data)
{
    Search* search = reinterpret_cast<Search*>(data);
    char title[256] = "";
    GetWindowTextA(window, title, sizeof title);
    if (IsWindowVisible(window) && strncmp(title, search->Prefix, strlen(search->Prefix)) == 0) {
        search->Found = window;
        return FALSE;
    }
    return TRUE;
}

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / frequency.QuadPart;
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string MarkPath(const Program& program, const char* mark)
{
    return kMarks + program.Label + "-" + mark;
}

void Touch(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "w");
    if (f)
        fclose(f);
}

// Gives up after two minutes, so that a script that went away hangs nothing.
void WaitFor(const std::string& path)
{
    for (int i = 0; i < 120000 && !Exists(path); ++i)
        Sleep(1);
}

void Handshake(const Program& program, const char* mark)
{
    std::string path = MarkPath(program, mark);
    Touch(path);
    WaitFor(path + ".ack");
}

HWND StartAndWait(const Program& program, PROCESS_INFORMATION* process, double* ms,
                  bool announce)
{
    char line[1024];
    snprintf(line, sizeof line, "\"%s\"", program.Exe.c_str());
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    LARGE_INTEGER start, now;
    QueryPerformanceCounter(&start);
    if (!CreateProcessA(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, process))
        return NULL;
    if (announce)
        Touch(MarkPath(program, "started"));
    Search search = {program.Prefix.c_str(), NULL};
    for (int i = 0; i < 20000 && !search.Found; ++i) {
        EnumThreadWindows(process->dwThreadId, FindShown, reinterpret_cast<LPARAM>(&search));
        if (!search.Found)
            Sleep(1);
    }
    QueryPerformanceCounter(&now);
    *ms = Milliseconds(start, now);
    return search.Found;
}

void End(PROCESS_INFORMATION* process)
{
    TerminateProcess(process->hProcess, 0);
    WaitForSingleObject(process->hProcess, 5000);
    CloseHandle(process->hProcess);
    CloseHandle(process->hThread);
}

// Copying the fake into place before any start keeps every start alike.
void InstallFakeVlc(int seconds)
{
    CreateDirectoryA("C:\\Program Files\\VideoLAN", NULL);
    CreateDirectoryA("C:\\Program Files\\VideoLAN\\VLC", NULL);
    CreateDirectoryA("C:\\fakevlc", NULL);
    CopyFileA(getenv("E2E_FAKE_VLC"), "C:\\Program Files\\VideoLAN\\VLC\\VLC.EXE", FALSE);
    FILE* f = fopen("C:\\fakevlc\\control.txt", "w");
    fprintf(f, "0 %d\n", seconds * 1000);
    fclose(f);
}

// The marks for player's run; Convert's VLC answers with its position.
void PrepareFakeVlc(const Program& player, int seconds)
{
    std::string marks = kMarks + player.Label + "-";
    SetEnvironmentVariableA("E2E_FAKE_VLC_MARKS", marks.c_str());
    DeleteFileA("C:\\fakevlc\\http.txt");
    DeleteFileA("C:\\fakevlc\\http-1.txt");
    if (!player.Converts())
        return;
    FILE* f = fopen("C:\\fakevlc\\http.txt", "w");
    fprintf(f, "answer");
    for (int i = 1; i <= seconds; ++i)
        fprintf(f, " %.3f", player.Mode == "convert" ? static_cast<double>(i) / (seconds + 1) : 0.5);
    fprintf(f, "\n");
    fclose(f);
    char desktop[MAX_PATH];
    ExpandEnvironmentStringsA("%USERPROFILE%\\Desktop", desktop, sizeof desktop);
    CreateDirectoryA(desktop, NULL);
    DeleteFileA((std::string(desktop) + "\\Tesmora-Copy.vob").c_str());
}

bool MeasureStretch(const Program& program, int seconds)
{
    // Before the start: Tesmora hands its environment on to VLC.
    if (program.Runs())
        PrepareFakeVlc(program, seconds);
    PROCESS_INFORMATION process;
    double ms = 0;
    HWND window = StartAndWait(program, &process, &ms, true);
    if (!window) {
        End(&process);
        return false;
    }
    Handshake(program, "shown");
    Sleep(kSettleMs);
    if (program.Runs()) {
        DeleteFileA("C:\\fakevlc\\call-1.txt");
        DeleteFileA("C:\\fakevlc\\done-1.txt");
        const int button = program.Converts() ? 6 : IDOK;
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, button)));
        // The fake VLC holds the start and end marks.
        WaitFor(MarkPath(program, "end.ack"));
        // Tesmora back at rest, its inputs enabled again.
        Sleep(kSettleMs);
        if (program.Converts())
            MoveFileExA("C:\\fakevlc\\http-1.txt", MarkPath(program, "http.txt").c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
    } else {
        Handshake(program, "start");
        Sleep(static_cast<DWORD>(seconds) * 1000);
        Handshake(program, "end");
    }
    Handshake(program, "peak");
    End(&process);
    return true;
}

std::wstring TitleItem(HWND window)
{
    wchar_t text[128] = L"";
    SendMessageW(GetDlgItem(window, 103), CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text));
    return text;
}

LRESULT TitleItems(HWND window)
{
    return SendMessageW(GetDlgItem(window, 103), CB_GETCOUNT, 0, 0);
}

// Each disc's first title as the title list names it, and the list's items:
// the numbers -1 to 64, and the Episodes item where the disc has episodes.
struct Disc {
    const char* Name;
    const wchar_t* FirstTitle;
    LRESULT Items;
};
const Disc kSeries = {"series", L"1  0:13:50  8 ch.  longest  = 2-5", 67};
// The order of the discs chosen: D: holds the series at the start.
const Disc kChosen[3] = {{"sets20", L"1  0:00:01  1 ch.  longest", 66},
                         {"sets", L"1  0:00:06  3 ch.  longest", 66},
                         kSeries};

bool WaitForDisc(HWND window, const Disc& disc)
{
    for (int i = 0; i < 20000; ++i) {
        if (TitleItems(window) == disc.Items && TitleItem(window) == disc.FirstTitle)
            return true;
        Sleep(1);
    }
    char status[256] = "";
    GetWindowTextA(GetDlgItem(window, 108), status, sizeof status);
    printf("relabel %s: the title list holds %ld items, title 1 \"%ls\"; status \"%s\"\n",
           disc.Name, static_cast<long>(TitleItems(window)), TitleItem(window).c_str(), status);
    return false;
}

// Asks the script to put disc into drive (a lower-case letter) and waits
// until it has; the mark is written whole before it appears.
void SwapDisc(int k, char drive, const Disc& disc)
{
    char mark[64];
    snprintf(mark, sizeof mark, "%sswap-%d", kMarks, k);
    const std::string written = std::string(mark) + ".part";
    FILE* f = fopen(written.c_str(), "w");
    if (f) {
        fprintf(f, "%c %s\n", drive, disc.Name);
        fclose(f);
    }
    MoveFileA(written.c_str(), mark);
    WaitFor(std::string(mark) + ".ack");
}

bool MeasureRelabels(const Program& program, int relabels)
{
    PROCESS_INFORMATION process;
    double ms = 0;
    HWND window = StartAndWait(program, &process, &ms, false);
    bool read = window && WaitForDisc(window, kSeries);
    HWND drives = window ? GetDlgItem(window, 101) : NULL;
    for (int k = 0; read && k < 3 * relabels; ++k) {
        const int drive = 1 + (k + 1) % 2;  // E: first
        const Disc& disc = kChosen[k % 3];
        // E: holds the first disc from the start.
        if (k > 0)
            SwapDisc(k, drive == 1 ? 'd' : 'e', disc);
        LARGE_INTEGER start, now;
        QueryPerformanceCounter(&start);
        SendMessageA(drives, CB_SETCURSEL, drive, 0);
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(101, CBN_SELENDOK), reinterpret_cast<LPARAM>(drives));
        read = WaitForDisc(window, disc);
        QueryPerformanceCounter(&now);
        printf("relabel_ms %s %.1f\n", disc.Name, Milliseconds(start, now));
        fflush(stdout);
    }
    End(&process);
    return read;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 8 || (argc - 4) % 4 != 0) {
        fprintf(stderr, "usage: bench_probe RUNS SECONDS RELABELS LABEL EXE TITLE-PREFIX MODE...\n");
        return 2;
    }
    int runs = atoi(argv[1]);
    int seconds = atoi(argv[2]);
    int relabels = atoi(argv[3]);
    std::vector<Program> programs;
    for (int i = 4; i + 3 < argc; i += 4)
        programs.push_back({argv[i], argv[i + 1], argv[i + 2], argv[i + 3]});
    CreateDirectoryA(kMarks, NULL);
    InstallFakeVlc(seconds);
    std::vector<Program> started;
    for (const Program& program : programs)
        if (!program.Converts())
            started.push_back(program);

    // Each round begins with the next program, so none always follows the same one.
    const size_t count = started.size();
    for (int round = 0; round < runs; ++round) {
        for (size_t k = 0; k < count; ++k) {
            const Program& program = started[(round + k) % count];
            PROCESS_INFORMATION process;
            double ms = 0;
            HWND window = StartAndWait(program, &process, &ms, false);
            printf("window_ms %s %.1f%s\n", program.Label.c_str(), ms, window ? "" : " (not shown)");
            fflush(stdout);
            End(&process);
        }
    }

    int failed = 0;
    for (const Program& program : programs) {
        if (!MeasureStretch(program, seconds)) {
            printf("stretch %s: no window\n", program.Label.c_str());
            ++failed;
        }
    }
    for (const Program& program : programs) {
        if (program.Mode == "play" && relabels > 0 && !MeasureRelabels(program, relabels)) {
            printf("relabel %s: the lists did not name the discs\n", program.Label.c_str());
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
