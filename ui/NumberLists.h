// The title, audio and subtitle lists draw their items themselves: the closed
// list shows the number alone, the dropped one the whole item, which may say
// what the number is on the disc ("2  0:03:05  1 ch.").
#pragma once
#include <windows.h>

// True for the three lists.
bool IsNumberList(int id);
// The height list id's items (field false) or its closed field (true) are
// given as it is made: the drive list's, which the system draws and which
// has the font by then; a list that draws its items asks before it has one.
UINT NumberListItemHeight(HWND window, int id, bool field);
// After the lists are made: the first list's closed field less any padding
// the system added to the height it was given (none on Wine 8).
void MatchNumberListHeights(HWND window);
// Replaces item index's text when it differs, keeping the selection; true
// when it did.
bool SetNumberItem(HWND list, int index, const char* text);
// Makes the dropped list wide enough for its longest item.
void FitDroppedWidth(HWND list);
void OnDrawNumberItem(const DRAWITEMSTRUCT* item);
