// The four option controls, which rewrite the Parameters text in place.
#pragma once
#include <windows.h>

void OnDeinterlaceCommand(HWND window);
void On720pCommand(HWND window);
void OnAc3Command(HWND window);
void OnPalCommand(HWND window);

// The four controls enabled as method (a Format list index) has them: the
// video options for methods 1 to 3, 720p for 3 alone.
void ApplyOptionEnabling(HWND window, int method);
