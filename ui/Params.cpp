#include "ui/Params.h"

#include <string.h>

#include "dvdinfo/DiscLabels.h"
#include "state/AppState.h"
#include "text/TextOps.h"
#include "ui/ControlIds.h"
#include "ui/DiscLists.h"
#include "ui/Episodes.h"
#include "ui/Layout.h"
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

// The title set of the followed title (title 1's when none is chosen) of
// the disc read in the source drive; NULL for a file or a drive not read.
const DiscTitleSet* ChosenTitleSet(HWND window)
{
    char drive[kDriveTextCap];
    return StreamsOfTitle(SourceDisc(window, drive), FollowedTitle(window));
}

// A file's or an unknown disc's shape is not known: on a 16:9 canvas any
// picture keeps its own.
const char* SourceAspect(HWND window)
{
    const DiscTitleSet* set = ChosenTitleSet(window);
    return set != NULL && set->Aspect == kAspect4x3 ? "4:3" : "16:9";
}

// Where the MP4 methods end the chosen title: before its end where the disc
// read says how long it is.
int ChosenTitleStop(HWND window)
{
    char drive[kDriveTextCap];
    return TitleStopMilliseconds(SourceDisc(window, drive), AppState.TitleInt - 1);
}

// Sets AppState.OutputFile and composes the method's text into text
// (kParamsTextCap bytes).
void ComposeMethodParams(HWND window, char* text)
{
    text[0] = '\0';
    // A method restored from the registry may be none of the five.
    if (AppState.LastMethod < 0 || AppState.LastMethod >= kMethodCount)
        return;
    char driveText[kDriveTextCap];
    MethodInputs in;
    ReadMethodInputs(window, driveText, &in);
    if (EpisodesChosen(window)) {
        ComposeEpisodesParams(window, in, text, kParamsTextCap);
        return;
    }
    // A saved Episodes item that no disc offers is no title.
    if (in.TitleInt == kEpisodesIndex)
        in.TitleInt = 0;
    in.StopMilliseconds = ChosenTitleStop(window);
    ComposeMethodText(AppState.LastMethod, in, text, kParamsTextCap);
}

void ShowComposedParams(HWND window, const char* text)
{
    WriteParamsText(window, text);
    CopyText(AppState.ComposedParams, sizeof AppState.ComposedParams, text);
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

void ReadMethodInputs(HWND window, char* driveText, MethodInputs* in)
{
    ComposeOutputTemplate(AppState.LastMethod, AppState.AudioInt, AppState.OutputFile,
                          sizeof AppState.OutputFile);
    ExpandEnv(AppState.OutputFile, sizeof AppState.OutputFile);
    ReadDriveText(window, driveText);
    in->VideoFile = AppState.VideoFile;
    in->DriveText = driveText;
    in->TitleInt = AppState.TitleInt;
    in->AudioInt = AppState.AudioInt;
    in->SubInt = AppState.SubInt;
    in->PalMode = AppState.PalMode;
    in->AudioCodecSpec = AppState.AudioCodecSpec;
    in->OutputFile = AppState.OutputFile;
    in->DisplayAspect = SourceAspect(window);
    in->StopMilliseconds = 0;
}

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
    // The Episodes item plays from the first episode on, as a player does.
    const int titleInt = AppState.TitleInt == kEpisodesIndex ? FollowedTitle(window) + 1 : AppState.TitleInt;
    char driveText[kDriveTextCap];
    ReadDriveText(window, driveText);
    char source[kComposeTextCap];
    ComposePlaySource(AppState.VideoFile, driveText, titleInt, source, sizeof source);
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
    static char text[kParamsTextCap];
    ComposeMethodParams(window, text);
    ShowComposedParams(window, text);
}

void FollowDiscVideo(HWND window)
{
    const DiscTitleSet* set = ChosenTitleSet(window);
    if (set != NULL && set->Standard != kStandardUnknown) {
        AppState.PalMode = set->Standard == kStandardPal ? 1 : 0;
        CheckDlgButton(window, IDC_PAL, static_cast<UINT>(AppState.PalMode));
    }
    if (ParamsEdited(window))
        return;
    static char text[kParamsTextCap];
    ComposeMethodParams(window, text);
    if (strcmp(text, AppState.ComposedParams) != 0)
        ShowComposedParams(window, text);
}
