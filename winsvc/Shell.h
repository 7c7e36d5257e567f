#pragma once
#include <stddef.h>
#include <windows.h>

// A message box with the program's own icon, preceded by the information beep.
int ShowInfoBox(HWND owner, const char* text, const char* caption,
                const char* iconName, UINT style);
// Fills the drive list with "- ? -" and at most two optical drive roots;
// true when it added a drive.
bool FillDriveList(HWND driveList);
// The open-file dialog; fileBuffer (AppState.VideoFile) receives the choice.
bool ChooseVideoFile(HWND owner, char* fileBuffer, const char* title, DWORD filterIndex);
