// Window glue around the command composition: reads the lists, writes the texts.
#pragma once
#include <windows.h>

#include "vlccmd/Compose.h"

// The drive list item's text cut after two characters ("D:"); empty for no
// item (index -1) or one that cannot be read. driveText holds kDriveTextCap.
void ReadDriveItem(HWND window, int index, char* driveText);
// The choices a composition reads, AppState.OutputFile set for the method;
// driveText holds kDriveTextCap.
void ReadMethodInputs(HWND window, char* driveText, MethodInputs* in);
// Composes AppState.CommandLine for the Play button.
void BuildPlayCommand(HWND window);
// AppState.CommandLine for parameterText: the VLC found now, quoted, a blank
// and the text.
void BuildCommandLine(const char* parameterText);
// Sets AppState.OutputFile and writes the method's text into IDC_PARAMS.
void BuildMethodParams(HWND window);
// After a new read of the source drive's disc: the PAL box takes the
// standard of the chosen title's set (title 1's when none is chosen), and
// the Parameters text is composed anew where that or the set's aspect
// changes it, unless the user has edited it since it was last composed.
void FollowDiscVideo(HWND window);
