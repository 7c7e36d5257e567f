// The window's choices read into the plan's inputs, and the Parameters text
// and the command lines made from the plan.
#include "ui/Params.h"

#include <string.h>

#include "state/AppState.h"
#include "text/TextOps.h"
#include "ui/ControlIds.h"
#include "ui/Layout.h"
#include "ui/Lists.h"
#include "vlccmd/Compose.h"
#include "winsvc/FileEnv.h"
#include "winsvc/VlcLocation.h"

namespace {

// The plan of the last event: it holds a text of its own, too large for the
// stack of every handler.
Plan shownPlan;

void ReadPlanInputs(HWND window, char* driveText, char* folder, PlanInputs* in)
{
    const int drive = ListSelection(window, IDC_DRIVE);
    char item[kComposeTextCap];
    ReadListItem(GetDlgItem(window, IDC_DRIVE), drive, item, sizeof item);
    CutDriveText(item, driveText, kDriveTextCap);
    CopyText(folder, kPathTextCap, "%USERPROFILE%\\Desktop");
    ExpandEnv(folder, kPathTextCap);
    in->VideoFile = AppState.VideoFile;
    in->DriveText = driveText;
    in->DriveInt = drive;
    in->TitleInt = AppState.TitleInt;
    in->AudioInt = AppState.AudioInt;
    in->SubInt = AppState.SubInt;
    in->Method = AppState.LastMethod;
    in->PalMode = AppState.PalMode;
    in->AudioCodecSpec = AppState.AudioCodecSpec;
    in->OutputFolder = folder;
    in->DiscDrive = AppState.DiscDrive;
    in->Label = AppState.DiscLabel;
    in->German = AppState.IsGerman;
    in->Deinterlace = IsDlgButtonChecked(window, IDC_DEINT) == BST_CHECKED;
}

// The box holds something other than the last composition: typing, or an
// option control's edit. One byte more than a composed text can hold, so
// that a longer text never reads as the same.
bool ParamsEdited(HWND window)
{
    char shown[kParamsTextCap + 1];
    GetDlgItemTextA(window, IDC_PARAMS, shown, sizeof shown);
    return strcmp(shown, AppState.ComposedParams) != 0;
}

}  // namespace

const Plan& PlanFollowingSource(HWND window)
{
    const Plan* plan = &PlanNow(window);
    if (FollowDeinterlace(window, *plan))
        plan = &PlanNow(window);
    return *plan;
}

bool FollowDeinterlace(HWND window, const Plan& plan)
{
    const UINT state = plan.DiscDeinterlace ? BST_CHECKED : BST_UNCHECKED;
    if (IsDlgButtonChecked(window, IDC_DEINT) == state)
        return false;
    CheckDlgButton(window, IDC_DEINT, state);
    return true;
}

// A method restored from the registry may be none of the five: then the
// output and the drive index keep what they held.
void ShowComposedParams(HWND window, const Plan& plan)
{
    if (plan.OutputFile[0] != '\0') {
        CopyText(AppState.OutputFile, sizeof AppState.OutputFile, plan.OutputFile);
        AppState.DriveInt = ListSelection(window, IDC_DRIVE);
    }
    WriteParamsText(window, plan.Text);
    CopyText(AppState.ComposedParams, sizeof AppState.ComposedParams, plan.Text);
}

const Plan& PlanNow(HWND window)
{
    char driveText[kDriveTextCap];
    char folder[kPathTextCap];
    PlanInputs in;
    ReadPlanInputs(window, driveText, folder, &in);
    MakePlan(in, &AppState.Disc, &shownPlan);
    return shownPlan;
}

void BuildPlayCommand(HWND window)
{
    SelectListItem(window, IDC_SUBTITLE, AppState.SubInt);
    SelectListItem(window, IDC_AUDIO, AppState.AudioInt);
    SelectListItem(window, IDC_TITLE, AppState.TitleInt);
    AppState.DriveInt = ListSelection(window, IDC_DRIVE);
    BuildCommandLine(PlanNow(window).PlaySource);
}

void BuildCommandLine(const char* parameterText)
{
    char exe[kVlcPathCap];
    FindVlcExe(AppState.ProgramW6432Dir, AppState.ProgramFilesDir, exe, sizeof exe);
    ComposeCommandLine(exe, parameterText, AppState.CommandLine, sizeof AppState.CommandLine);
}

void BuildMethodParams(HWND window)
{
    ShowComposedParams(window, PlanNow(window));
}

void BuildSourceParams(HWND window)
{
    ShowComposedParams(window, PlanFollowingSource(window));
}

const Plan& FollowDiscVideo(HWND window)
{
    const Plan* plan = &PlanNow(window);
    bool changed = false;
    if (plan->DiscPalMode >= 0) {
        changed = plan->DiscPalMode != AppState.PalMode;
        AppState.PalMode = plan->DiscPalMode;
        CheckDlgButton(window, IDC_PAL, static_cast<UINT>(AppState.PalMode));
    }
    changed |= FollowDeinterlace(window, *plan);
    if (changed)
        plan = &PlanNow(window);
    if (!ParamsEdited(window) && strcmp(plan->Text, AppState.ComposedParams) != 0)
        ShowComposedParams(window, *plan);
    return *plan;
}
