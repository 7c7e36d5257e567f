#pragma once
#include <windows.h>

// The progress bar on window's taskbar button, 0 to 100; a negative percent
// clears it. Windows 7 and later draw it; elsewhere nothing happens.
void ShowTaskbarProgress(HWND window, int percent);
