// The main window's controls in their fixed places, and the Parameters box
// given a new text.
#pragma once
#include <windows.h>

// Creates the main window's 22 controls in their fixed pixel positions.
void CreateControls(HWND window);
// Puts text into the Parameters box, painted once afterwards.
void WriteParamsText(HWND window, const char* text);
