// Window glue around the command composition: reads the lists, writes the texts.
#pragma once
#include <windows.h>

// The drive list item's text cut after two characters ("D:"); empty for no
// item (index -1) or one that cannot be read. driveText holds kDriveTextCap.
void ReadDriveItem(HWND window, int index, char* driveText);
// Composes AppState.CommandLine for the Play button.
void BuildPlayCommand(HWND window);
// AppState.CommandLine for parameterText: the VLC found now, quoted, a blank
// and the text.
void BuildCommandLine(const char* parameterText);
// Sets AppState.OutputFile and writes the method's text into IDC_PARAMS.
void BuildMethodParams(HWND window);
