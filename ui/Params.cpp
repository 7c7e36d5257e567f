#include "ui/Params.h"

#include "state/AppState.h"
#include "text/TextOps.h"
#include "ui/ControlIds.h"
#include "ui/Lists.h"
#include "vlccmd/Compose.h"
#include "winsvc/FileEnv.h"
#include "winsvc/VlcLocation.h"

namespace {

// Refreshes DriveInt from the drive list and gives the selected item's text
// cut after two characters; no selection gives an empty drive text.
void ReadDriveText(HWND window, char* driveText)
{
    AppState.DriveInt = ListSelection(window, IDC_DRIVE);
    ReadDriveItem(window, AppState.DriveInt, driveText);
}

}  // namespace

void ReadDriveItem(HWND window, int index, char* driveText)
{
    char item[kComposeTextCap];
    ReadListItem(GetDlgItem(window, IDC_DRIVE), index, item, sizeof item);
    CutDriveText(item, driveText, kDriveTextCap);
}

void BuildPlayCommand(HWND window)
{
    SelectListItem(window, IDC_SUBTITLE, AppState.SubInt);
    SelectListItem(window, IDC_AUDIO, AppState.AudioInt);
    SelectListItem(window, IDC_TITLE, AppState.TitleInt);
    char driveText[kDriveTextCap];
    ReadDriveText(window, driveText);
    char source[kComposeTextCap];
    ComposePlaySource(AppState.VideoFile, driveText, AppState.TitleInt, source, sizeof source);
    BuildCommandLine(source);
}

void BuildCommandLine(const char* parameterText)
{
    char exe[kVlcPathCap];
    FindVlcExe(AppState.ProgramW6432Dir, AppState.ProgramFilesDir, exe, sizeof exe);
    ComposeCommandLine(exe, parameterText, AppState.CommandLine, sizeof AppState.CommandLine);
}

void BuildMethodParams(HWND window)
{
    // A method restored from the registry may be none of the five.
    if (AppState.LastMethod < 0 || AppState.LastMethod >= kMethodCount) {
        SetDlgItemTextA(window, IDC_PARAMS, "");
        return;
    }
    ComposeOutputTemplate(AppState.LastMethod, AppState.AudioInt, AppState.OutputFile,
                          sizeof AppState.OutputFile);
    ExpandEnv(AppState.OutputFile, sizeof AppState.OutputFile);
    char driveText[kDriveTextCap];
    ReadDriveText(window, driveText);

    MethodInputs in;
    in.VideoFile = AppState.VideoFile;
    in.DriveText = driveText;
    in.TitleInt = AppState.TitleInt;
    in.AudioInt = AppState.AudioInt;
    in.SubInt = AppState.SubInt;
    in.PalMode = AppState.PalMode;
    in.AudioCodecSpec = AppState.AudioCodecSpec;
    in.OutputFile = AppState.OutputFile;
    in.DisplayAspect = "16:9";
    char text[kMethodTextCap];
    ComposeMethodText(AppState.LastMethod, in, text, sizeof text);
    SetDlgItemTextA(window, IDC_PARAMS, text);
}
