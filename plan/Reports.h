// What Tesmora tells the user about a run, composed from plain values in the
// interface language (german), in the code page that runs; each cut at cap.
#pragma once
#include <stddef.h>

#include "plan/Plan.h"

// "Converting . . . 34 %    [...]", or of several files "Converting 2 of 4
// . . . 34 %": item from 0, -1 for none; percent kNoPercent for none.
void ComposeConvertStatus(bool german, int item, int count, int percent, char* out, size_t cap);
// "Completing the MP4's index . . .", with " (2 of 4)" of several.
void ComposeMendStatus(bool german, int index, int count, char* out, size_t cap);
// "Written: NAME (12.3 MB) on the desktop", or with the whole path when the
// file lies elsewhere; of several, "Written: 4 files (1.4 GB) on the
// desktop" or "in FOLDER". path is the first file written.
void ComposeWrittenStatus(bool german, const char* path, bool onDesktop, int files,
                          unsigned long long bytes, char* out, size_t cap);
// The question before files are overwritten: existing of count files exist,
// the first of them first.
void ComposeOverwriteQuestion(bool german, int existing, int count, const char* first, char* out,
                              size_t cap);
// "The DVD in D: has 3 titles; there is no title 9." for the plan's chosen
// title above the disc's last.
void ComposeNoSuchTitle(bool german, const Plan& plan, int titleInt, char* out, size_t cap);
// The "Conversion failed" box's text: the missing paths (one a line), how
// many more there are, what to check, and the folder when it is missing
// (empty when it exists). Of several files, the titles or (episodes) the
// episodes of one title they were to hold.
void ComposeNoOutputText(bool german, const char* missing, int moreMissing, int count,
                         bool episodes, const char* missingFolder, char* out, size_t cap);
// The box before a conversion whose output path cannot work: longer than
// the program hands VLC, or not a full path.
void ComposePathTooLong(bool german, const char* path, char* out, size_t cap);
