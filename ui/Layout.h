#pragma once
#include <windows.h>

// Creates the main window's 22 controls in their fixed pixel positions.
void CreateControls(HWND window);
