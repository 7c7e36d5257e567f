// The four option controls, which rewrite the Parameters text in place.
#pragma once
#include <windows.h>

void OnDeinterlaceCommand(HWND window);
void On720pCommand(HWND window);
void OnAc3Command(HWND window);
void OnPalCommand(HWND window);
