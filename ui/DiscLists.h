// What the disc in the source drive holds, read in the background: the
// number lists and the status line say it, and Convert refuses a title that
// is not on it.
#pragma once
#include <windows.h>

#include "dvdinfo/DiscInfo.h"

// Posted by a read that has ended.
const UINT WM_DISC_READ = WM_APP + 1;
// Posted at the end of start-up, so the first read starts once the window
// shows: starting a thread takes one or two milliseconds.
const UINT WM_READ_DISC = WM_APP + 2;

// Reads the source drive's disc anew, when the source is a drive; the lists
// show what is known meanwhile.
void RequestDiscRead(HWND window);
void OnDiscRead(HWND window, LPARAM result);
void OnDeviceChange(HWND window, WPARAM event, LPARAM data);
// The lists and, while idle, the status line after any change of the source
// or of the title.
void ShowDiscLabels(HWND window);
// The Episodes item and, while idle, the status line after a choice that
// changes how many of the episodes' texts fit the Parameters box.
void ShowEpisodesOffer(HWND window);
// " 12 titles" (" 1 title"; German " 12 Titel") behind out's text.
void AppendTitleCount(char* out, size_t cap, int count);
// "-", or what the disc in the source drive holds.
void ShowIdleStatus(HWND window);
// The disc read in the source drive, with the drive's text ("D:"); NULL when
// the source is a file or a drive without a disc read.
const DiscInfo* SourceDisc(HWND window, char* driveText);
