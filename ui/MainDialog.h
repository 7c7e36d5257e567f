/*
 * Declares the procedure Windows calls with the main dialog's messages.
 */
#pragma once
#include <windows.h>

INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
