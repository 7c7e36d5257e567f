#include "ui/RunCommands.h"

#include <string.h>

#include "state/AppState.h"
#include "text/TextOps.h"
#include "ui/ControlIds.h"
#include "ui/DiscLists.h"
#include "ui/Episodes.h"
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

// Disabled and enabled together, in this order, while VLC runs.
const int kInputIds[] = {IDOK,      IDC_CONVERT, IDC_TITLE, IDC_AUDIO, IDC_SUBTITLE,
                         IDC_PARAMS, IDC_METHOD, IDC_DRIVE, IDC_DEINT, IDC_AC3,
                         IDC_PAL,   IDC_720P,    IDC_OPEN};

const BYTE kConsoleColours = 0x70;  // black on light grey
const UINT kQuestionStyle = MB_YESNOCANCEL | MB_USERICON;

// An error text: the message, the download address and the command line,
// which may be as long as CommandLine itself.
struct ErrorText {
    char Text[kCommandLineCap + 128];
};

void SetStatus(HWND window, const char* text)
{
    SetDlgItemTextA(window, IDC_STATUS, text);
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
    int Shown;  // the percentage on show, kNoPercent for none
    int ShownItem;  // the item on show, from 0; -1 for none
    char Caption[kShortTextCap];  // the window's own caption
};

// Outside the stack: it holds VLC's whole answer.
VlcStatusPoll statusPoll;

// "Converting . . . 34 %    [...]", or of several files "Converting 2 of 4
// . . . 34 %", the percentage over the whole set; without a percentage, the
// text of old.
void ShowConvertStatus(HWND window, int percent, int item = -1)
{
    char text[kShortTextCap];
    if (item >= 0 && AppState.Run.Count > 1) {
        CopyText(text, sizeof text, "");
        AppendFormattedInt(text, sizeof text, Localized("Converting %i", "Am Konvertieren %i"), item + 1);
        AppendFormattedInt(text, sizeof text, Localized(" of %i . . .", " von %i . . ."), AppState.Run.Count);
    } else {
        CopyText(text, sizeof text, Localized("Converting . . .", "Am Konvertieren . . ."));
    }
    if (percent != kNoPercent)
        AppendFormattedInt(text, sizeof text, " %i %", percent);
    AppendText(text, sizeof text,
               Localized("    [wait or interrupt VLC to stop]", "    [Warten oder VLC beenden]"));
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
    SetWindowTextA(progress->Window, caption);
    ShowTaskbarProgress(progress->Window, percent);
}

// The item of a run of several that VLC plays, by the title it names; the
// one shown before while it names none of them (as VLC does for a moment
// at an item's start).
int PlayedItem(const ConvertProgress& progress)
{
    const EpisodeRun& run = AppState.Run;
    for (int i = 0; i < run.Count && run.Count > 1; ++i) {
        if (run.Titles[i] == statusPoll.Title + 1)
            return i;
    }
    return progress.ShownItem;
}

DWORD OnConvertTick(void* context)
{
    ConvertProgress* progress = static_cast<ConvertProgress*>(context);
    const DWORD next = StepVlcStatus(&statusPoll);
    const EpisodeRun& run = AppState.Run;
    const int item = PlayedItem(*progress);
    // Until VLC names an item of the set, its position says nothing of the set.
    const int position = run.Count > 1 && item < 0 ? kNoPercent : statusPoll.Percent;
    const int percent = SetPercent(run.Milliseconds, run.Count, item, position);
    if (percent != progress->Shown || item != progress->ShownItem)
        ShowProgress(progress, percent, item);
    return next;
}

