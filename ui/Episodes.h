// A series disc in one run: the Title list's last item chooses its
// episodes, each converted into a file of its own named after the disc.
#pragma once
#include <windows.h>

#include "dvdinfo/DiscInfo.h"
#include "ui/Lists.h"
#include "vlccmd/Compose.h"

// The Episodes item's index, after the numbers' items; saved as TitleInt.
const int kEpisodesIndex = kLastNumber - kFirstNumber + 1;

// Where the MP4 methods end title number (from 1) of a disc read; 0 at its
// end, or where the disc does not describe it.
int TitleStopMilliseconds(const DiscInfo* disc, int number);
// The disc read in the source drive, when it has episodes; NULL otherwise.
const DiscInfo* EpisodesDisc(HWND window, char* driveText);
// The Episodes item stands in the Title list and is chosen.
bool EpisodesChosen(HWND window);
// The title whose streams, shape and standard the window follows: the
// chosen one (from 1), or the first episode; 0 for none.
int FollowedTitle(HWND window);
// The method's text for the episodes into text (cap bytes, in as the single
// text would have it); how many of them it holds, which is how many the
// Episodes item offers.
int ComposeEpisodesParams(HWND window, const MethodInputs& in, char* text, size_t cap);
// How many of the disc's episodes the Episodes item offers: those whose
// texts fit the Parameters box with the choices as they stand.
int OfferedEpisodes(HWND window);
// Sets AppState.Run for a Convert: the episodes the text was composed for,
// or none (Count 0) when the Episodes item is not chosen.
void PlanEpisodeRun(HWND window);
// The path of file index (from 0) of AppState.Run.
void RunOutputPath(int index, char* out, size_t cap);
