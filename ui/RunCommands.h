// Play, Convert and ending: the commands that run VLC or close the window.
#pragma once
#include <windows.h>

// Enables or disables the thirteen input controls; IsBusy follows !enable.
void SetInputsEnabled(HWND window, bool enable);

// A choice in the window ends the word on what the last conversion wrote.
void ForgetWrittenStatus(HWND window);

void OnPlayCommand(HWND window);
void OnConvertCommand(HWND window);
// Esc, the close box and Alt+F4; wParam becomes the dialog's result.
void OnEndCommand(HWND window, WPARAM wParam);
