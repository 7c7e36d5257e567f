#pragma once
#include <windows.h>

// Loads what the bar needs, ahead of the first call of ShowTaskbarProgress,
// so that this costs nothing while a run's child works.
void PrepareTaskbarProgress();
// The progress bar on window's taskbar button, 0 to 100; a negative percent
// clears it. Windows 7 and later draw it; elsewhere nothing happens.
void ShowTaskbarProgress(HWND window, int percent);
