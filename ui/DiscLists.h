// What the disc in the source drive holds, read in the background and shown
// in the number lists and the status line; the Episodes item.
#pragma once
#include <windows.h>

#include "plan/Plan.h"

// Posted by a read that has ended.
const UINT WM_DISC_READ = WM_APP + 1;
// Posted at the end of start-up, so the first read starts once the window
// shows: starting a thread takes one or two milliseconds.
const UINT WM_READ_DISC = WM_APP + 2;

// Reads the disc in drive anew (0: the source is no drive), then shows the
// lists as far as they are known meanwhile.
void RequestDiscRead(HWND window, char drive);
void OnDiscRead(HWND window, LPARAM result);
void OnDeviceChange(HWND window, WPARAM event, LPARAM data);
// The lists and, while idle, the status line as plan has them.
void ShowDiscLabels(HWND window, const Plan& plan);
// The status line: what the last conversion wrote, or the plan's.
void ShowIdleStatus(HWND window, const Plan& plan);
// A choice in the window, as plan has it: its text, the lists and the
// status line anew.
void ShowChoice(HWND window, const Plan& plan);
