// What the window shows and what Play and Convert run, decided in one place
// from plain values: the window's choices as one event finds them, and the
// disc read in the chosen drive. Portable; the window only shows and runs it.
#pragma once
#include <stddef.h>

#include "dvdinfo/DiscInfo.h"
#include "dvdinfo/DiscLabels.h"
#include "text/TextOps.h"
#include "vlccmd/Compose.h"

enum {
    // The Title list's numbers are -1 to 64; the item after them chooses a
    // series' episodes and is saved as TitleInt.
    kEpisodesIndex = 66,
    // The method's text, and what the option edits may make of it.
    kPlanTextCap = kWorkTextCap,
    // All chapters of a run; an item beyond them gets fewer.
    kPlanChapterTimes = 1024
};

// The window's choices, read once per event. Indexes as the lists have them.
struct PlanInputs {
    const char* VideoFile;  // the chosen file; empty: the source is the drive
    const char* DriveText;  // the drive item cut after two characters ("D:"); empty for none
    int DriveInt;
    int TitleInt;
    int AudioInt;
    int SubInt;
    int Method;  // the Format list's index; outside 0 to 4 nothing is composed
    int PalMode;
    const char* AudioCodecSpec;
    // Where the outputs go (the expanded "%USERPROFILE%\Desktop"), without
    // a trailing backslash.
    const char* OutputFolder;
    char DiscDrive;     // the drive letter the disc beside the inputs was read in; 0 for none
    const char* Label;  // that disc's volume label
    bool German;
    bool Deinterlace;  // the De-int. box is checked
};

// One file of a run of several: a title, or an episode of a series in one
// title from its first chapter on.
struct PlanItem {
    int Title;             // its number on the disc, from 1
    int Chapter;           // the chapter it starts at, from 1; 0: the whole title
    int Number;            // what its file is numbered by: the title's, or the episode's
    int StopMilliseconds;  // where it ends (the MP4 methods at least); 0 at the title's end
    int Milliseconds;      // its length, so that progress counts the set
    // Its cells (of its title's), from FirstCell to before EndCell, and where
    // they lie in VLC's position in the title, in ten-thousandths.
    int FirstCell;
    int EndCell;
    int PositionFrom;
    int PositionTo;
    // Its MP4's chapters: ChapterCount of the plan's chapter times from
    // FirstChapter on.
    int FirstChapter;
    int ChapterCount;
};

struct Plan {
    int Method;
    // The disc of the source drive, while it is a drive whose disc has been
    // read; NULL for a file or a drive not read. Only while the inputs stand.
    const DiscInfo* Disc;
    char Drive[kDriveTextCap];  // the drive text the composition writes
    char SourceDrive;  // the source drive's letter; 0 while a file is the source, or no drive
    // The title whose streams, shape and standard the window follows: the
    // chosen one or the first episode, from 1; 0 for none.
    int FollowedTitle;
    // The title set whose streams the audio and subtitle lists name: the
    // followed title's, or title 1's while none is chosen; NULL unknown.
    const DiscTitleSet* Streams;
    // The PAL box's state for the followed title's standard; -1 unknown.
    int DiscPalMode;
    // What the followed title's picture wants: the De-int. box checked (its
    // video interlaced, or film telecined into it) for the method, the
    // deinterlacer's mode, the MPEG-2 keeping its fields while the box is
    // clear, and the NTSC state's frame rate (kNtscRate...).
    bool DiscDeinterlace;
    const char* DeinterlaceMode;
    bool KeepsFields;
    int NtscRate;
    bool EpisodesChosen;  // the Episodes item stands and is chosen
    // How many episodes the Episodes item offers (their texts fit the
    // Parameters box); 0 when it does not stand.
    int OfferedEpisodes;
    char EpisodesItem[kListItemCap];  // the item's text; empty when it does not stand
    // The method's output; of several, the folder of their files. Empty for
    // a method outside 0 to 4.
    char OutputFile[kPathTextCap];
    char Label[kFileLabelCap];
    int ItemCount;  // 0: one output into OutputFile
    PlanItem Items[kMaxDiscTitles];
    // The chapters of the MP4 methods' outputs, ms from each file's start:
    // the items' one after another, or the one output's.
    int ChapterTimeCount;
    unsigned long ChapterTimes[kPlanChapterTimes];
    char Text[kPlanTextCap];     // the Parameters text
    char Status[kDiscStatusCap];  // the idle status line: "-", or what the disc holds
    // A chosen title above the disc's last, which VLC would read as the
    // whole disc: its location as composed; empty for none.
    char OffDiscLocation[kDvdLocationCap];
    char PlaySource[kComposeTextCap];  // what Play hands to VLC
};

// The list items' words: " ch.", "longest", "Episodes" and "(part)", or
// their German.
DiscWords PlanWords(bool german);

// Fills plan from the inputs and the disc read in in.DiscDrive (NULL for none).
void MakePlan(const PlanInputs& in, const DiscInfo* disc, Plan* plan);

// The files the plan converts into: one, or one for each item.
int PlanOutputCount(const Plan& plan);
// The path of file index (from 0); empty where there is none.
void PlanOutputPath(const Plan& plan, int index, char* out, size_t cap);
// The item of a run of several that VLC plays, by the title it names (from
// 0, as its reader counts them) and, of episodes in one title, by its
// position in it (ten-thousandths, kNoPercent for none); -1 for none.
int PlanItemPlayed(const Plan& plan, int vlcTitle, int position);
// How far the run has come, in percent, when VLC's position in item's
// title (from 0) is position (ten-thousandths): the items before it whole.
// Of a single output, VLC's position in percent; kNoPercent for none.
int PlanPercent(const Plan& plan, int item, int position);
// The MP4 methods, whose outputs are completed after VLC.
bool PlanWritesMp4(const Plan& plan);
// The chapters of output index (from 0): how many, and *times their starts.
int PlanChapters(const Plan& plan, int index, const unsigned long** times);

// Where the MP4 methods end title number (from 1) of a disc read; 0 at its
// end, or where the disc does not describe it.
int TitleStopMilliseconds(const DiscInfo* disc, int number);
