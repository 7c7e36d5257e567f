#include "ui/RunCommands.h"

#include "state/AppState.h"
#include "text/TextOps.h"
#include "ui/ControlIds.h"
#include "ui/DiscLists.h"
#include "ui/Lists.h"
#include "ui/Params.h"
#include "vlccmd/Compose.h"
#include "vlccmd/Outcome.h"
#include "winsvc/FileEnv.h"
#include "winsvc/ProcessRunner.h"
#include "winsvc/Settings.h"
#include "winsvc/Shell.h"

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

int RunCommandLine()
{
    return RunVlc(AppState.CommandLine, "Tesmora", true, kConsoleColours, SW_SHOWNORMAL);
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

// VLC 3 ends with 0 whatever happened; only the file tells. A destination
// edited by hand is not known, so it is not looked at.
bool ConversionWroteNothing()
{
    if (AppState.IsEnding || !HoldsComposedDestination(AppState.ParamsText, AppState.LastMethod,
                                                          AppState.OutputFile))
        return false;
    unsigned long long bytes = 0;
    bool exists = ReadFileSize(AppState.OutputFile, &bytes);
    return !IsUsableOutput(exists, bytes);
}

void ShowNoOutputBox(HWND window)
{
    char text[2 * kPathTextCap + 256];
    CopyText(text, sizeof text, AppState.OutputFile);
    AppendText(text, sizeof text, "\r\n\r\n");
    AppendText(text, sizeof text,
               Localized("VLC has ended, but wrote no usable file. Check the source (disc, title "
                         "or file) and the Parameters.",
                         "VLC wurde beendet, hat aber keine brauchbare Datei geschrieben. Bitte "
                         "die Quelle (Disc, Titel oder Datei) und die Parameter pr\xFC" "fen."));
    char folder[kPathTextCap];
    FolderOfPath(AppState.OutputFile, folder, sizeof folder);
    if (!FolderExists(folder)) {
        AppendText(text, sizeof text, "\r\n\r\n");
        AppendText(text, sizeof text,
                   Localized("The folder does not exist: ", "Der Ordner existiert nicht: "));
        AppendText(text, sizeof text, folder);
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

// What both commands do when VLC has ended: idle again, and restored.
void ReturnToIdle(HWND window)
{
    ShowRunOver(window);
    PumpMessages();
    SetInputsEnabled(window, true);
}

// A title above the disc's last, still as composed: VLC would convert the
// whole disc instead.
bool TitleNotOnDisc(HWND window)
{
    char drive[kDriveTextCap];
    const DiscInfo* disc = SourceDisc(window, drive);
    if (disc == NULL || AppState.TitleInt <= 1 || AppState.TitleInt - 1 <= disc->TitleCount)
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

bool OverwriteDeclined(HWND window)
{
    if (!FileExists(AppState.OutputFile))
        return false;
    char question[kPathTextCap + 64];
    CopyText(question, sizeof question, AppState.OutputFile);
    AppendText(question, sizeof question, "\r\n\r\n");
    AppendText(question, sizeof question,
               Localized("already exists. Overwrite?", "existiert bereits. \xDC" "berschreiben?"));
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

void OnPlayCommand(HWND window)
{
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
    BuildCommandLine(AppState.ParamsText);
    if (TitleNotOnDisc(window) || OverwriteDeclined(window))
        return;

    SetInputsEnabled(window, false);
    SetStatus(window, Localized("Converting . . .    [wait or interrupt VLC to stop]",
                                "Am Konvertieren . . .    [Warten oder VLC beenden]"));
    SendSysCommand(window, SC_MINIMIZE);
    PumpMessages();
    if (RunCommandLine() != 0) {
        ShowRunOver(window);
        ShowVlcError(window, Localized("Error:  VLC not found?", "Fehler:  VLC nicht gefunden?"),
                     Localized("E R R O R", "F E H L E R"));
    } else if (ConversionWroteNothing()) {
        ShowRunOver(window);
        ShowNoOutputBox(window);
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
