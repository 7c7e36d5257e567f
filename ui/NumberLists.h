// The title, audio and subtitle lists draw their items themselves: the closed
// list shows the number alone, the dropped one the whole item, which may say
// what the number is on the disc ("2  0:03:05  1 ch.").
#pragma once
#include <windows.h>

// True for the three lists.
bool IsNumberList(int id);
// Gives the three lists the item heights of the drive list, which the
// system draws, so that they look as before; once the lists have their font.
void MatchNumberListHeights(HWND window);
// Replaces item index's text when it differs, keeping the selection; true
// when it did.
bool SetNumberItem(HWND list, int index, const char* text);
// Makes the dropped list wide enough for its longest item.
void FitDroppedWidth(HWND list);
void OnDrawNumberItem(const DRAWITEMSTRUCT* item);
