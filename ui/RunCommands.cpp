// Play and Convert, which run VLC with the window's inputs disabled, judge
// and complete what it wrote, and the end of the program.
#include "ui/RunCommands.h"

#include <string.h>

#include "state/AppState.h"
#include "text/TextOps.h"
#include "ui/ControlIds.h"
#include "plan/Plan.h"
#include "plan/Reports.h"
#include "ui/DiscLists.h"
#include "ui/Lists.h"
#include "ui/OptionCommands.h"
#include "ui/Params.h"
#include "vlccmd/Compose.h"
#include "vlccmd/Outcome.h"
#include "vlccmd/RunStatus.h"
#include "winsvc/Desktop.h"
#include "winsvc/FileEnv.h"
#include "winsvc/Mp4Mend.h"
#include "winsvc/ProcessRunner.h"
#include "winsvc/Settings.h"
#include "winsvc/Shell.h"
#include "winsvc/Taskbar.h"
#include "winsvc/VlcStatus.h"

namespace {

const char kVlcDownloadUrl[] = "https://www.videolan.org/vlc/";

// Disabled and enabled together, in this order, while VLC runs (each id
// below 256).
const unsigned char kInputIds[] = {IDOK,       IDC_CONVERT, IDC_TITLE, IDC_AUDIO, IDC_SUBTITLE,
                                   IDC_PARAMS, IDC_METHOD,  IDC_DRIVE, IDC_DEINT, IDC_AC3,
                                   IDC_PAL,    IDC_720P,    IDC_OPEN};

const BYTE kConsoleColours = 0x70;  // black on light grey
const UINT kQuestionStyle = MB_YESNOCANCEL | MB_USERICON;

// An error text: the message, the download address and the command line,
// which may be as long as CommandLine itself.
struct ErrorText {
    char Text[kCommandLineCap + 128];
};

void SetStatus(HWND window, const char* text)
{
    SendDlgItemMessageA(window, IDC_STATUS, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void SendSysCommand(HWND window, WPARAM command)
{
    SendMessageA(window, WM_SYSCOMMAND, command, 0);
}

int RunCommandLine(RunTick tick = NULL, void* tickContext = NULL)
{
    return RunVlc(AppState.CommandLine, "Tesmora", true, kConsoleColours, SW_SHOWNORMAL, tick,
                  tickContext);
}

// A conversion under way, as far as VLC has told.
struct ConvertProgress {
    HWND Window;
    // statusPoll, handed on through here: as a known address it made every
    // access of the status code absolute, 200 bytes more with relocations.
    VlcStatusPoll* Poll;
    int Shown;  // the percentage on show, kNoPercent for none
    int ShownItem;  // the item on show, from 0; -1 for none
    char Caption[kShortTextCap];  // the window's own caption
};

// Outside the stack: it holds VLC's whole answer.
VlcStatusPoll statusPoll;

void ShowConvertStatus(HWND window, int percent, int item = -1)
{
    char text[kShortTextCap];
    ComposeConvertStatus(AppState.IsGerman, item, AppState.Run.ItemCount, percent, text, sizeof text);
    SetStatus(window, text);
}

// The status line, the caption and so the minimised window's taskbar button,
// and where Windows draws one, the button's own bar.
void ShowProgress(ConvertProgress* progress, int percent, int item)
{
    progress->Shown = percent;
    progress->ShownItem = item;
    ShowConvertStatus(progress->Window, percent, item);
    char caption[kShortTextCap + 16] = "";
    AppendFormattedInt(caption, sizeof caption, "%i % - ", percent);
    AppendText(caption, sizeof caption, progress->Caption);
    SendMessageA(progress->Window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(caption));
    ShowTaskbarProgress(progress->Window, percent);
}

// The item of a run of several that VLC plays, by the title it names; the
// one shown before while it names none of them (as VLC does for a moment
// at an item's start).
int PlayedItem(const ConvertProgress& progress)
{
    const int item = PlanItemPlayed(AppState.Run, progress.Poll->Title, progress.Poll->Position);
    return item >= 0 ? item : progress.ShownItem;
}

DWORD OnConvertTick(void* context)
{
    ConvertProgress* progress = static_cast<ConvertProgress*>(context);
    const DWORD next = StepVlcStatus(progress->Poll);
    const int item = PlayedItem(*progress);
    // Until VLC names an item of the set, its position says nothing of the set.
    const int position =
        AppState.Run.ItemCount > 1 && item < 0 ? kNoPercent : progress->Poll->Position;
    const int percent = PlanPercent(AppState.Run, item, position);
    if (percent != progress->Shown || item != progress->ShownItem)
        ShowProgress(progress, percent, item);
    return next;
}

void EndProgress(ConvertProgress* progress)
{
    EndVlcStatus(progress->Poll);
    if (progress->Shown == kNoPercent)
        return;
    SendMessageA(progress->Window, WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(progress->Caption));
    ShowTaskbarProgress(progress->Window, kNoPercent);
}

// AppState.CommandLine for Convert: with VLC's web interface, on the
// loopback address and a password of this run, when the sockets allow it.
bool BuildConvertCommand()
{
    if (!PrepareVlcStatus(&statusPoll)) {
        BuildCommandLine(AppState.ParamsText);
        return false;
    }
    // ole32 loads here rather than while VLC works: on Wine some 8 ms and 4 MB.
    PrepareTaskbarProgress();
    char options[kHttpOptionsCap];
    ComposeHttpOptions(statusPoll.Port, statusPoll.Password, options, sizeof options);
    BuildCommandLine(options);
    AppendText(AppState.CommandLine, sizeof AppState.CommandLine, AppState.ParamsText);
    return true;
}

void KeepWrittenStatus(const char* path, int files, unsigned long long bytes)
{
    char folder[kPathTextCap];
    FolderOfPath(path, folder, sizeof folder);
    ComposeWrittenStatus(AppState.IsGerman, path, IsDesktopFolder(folder), files, bytes,
                         AppState.WrittenStatus, kWrittenStatusCap);
}

void ShowVlcError(HWND window, const char* message, const char* caption)
{
    ErrorText error;
    CopyText(error.Text, sizeof error.Text, message);
    AppendText(error.Text, sizeof error.Text, " -> ");
    AppendText(error.Text, sizeof error.Text, kVlcDownloadUrl);
    AppendText(error.Text, sizeof error.Text, "\r\r");
    AppendText(error.Text, sizeof error.Text, AppState.CommandLine);
    MessageBoxA(window, error.Text, caption, MB_ICONHAND);
}

void ShowWarning(HWND window, const char* text, const char* english, const char* german)
{
    MessageBoxA(window, text, Localized(english, german), MB_OK | MB_ICONEXCLAMATION);
}

// Output index's path; whether the text still names it where it was composed to.
bool ComposedOutput(int index, char* path, size_t cap)
{
    PlanOutputPath(AppState.Run, index, path, cap);
    return HoldsComposedDestination(AppState.ParamsText, AppState.Run.Method, path);
}

// File index of this conversion into path, and what it is: one the text no
// longer names where it was composed to (a destination edited by hand is
// not known, so it is not looked at), or one VLC wrote usable or not.
enum OutputState { kOutputNotComposed, kOutputUnusable, kOutputUsable };

OutputState ReadOutput(int index, char* path, size_t cap, unsigned long long* bytes)
{
    *bytes = 0;
    if (!ComposedOutput(index, path, cap))
        return kOutputNotComposed;
    const bool exists = ReadFileSize(path, bytes);
    return IsUsableOutput(exists, *bytes) ? kOutputUsable : kOutputUnusable;
}

// The files VLC was to write that the text still names. VLC 3 ends with 0
// whatever happened; only the files tell.
struct Outcome {
    int Written;
    unsigned long long Bytes;
    char FirstWritten[kPathTextCap];
    int Missing;
    int Listed;  // of the missing, the paths in the box's text
};

const int kListedMissing = 12;

// A box's text that may name a dozen paths.
char boxText[(kListedMissing + 2) * kPathTextCap + 512];

Outcome JudgeOutputs(char* missing, size_t cap)
{
    Outcome outcome;
    outcome.Written = outcome.Missing = outcome.Listed = 0;
    outcome.Bytes = 0;
    outcome.FirstWritten[0] = '\0';
    CopyText(missing, cap, "");
    if (AppState.IsEnding)
        return outcome;
    for (int i = 0; i < PlanOutputCount(AppState.Run); ++i) {
        char path[kPathTextCap];
        unsigned long long bytes = 0;
        const OutputState state = ReadOutput(i, path, sizeof path, &bytes);
        if (state == kOutputNotComposed)
            continue;
        if (state == kOutputUsable) {
            if (outcome.Written++ == 0)
                CopyText(outcome.FirstWritten, sizeof outcome.FirstWritten, path);
            outcome.Bytes += bytes;
        } else if (++outcome.Missing <= kListedMissing) {
            ++outcome.Listed;
            AppendText(missing, cap, path);
            AppendText(missing, cap, "\r\n");
        }
    }
    return outcome;
}

// VLC's MP4s list their first frame as a sync sample once mended, so that a
// browser seeks right from their start, and get their title's chapters;
// only those this Convert composed, and off the window's thread, since a
// film's file takes seconds to copy. How many of them stay as VLC wrote them.
int MendOutputs(HWND window)
{
    const int count = PlanOutputCount(AppState.Run);
    if (AppState.IsEnding || !PlanWritesMp4(AppState.Run))
        return 0;
    int left = 0;
    bool shown = false;
    for (int i = 0; i < count; ++i) {
        char path[kPathTextCap];
        unsigned long long bytes = 0;
        if (ReadOutput(i, path, sizeof path, &bytes) != kOutputUsable)
            continue;
        if (!shown)
            SendSysCommand(window, SC_RESTORE);
        shown = true;
        char text[kShortTextCap];
        ComposeMendStatus(AppState.IsGerman, i, count, text, sizeof text);
        SetStatus(window, text);
        Mp4Chapters chapters;
        chapters.Count = PlanChapters(AppState.Run, i, &chapters.StartsMs);
        chapters.Word = Localized("Chapter", "Kapitel");
        HANDLE mend = StartMp4Mend(path, &chapters);
        int result = kMendNotRun;
        if (mend != NULL) {
            WaitForObjectDispatching(mend);
            result = Mp4MendOutcome(mend);
            CloseHandle(mend);
        }
        left += MendLeftFile(result) ? 1 : 0;
    }
    return left;
}

void ShowNoOutputBox(HWND window, const Outcome& outcome, const char* missing)
{
    char first[kPathTextCap];
    PlanOutputPath(AppState.Run, 0, first, sizeof first);
    char folder[kPathTextCap];
    FolderOfPath(first, folder, sizeof folder);
    if (FolderExists(folder))
        folder[0] = '\0';
    ComposeNoOutputText(AppState.IsGerman, missing, outcome.Missing - outcome.Listed,
                        PlanOutputCount(AppState.Run), AppState.Run.Items[0].Chapter > 0, folder,
                        boxText, sizeof boxText);
    ShowWarning(window, boxText, "Conversion failed", "Konvertierung fehlgeschlagen");
}

// VLC has ended: the status is idle and the window restored, ahead of any
// box about the run.
void ShowRunOver(HWND window)
{
    ShowIdleStatus(window, PlanNow(window));
    SendSysCommand(window, SC_RESTORE);
}

// What both commands do when VLC has ended: idle again, and restored, the
// options as the method has them.
void ReturnToIdle(HWND window)
{
    ShowRunOver(window);
    PumpMessages();
    SetInputsEnabled(window, true);
    ApplyOptionEnabling(window, AppState.LastMethod);
}

// A title above the disc's last, still as composed: VLC would convert the
// whole disc instead.
bool TitleNotOnDisc(HWND window)
{
    const Plan& plan = AppState.Run;
    if (plan.OffDiscLocation[0] == '\0' ||
        FindText(AppState.ParamsText, plan.OffDiscLocation) == kTextNotFound)
        return false;
    char text[256];
    ComposeNoSuchTitle(AppState.IsGerman, plan, AppState.TitleInt, text, sizeof text);
    ShowWarning(window, text, "No such title", "Titel nicht vorhanden");
    return true;
}

// An output path that cannot work at all: said before VLC starts.
bool PathTooLong(HWND window)
{
    for (int i = 0; i < PlanOutputCount(AppState.Run); ++i) {
        char path[kPathTextCap];
        if (!ComposedOutput(i, path, sizeof path) || OutputPathFits(path))
            continue;
        ComposePathTooLong(AppState.IsGerman, path, boxText, sizeof boxText);
        ShowWarning(window, boxText, "Path too long", "Pfad zu lang");
        return true;
    }
    return false;
}

// One question for all the files that exist: it names the first and says
// how many of them there are.
bool OverwriteDeclined(HWND window)
{
    const int count = PlanOutputCount(AppState.Run);
    char first[kPathTextCap] = "";
    int existing = 0;
    for (int i = 0; i < count; ++i) {
        char path[kPathTextCap];
        PlanOutputPath(AppState.Run, i, path, sizeof path);
        if (FileExists(path) && existing++ == 0)
            CopyText(first, sizeof first, path);
    }
    if (existing == 0)
        return false;
    char question[kPathTextCap + 128];
    ComposeOverwriteQuestion(AppState.IsGerman, existing, count, first, question, sizeof question);
    return ShowInfoBox(window, question, Localized("Confirmation", "Best\xE4tigung"), "i",
                       kQuestionStyle | MB_DEFBUTTON2) != IDYES;
}

// The plan of the choices and the text as the user left them, and nothing
// in its way: output paths that can work, every title on the disc, and no
// file overwritten unasked.
bool ConvertAgreed(HWND window)
{
    AppState.LastMethod = ListSelection(window, IDC_METHOD);
    AppState.DriveInt = ListSelection(window, IDC_DRIVE);
    GetDlgItemTextA(window, IDC_PARAMS, AppState.ParamsText, sizeof AppState.ParamsText);
    AppState.Run = PlanNow(window);
    return !PathTooLong(window) && !TitleNotOnDisc(window) && !OverwriteDeclined(window);
}

// VLC with the Parameters text, minimised, its progress shown as it goes;
// VLC's exit code.
int RunConversion(HWND window)
{
    const bool watched = BuildConvertCommand();
    SetInputsEnabled(window, false);
    ShowConvertStatus(window, kNoPercent);
    SendSysCommand(window, SC_MINIMIZE);
    PumpMessages();
    ConvertProgress progress;
    progress.Window = window;
    progress.Poll = &statusPoll;
    progress.Shown = kNoPercent;
    progress.ShownItem = -1;
    SendMessageA(window, WM_GETTEXT, sizeof progress.Caption,
                 reinterpret_cast<LPARAM>(progress.Caption));
    const int result = RunCommandLine(watched ? OnConvertTick : NULL, &progress);
    EndProgress(&progress);
    return result;
}

// What VLC left: the box names the files it did not write, the status line
// what it wrote, and of how many of them the index stays as VLC wrote it.
void ReportOutputs(HWND window, int unmended)
{
    static char missing[kListedMissing * kPathTextCap];
    const Outcome outcome = JudgeOutputs(missing, sizeof missing);
    if (outcome.Missing > 0) {
        ShowRunOver(window);
        ShowNoOutputBox(window, outcome, missing);
    } else if (outcome.Written > 0) {
        KeepWrittenStatus(outcome.FirstWritten, outcome.Written, outcome.Bytes);
        AppendIndexNote(unmended, outcome.Written, AppState.IsGerman, AppState.WrittenStatus,
                        kWrittenStatusCap);
    }
}

bool EndConfirmed(HWND window)
{
    if (!AppState.IsBusy &&
        ShowInfoBox(window, Localized("Terminate Tesmora?", "Tesmora beenden?"),
                    Localized("End Program", "Programm beenden"), "i", kQuestionStyle) == IDYES)
        return true;
    // Read after the question has closed: holding the key through it counts.
    return GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_SHIFT) < 0;
}

// The choices kept for the next start, in the order written.
const struct {
    const char* Name;
    int* Value;
} kSaved[] = {{"LastMethod", &AppState.LastMethod}, {"DriveInt", &AppState.DriveInt},
              {"TitleInt", &AppState.TitleInt},     {"SubInt", &AppState.SubInt},
              {"AudioInt", &AppState.AudioInt}};

void SaveSelections()
{
    for (const auto& saved : kSaved)
        WriteSettingInt(HKEY_CURRENT_USER, kSettingsKey, saved.Name, *saved.Value);
}

}  // namespace

void SetInputsEnabled(HWND window, bool enable)
{
    AppState.IsBusy = !enable;
    for (int id : kInputIds)
        EnableWindow(GetDlgItem(window, id), enable);
}

void ForgetWrittenStatus(HWND window)
{
    if (AppState.WrittenStatus[0] == '\0')
        return;
    AppState.WrittenStatus[0] = '\0';
    ShowIdleStatus(window, PlanNow(window));
}

void OnPlayCommand(HWND window)
{
    AppState.WrittenStatus[0] = '\0';
    SetInputsEnabled(window, false);
    BuildPlayCommand(window);
    SetStatus(window, Localized("Playing DVD . . .     [wait or interrupt VLC to stop]",
                                "DVD abspielen . . .     [Warten oder VLC beenden]"));
    if (RunCommandLine() != 0) {
        ShowRunOver(window);
        // Play's error box is English in both languages.
        ShowVlcError(window, "Error:  VLC not found?", "E R R O R");
    }
    ReturnToIdle(window);
}

void OnConvertCommand(HWND window)
{
    if (!ConvertAgreed(window))
        return;
    AppState.WrittenStatus[0] = '\0';
    if (RunConversion(window) != 0) {
        ShowRunOver(window);
        ShowVlcError(window, Localized("Error:  VLC not found?", "Fehler:  VLC nicht gefunden?"),
                     Localized("E R R O R", "F E H L E R"));
    } else {
        ReportOutputs(window, MendOutputs(window));
    }
    ReturnToIdle(window);
}

void OnEndCommand(HWND window, WPARAM wParam)
{
    // The help box or another end question is open.
    if (AppState.ModalOpen)
        return;
    AppState.ModalOpen = true;
    if (EndConfirmed(window)) {
        // While VLC runs the dialog ends only when Play or Convert returns,
        // so the selections are saved now.
        SaveSelections();
        AppState.IsEnding = true;
        EndDialog(window, static_cast<INT_PTR>(wParam));
    }
    AppState.ModalOpen = false;
}
