// The main window: start-up of its controls, the lists' choices, the
// buttons, help and device changes, each handed to a handler of its own.
#include "ui/MainDialog.h"

#include <stdlib.h>

#include "state/AppState.h"
#include "text/TextOps.h"
#include "ui/ControlIds.h"
#include "ui/DiscLists.h"
#include "ui/Layout.h"
#include "ui/Lists.h"
#include "ui/NumberLists.h"
#include "ui/OptionCommands.h"
#include "ui/Params.h"
#include "ui/RunCommands.h"
#include "vlccmd/Compose.h"
#include "winsvc/FileEnv.h"
#include "winsvc/Settings.h"
#include "winsvc/Shell.h"

namespace {

const COLORREF kParamsTextColour = RGB(0, 255, 255);
const COLORREF kParamsBackColour = RGB(64, 64, 64);  // the stock dark-grey brush
const UINT kInfoStyle = MB_OK | MB_USERICON;


void AddItem(HWND window, int id, const char* text)
{
    SendDlgItemMessageA(window, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

int ReadSaved(const char* name)
{
    return ReadSettingInt(HKEY_CURRENT_USER, kSettingsKey, name);
}

bool ChooseFile(HWND window)
{
    return ChooseVideoFile(window, AppState.VideoFile,
                           Localized("Open movie to convert",
                                     "Zu konvertierenden Film ausw\xE4hlen"),
                           1);
}

void ShowChosenFile(HWND window)
{
    char text[kLongTextCap + 64];
    CopyText(text, sizeof text,
             Localized("Play/convert this file:\r\n\r\n", "Diese Datei abspielen/konvertieren:\r\n\r\n"));
    AppendText(text, sizeof text, AppState.VideoFile);
    ShowInfoBox(window, text, Localized("Got file:", "Gew\xE4hlte Datei:"), "I", kInfoStyle);
}

// VideoFile holds a chosen file. The option controls keep their enabled
// states here.
void UseChosenFile(HWND window)
{
    if (AppState.LastMethod < 1)
        AppState.LastMethod = 1;
    SelectListItem(window, IDC_METHOD, AppState.LastMethod);
    BuildSourceParams(window);
}

void SetCheckStates(HWND window)
{
    CheckDlgButton(window, IDC_DEINT, BST_UNCHECKED);
    CheckDlgButton(window, IDC_AC3, AppState.UseAc3 ? BST_CHECKED : BST_UNCHECKED);
    // PalMode's 0, 1 and 2 are the box's three states.
    CheckDlgButton(window, IDC_PAL, static_cast<UINT>(AppState.PalMode));
}

void SetIconAndTitle(HWND window)
{
    HICON icon = LoadIconA(GetModuleHandleA(NULL), "I");
    SetClassLongPtrA(window, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
    const char* title = Localized("Tesmora - Copy DVDs with VLC   [Press F1 for Help]",
                                  "Tesmora - DVD kopieren mit VLC   [F1 f\xFCr Hilfe]");
    SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title));
}

void RestoreDrive(HWND window)
{
    AppState.DriveInt = ReadSaved("DriveInt");
    if (AppState.DriveInt < 1)
        AppState.DriveInt = 1;
    if (!AppState.HasOpticalDrive)
        AppState.DriveInt = 0;
    SelectListItem(window, IDC_DRIVE, AppState.DriveInt);
}

void FillMethodList(HWND window)
{
    const int language = AppState.IsGerman ? 1 : 0;
    for (int method = 0; method < kMethodCount; ++method)
        AddItem(window, IDC_METHOD, BuiltInText(MethodNames[language][method]));
}

void RestoreMethod(HWND window)
{
    AppState.LastMethod = ReadSaved("LastMethod");
    SelectListItem(window, IDC_METHOD, AppState.LastMethod);
    ApplyOptionEnabling(window, AppState.LastMethod);
}

// 198 items: through the lists' handles, with drawing held off until they
// are full. On Wine each item sent by control id costs a search of the
// dialog's children, and each drawn one a scroll bar update: 9 ms a start.
void FillNumberLists(HWND window)
{
    const HWND lists[] = {GetDlgItem(window, IDC_AUDIO), GetDlgItem(window, IDC_SUBTITLE),
                          GetDlgItem(window, IDC_TITLE)};
    for (HWND list : lists)
        SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    for (int n = kFirstNumber; n <= kLastNumber; ++n) {
        CopyText(AppState.NumberText, kLongTextCap, "");
        AppendFormattedInt(AppState.NumberText, kLongTextCap, "%i", n);
        for (HWND list : lists)
            SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(AppState.NumberText));
    }
    for (HWND list : lists)
        SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    SelectListItem(window, IDC_TITLE, 0);
    SelectListItem(window, IDC_AUDIO, 0);
    SelectListItem(window, IDC_SUBTITLE, 0);
}

void RestoreNumbers(HWND window)
{
    AppState.AudioInt = ReadSaved("AudioInt");
    SelectListItem(window, IDC_AUDIO, AppState.AudioInt);
    AppState.SubInt = ReadSaved("SubInt");
    SelectListItem(window, IDC_SUBTITLE, AppState.SubInt);
    AppState.TitleInt = ReadSaved("TitleInt");
    SelectListItem(window, IDC_TITLE, AppState.TitleInt);
}

// "Open with", a file dropped on the exe: the one argument is the source.
void OpenFileFromCommandLine(HWND window)
{
    char file[kPathTextCap];
    if (!FileFromArguments(__argc, __argv, file, sizeof file))
        return;
    CopyText(AppState.VideoFile, kLongTextCap, file);
    UseChosenFile(window);
}

void OnInitDialog(HWND window)
{
    CreateControls(window);
    MatchNumberListHeights(window);
    SetCheckStates(window);
    CopyText(AppState.VideoFile, kLongTextCap, "");
    SetIconAndTitle(window);
    // Never cleared: it starts false.
    if (FillDriveList(GetDlgItem(window, IDC_DRIVE)))
        AppState.HasOpticalDrive = true;
    RestoreDrive(window);
    FillMethodList(window);
    RestoreMethod(window);
    FillNumberLists(window);
    RestoreNumbers(window);
    BuildMethodParams(window);
    OpenFileFromCommandLine(window);
    PostMessageA(window, WM_READ_DISC, 0, 0);
}

void OnHelp(HWND window)
{
    // Also while VLC runs: only a box already open keeps a second one away.
    if (AppState.ModalOpen)
        return;
    AppState.ModalOpen = true;
    ShowInfoBox(window, AppState.AboutText,
                Localized("Tesmora - Copy DVDs with VLC", "Tesmora - DVD kopieren mit VLC"), "I",
                kInfoStyle);
    AppState.ModalOpen = false;
}

INT_PTR OnCtlColorEdit(HWND window, HDC dc, HWND control)
{
    if (control != GetDlgItem(window, IDC_PARAMS))
        return FALSE;
    SetTextColor(dc, kParamsTextColour);
    SetBkColor(dc, kParamsBackColour);
    return reinterpret_cast<INT_PTR>(GetStockObject(DKGRAY_BRUSH));
}

void OnDriveSelected(HWND window)
{
    AppState.DriveInt = ListSelection(window, IDC_DRIVE);
    if (AppState.DriveInt < 1) {
        // "- ? -": a video file instead of a drive.
        if (ChooseFile(window)) {
            ShowChosenFile(window);
        } else {
            CopyText(AppState.VideoFile, kLongTextCap, "");
            SelectListItem(window, IDC_DRIVE, AppState.DriveInt + 1);
        }
    } else {
        CopyText(AppState.VideoFile, kLongTextCap, "");
    }
    // The Episodes item waits for the read of the drive chosen.
    AppState.Disc.EpisodeCount = 0;
    const Plan& plan = PlanFollowingSource(window);
    ShowComposedParams(window, plan);
    RequestDiscRead(window, plan.SourceDrive);
}

void OnOpen(HWND window)
{
    if (ChooseFile(window)) {
        UseChosenFile(window);
    } else {
        // The Parameters text keeps what it held, the user's edits included.
        CopyText(AppState.VideoFile, kLongTextCap, "");
        if (AppState.DriveInt < 1)
            SelectListItem(window, IDC_DRIVE, AppState.DriveInt + 1);
    }
    ShowDiscLabels(window, PlanNow(window));
}

void OnNumberSelected(HWND window, int id, int* field)
{
    *field = ListSelection(window, id);
    // Another title may be in another title set, with other streams; a track
    // makes the episodes' texts longer.
    ShowChoice(window, PlanNow(window));
}

void OnMethodSelected(HWND window)
{
    AppState.LastMethod = ListSelection(window, IDC_METHOD);
    // A new method's text deinterlaces as the disc's picture wants for it.
    const Plan& plan = PlanFollowingSource(window);
    ApplyOptionEnabling(window, AppState.LastMethod);
    ShowChoice(window, plan);
}

// The lists act only on a completed choice, not on every change of selection.
void OnListCommand(HWND window, int id)
{
    switch (id) {
    case IDC_DRIVE: OnDriveSelected(window); break;
    case IDC_TITLE: OnNumberSelected(window, id, &AppState.TitleInt); break;
    case IDC_AUDIO: OnNumberSelected(window, id, &AppState.AudioInt); break;
    case IDC_SUBTITLE: OnNumberSelected(window, id, &AppState.SubInt); break;
    case IDC_METHOD: OnMethodSelected(window); break;
    }
}

bool IsList(int id)
{
    return id == IDC_DRIVE || id == IDC_TITLE || id == IDC_AUDIO || id == IDC_SUBTITLE ||
           id == IDC_METHOD;
}

void OnCommand(HWND window, WPARAM wParam)
{
    const int id = LOWORD(wParam);
    if (IsList(id)) {
        if (HIWORD(wParam) == CBN_SELENDOK) {
            ForgetWrittenStatus(window);
            OnListCommand(window, id);
        }
        return;
    }
    if (id == IDC_OPEN || id == IDC_DEINT || id == IDC_720P || id == IDC_AC3 || id == IDC_PAL)
        ForgetWrittenStatus(window);
    switch (id) {
    case IDOK: OnPlayCommand(window); break;
    case IDCANCEL: OnEndCommand(window, wParam); break;
    case IDC_CONVERT: OnConvertCommand(window); break;
    case IDC_OPEN: OnOpen(window); break;
    case IDC_DEINT: OnDeinterlaceCommand(window); break;
    case IDC_720P: On720pCommand(window); break;
    case IDC_AC3: OnAc3Command(window); break;
    case IDC_PAL: OnPalCommand(window); break;
    }
    // The sound's and the frame rate's settings change the length of the
    // episodes' texts as they would be composed.
    if (id == IDC_AC3 || id == IDC_PAL)
        ShowDiscLabels(window, PlanNow(window));
}

// The number lists draw their own items, as high as the drive list's; TRUE
// tells the dialog manager so.
INT_PTR OnMeasureItem(HWND window, MEASUREITEMSTRUCT* item)
{
    const int id = static_cast<int>(item->CtlID);
    if (item->CtlType != ODT_COMBOBOX || !IsNumberList(id))
        return FALSE;
    item->itemHeight = NumberListItemHeight(window, id, item->itemID == static_cast<UINT>(-1));
    return TRUE;
}

INT_PTR OnDrawItem(const DRAWITEMSTRUCT* item)
{
    if (item->CtlType != ODT_COMBOBOX || !IsNumberList(static_cast<int>(item->CtlID)))
        return FALSE;
    OnDrawNumberItem(item);
    return TRUE;
}

}  // namespace

INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // FALSE: no keyboard focus is set.
        OnInitDialog(window);
        break;
    case WM_HELP:
        OnHelp(window);
        break;
    case WM_CTLCOLOREDIT:
        return OnCtlColorEdit(window, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_COMMAND:
        OnCommand(window, wParam);
        break;
    case WM_MEASUREITEM:
        return OnMeasureItem(window, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    case WM_DRAWITEM:
        return OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_DEVICECHANGE:
        OnDeviceChange(window, wParam, lParam);
        break;
    case WM_READ_DISC:
        RequestDiscRead(window, PlanNow(window).SourceDrive);
        break;
    case WM_DISC_READ:
        OnDiscRead(window, lParam);
        break;
    }
    return FALSE;
}
