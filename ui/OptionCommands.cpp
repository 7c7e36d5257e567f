// The four option controls: each reads the Parameters box, edits it in
// place and writes it back.
#include "ui/OptionCommands.h"

#include "state/AppState.h"
#include "text/TextOps.h"
#include "ui/ControlIds.h"
#include "ui/Layout.h"
#include "ui/Params.h"
#include "vlccmd/OptionEdits.h"

namespace {

// Takes the text from the box each time, so what the user typed there is edited too and not lost.
void ReadParams(HWND window)
{
    GetDlgItemTextA(window, IDC_PARAMS, AppState.ParamsText, sizeof AppState.ParamsText);
}

void WriteParams(HWND window, const char* text)
{
    WriteParamsText(window, text);
}

// A text of several items gets each edit in every item.
bool EveryItem(HWND window)
{
    return PlanNow(window).EpisodesChosen;
}

// No selection (-1) and index 0 give false, as does 4 or above.
bool HasVideoOptions(int method)
{
    return method >= 1 && method <= 3;
}

// The De-int. box undoes the user's click and says so with a beep.
void RefuseDeinterlace(HWND window)
{
    CheckDlgButton(window, IDC_DEINT, BST_UNCHECKED);
    MessageBeep(MB_ICONWARNING);
}

}  // namespace

// Has to follow SetInputsEnabled(window, true), which enables all four controls whatever the
// method.
void ApplyOptionEnabling(HWND window, int method)
{
    EnableWindow(GetDlgItem(window, IDC_PAL), HasVideoOptions(method));
    EnableWindow(GetDlgItem(window, IDC_DEINT), HasVideoOptions(method));
    EnableWindow(GetDlgItem(window, IDC_AC3), HasVideoOptions(method));
    EnableWindow(GetDlgItem(window, IDC_720P), method == 3);
}

void OnDeinterlaceCommand(HWND window)
{
    ReadParams(window);
    if (IsAudioOnlyText(AppState.ParamsText)) {
        RefuseDeinterlace(window);
        return;
    }
    bool on = IsDlgButtonChecked(window, IDC_DEINT) == BST_CHECKED;
    // PlanNow refills one shared plan at each call, so this reference is good only until the next
    // one.
    const Plan& plan = PlanNow(window);
    EditDeinterlace(AppState.ParamsText, sizeof AppState.ParamsText, on, plan.EpisodesChosen,
                    plan.DeinterlaceMode, plan.KeepsFields);
    WriteParams(window, AppState.ParamsText);
    // The box's own text decides: if the filter's name, less its first character, is not in it,
    // the check mark goes.
    ReadParams(window);
    if (FindText(AppState.ParamsText, kDeinterlacer + 1) == kTextNotFound)
        RefuseDeinterlace(window);
}

void On720pCommand(HWND window)
{
    ReadParams(window);
    static char toggled[kWorkTextCap];
    // The control's state is not read; the toggle has only the text to go by.
    Toggle720p(AppState.ParamsText, toggled, EveryItem(window));
    WriteParams(window, toggled);
}

void OnAc3Command(HWND window)
{
    ReadParams(window);
    // Flipped, not read from the check box: code that sets one must set the other, as
    // SetCheckStates does.
    AppState.UseAc3 = !AppState.UseAc3;
    // Set ahead of EveryItem, whose plan takes the codec text as an input.
    CopyText(AppState.AudioCodecSpec, sizeof AppState.AudioCodecSpec,
             AudioCodecSpecFor(AppState.UseAc3));
    EditAc3(AppState.ParamsText, sizeof AppState.ParamsText, AppState.UseAc3, EveryItem(window));
    WriteParams(window, AppState.ParamsText);
}

void OnPalCommand(HWND window)
{
    ReadParams(window);
    // Stored before PlanNow, which reads PalMode; the three-state box gives 0, 1 or 2.
    AppState.PalMode =
        static_cast<int>(SendMessageA(GetDlgItem(window, IDC_PAL), BM_GETCHECK, 0, 0));
    const Plan& plan = PlanNow(window);
    EditPalMode(AppState.ParamsText, sizeof AppState.ParamsText, AppState.PalMode,
                plan.EpisodesChosen, plan.NtscRate);
    WriteParams(window, AppState.ParamsText);
}