void EndProgress(ConvertProgress* progress)
{
    EndVlcStatus(&statusPoll);
    if (progress->Shown == kNoPercent)
        return;
    SetWindowTextA(progress->Window, progress->Caption);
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

// "Written: NAME (12.3 MB) on the desktop", or with the whole path when the
// file is elsewhere; of several, "Written: 4 files (1.4 GB) on the desktop"
// or "in FOLDER".
void KeepWrittenStatus(const char* path, int files, unsigned long long bytes)
{
    char folder[kPathTextCap];
    FolderOfPath(path, folder, sizeof folder);
    const bool onDesktop = IsDesktopFolder(folder);
    const size_t folderLength = strlen(folder);
    const char* name = path;
    if (folderLength < strlen(name))
        name += folderLength + 1;
    char size[kSizeTextCap];
    FormatByteSize(bytes, AppState.IsGerman, size, sizeof size);
    char* status = AppState.WrittenStatus;
    CopyText(status, kWrittenStatusCap, Localized("Written: ", "Geschrieben: "));
    if (files > 1)
        AppendFormattedInt(status, kWrittenStatusCap, Localized("%i files", "%i Dateien"), files);
    else
        AppendText(status, kWrittenStatusCap, onDesktop ? name : path);
    AppendText(status, kWrittenStatusCap, " (");
    AppendText(status, kWrittenStatusCap, size);
    AppendText(status, kWrittenStatusCap, ")");
    if (onDesktop) {
        AppendText(status, kWrittenStatusCap, Localized(" on the desktop", " auf dem Desktop"));
    } else if (files > 1) {
        AppendText(status, kWrittenStatusCap, " in ");
        AppendText(status, kWrittenStatusCap, folder);
    }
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

// The files this conversion composed: one, or one for each title of a set.
int OutputCount()
{
    return AppState.Run.Count > 0 ? AppState.Run.Count : 1;
}

void OutputPath(int index, char* out, size_t cap)
{
    if (AppState.Run.Count > 0)
        RunOutputPath(index, out, cap);
    else
        CopyText(out, cap, AppState.OutputFile);
}

int OutputMethod()
{
    return AppState.Run.Count > 0 ? AppState.Run.Method : AppState.LastMethod;
}

// File index of this conversion into path, and what it is: one the text no
// longer names where it was composed to (a destination edited by hand is
// not known, so it is not looked at), or one VLC wrote usable or not.
enum OutputState { kOutputNotComposed, kOutputUnusable, kOutputUsable };

OutputState ReadOutput(int index, char* path, size_t cap, unsigned long long* bytes)
{
    OutputPath(index, path, cap);
    *bytes = 0;
    if (!HoldsComposedDestination(AppState.ParamsText, OutputMethod(), path))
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
    for (int i = 0; i < OutputCount(); ++i) {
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
// browser seeks right from their start; only those this Convert composed,
// and off the window's thread, since a film's file takes seconds to copy.
// How many of them stay as VLC wrote them.
int MendOutputs(HWND window)
{
    const int method = OutputMethod();
    if (AppState.IsEnding || (method != 2 && method != 3))
        return 0;
    int left = 0;
    bool shown = false;
    for (int i = 0; i < OutputCount(); ++i) {
        char path[kPathTextCap];
        unsigned long long bytes = 0;
        if (ReadOutput(i, path, sizeof path, &bytes) != kOutputUsable)
            continue;
        if (!shown)
            SendSysCommand(window, SC_RESTORE);
        shown = true;
        char text[kShortTextCap];
        CopyText(text, sizeof text,
                 Localized("Completing the MP4's index . . .", "Index der MP4-Datei wird erg\xE4nzt . . ."));
        if (OutputCount() > 1) {
            AppendFormattedInt(text, sizeof text, Localized(" (%i of ", " (%i von "), i + 1);
            AppendFormattedInt(text, sizeof text, "%i)", OutputCount());
        }
        SetStatus(window, text);
        HANDLE mend = StartMp4Mend(path);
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
    char* text = boxText;
    const size_t cap = sizeof boxText;
    CopyText(text, cap, missing);
    if (outcome.Missing > outcome.Listed)
        AppendFormattedInt(text, cap, Localized("... and %i more\r\n", "... und %i weitere\r\n"),
                           outcome.Missing - outcome.Listed);
    AppendText(text, cap, "\r\n");
    if (OutputCount() == 1) {
        AppendText(text, cap,
                   Localized("VLC has ended, but wrote no usable file. Check the source (disc, "
                             "title or file) and the Parameters.",
                             "VLC wurde beendet, hat aber keine brauchbare Datei geschrieben. Bitte "
                             "die Quelle (Disc, Titel oder Datei) und die Parameter pr\xFC" "fen."));
    } else {
        AppendText(text, cap,
                   Localized("VLC has ended, but wrote no usable file for these titles; the other "
                             "files stay. Check the source (disc, title or file) and the Parameters.",
                             "VLC wurde beendet, hat aber f\xFCr diese Titel keine brauchbare Datei "
                             "geschrieben; die anderen Dateien bleiben. Bitte die Quelle (Disc, Titel "
                             "oder Datei) und die Parameter pr\xFC" "fen."));
    }
    char first[kPathTextCap];
    OutputPath(0, first, sizeof first);
    char folder[kPathTextCap];
    FolderOfPath(first, folder, sizeof folder);
    if (!FolderExists(folder)) {
        AppendText(text, cap, "\r\n\r\n");
        AppendText(text, cap, Localized("The folder does not exist: ", "Der Ordner existiert nicht: "));
        AppendText(text, cap, folder);
    }
    MessageBoxA(window, text, Localized("Conversion failed", "Konvertierung fehlgeschlagen"),
                MB_OK | MB_ICONEXCLAMATION);
}

// VLC has ended: the status is idle and the window restored, ahead of any
// box about the run.
void ShowRunOver(HWND window)
{
    ShowIdleStatus(window);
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
    char drive[kDriveTextCap];
    const DiscInfo* disc = SourceDisc(window, drive);
    if (disc == NULL || AppState.Run.Count > 0 || AppState.TitleInt <= 1 ||
        AppState.TitleInt - 1 <= disc->TitleCount)
        return false;
    char location[kDvdLocationCap];
    ComposeDvdLocation(drive, AppState.TitleInt, true, location, sizeof location);
    if (FindText(AppState.ParamsText, location) == kTextNotFound)
        return false;
    char text[256];
    CopyText(text, sizeof text, Localized("The DVD in ", "Die DVD in "));
    AppendText(text, sizeof text, drive);
    AppendText(text, sizeof text, Localized(" has", " hat"));
    AppendTitleCount(text, sizeof text, disc->TitleCount);
    AppendFormattedInt(text, sizeof text,
                       Localized("; there is no title %i.", "; einen Titel %i gibt es nicht."),
                       AppState.TitleInt - 1);
    MessageBoxA(window, text, Localized("No such title", "Titel nicht vorhanden"),
                MB_OK | MB_ICONEXCLAMATION);
    return true;
}

// One question for all the files that exist: it names the first and says
// how many of them there are.
bool OverwriteDeclined(HWND window)
{
    char first[kPathTextCap] = "";
    int existing = 0;
    for (int i = 0; i < OutputCount(); ++i) {
        char path[kPathTextCap];
        OutputPath(i, path, sizeof path);
        if (FileExists(path) && existing++ == 0)
            CopyText(first, sizeof first, path);
    }
    if (existing == 0)
        return false;
    char question[kPathTextCap + 128] = "";
    if (existing > 1) {
        AppendFormattedInt(question, sizeof question, Localized("%i of the ", "%i der "), existing);
        AppendFormattedInt(question, sizeof question,
                           Localized("%i files already exist, the first:\r\n\r\n",
                                     "%i Dateien existieren bereits, die erste:\r\n\r\n"),
                           OutputCount());
    }
    AppendText(question, sizeof question, first);
    AppendText(question, sizeof question, "\r\n\r\n");
    AppendText(question, sizeof question,
               existing > 1 ? Localized("Overwrite them?", "\xDC" "berschreiben?")
                            : Localized("already exists. Overwrite?", "existiert bereits. \xDC" "berschreiben?"));
    return ShowInfoBox(window, question, Localized("Confirmation", "Best\xE4tigung"), "i",
                       kQuestionStyle | MB_DEFBUTTON2) != IDYES;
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

void SaveSelections()
{
    WriteSettingInt(HKEY_CURRENT_USER, kSettingsKey, "LastMethod", AppState.LastMethod);
    WriteSettingInt(HKEY_CURRENT_USER, kSettingsKey, "DriveInt", AppState.DriveInt);
    WriteSettingInt(HKEY_CURRENT_USER, kSettingsKey, "TitleInt", AppState.TitleInt);
    WriteSettingInt(HKEY_CURRENT_USER, kSettingsKey, "SubInt", AppState.SubInt);
    WriteSettingInt(HKEY_CURRENT_USER, kSettingsKey, "AudioInt", AppState.AudioInt);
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
    ShowIdleStatus(window);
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
    AppState.LastMethod = ListSelection(window, IDC_METHOD);
    AppState.DriveInt = ListSelection(window, IDC_DRIVE);
    GetDlgItemTextA(window, IDC_PARAMS, AppState.ParamsText, sizeof AppState.ParamsText);
    PlanEpisodeRun(window);
    if (TitleNotOnDisc(window) || OverwriteDeclined(window))
        return;

    AppState.WrittenStatus[0] = '\0';
    const bool watched = BuildConvertCommand();
    SetInputsEnabled(window, false);
    ShowConvertStatus(window, kNoPercent);
    SendSysCommand(window, SC_MINIMIZE);
    PumpMessages();
    ConvertProgress progress;
    progress.Window = window;
    progress.Shown = kNoPercent;
    progress.ShownItem = -1;
    GetWindowTextA(window, progress.Caption, sizeof progress.Caption);
    const int result = RunCommandLine(watched ? OnConvertTick : NULL, &progress);
    EndProgress(&progress);
    if (result != 0) {
        ShowRunOver(window);
        ShowVlcError(window, Localized("Error:  VLC not found?", "Fehler:  VLC nicht gefunden?"),
                     Localized("E R R O R", "F E H L E R"));
    } else {
        const int unmended = MendOutputs(window);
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
