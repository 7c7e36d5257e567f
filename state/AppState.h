// The one process-wide record of settings, flags and text buffers.
#pragma once
#include <windows.h>

#include "dvdinfo/DiscInfo.h"
#include "plan/Plan.h"
#include "text/TextOps.h"
#include "vlccmd/RunStatus.h"
#include "winsvc/DiscRead.h"
#include "winsvc/VlcLocation.h"

// Text capacities in bytes, the terminating NUL included; kPathTextCap holds
// any path (text/TextOps.h).
enum {
    kLongTextCap = 4097,  // a video file's path, whatever its source
    kShortTextCap = 256,
    // The longest method text (vlccmd/Compose.h) and what the option edits
    // may make of it, cut where they cut.
    kParamsTextCap = kWorkTextCap,
    // The quoted VLC path, a blank, VLC's web interface for a conversion's
    // progress and the Parameters text.
    kCommandLineCap = kVlcPathCap + kHttpOptionsCap + kParamsTextCap + 2,
    // "Written: " or its German, the output's path, its size, the folder's
    // word and the note of an index not completed.
    kWrittenStatusCap = kPathTextCap + 96 + kIndexNoteCap,
    kAboutTextCap = 1025
};

// DLGTEMPLATE followed by the menu, class and title words: 24 bytes.
struct DialogTemplateBlock {
    DLGTEMPLATE Header;
    WORD Menu;
    WORD WindowClass;
    WORD Title;
};

struct AppStateRecord {
    char ProgramFilesDir[kPathTextCap];
    char ProgramW6432Dir[kPathTextCap];
    bool ModalOpen;
    double DpiScaleX;
    double DpiScaleY;
    bool IsGerman;
    bool PalByLocale;
    bool HasOpticalDrive;
    bool IsBusy;
    bool IsEnding;  // the end was confirmed; the dialog ends when VLC has
    bool UseAc3;
    int PalMode;  // 0 NTSC, 1 PAL, 2 frame rate left open
    char AudioCodecSpec[kShortTextCap];
    char VideoFile[kLongTextCap];
    char ParamsText[kParamsTextCap];
    // The Parameters text as last composed: the box holds the user's edits
    // when it holds anything else.
    char ComposedParams[kParamsTextCap];
    char NumberText[kLongTextCap];
    char CommandLine[kCommandLineCap];
    char OutputFile[kPathTextCap];
    char WrittenStatus[kWrittenStatusCap];  // what the last conversion wrote, until the next choice or run
    char AboutText[kAboutTextCap];
    int DriveInt;
    int TitleInt;
    int AudioInt;
    int SubInt;
    int LastMethod;
    alignas(4) DialogTemplateBlock DialogTemplate;
    DiscInfo Disc;         // the disc last read, in drive DiscDrive
    char DiscLabel[kVolumeLabelCap];  // its volume label
    char DiscDrive;        // its drive letter; 0 when no disc is known
    Plan Run;  // what Convert runs, as planned when it was pressed
    unsigned DiscRequest;  // the newest read asked for; the results of older ones are dropped
    char DiscWanted;       // the drive of the newest read while it waits to start; 0 when none
    // The reads under way, at most one for each drive, whose results are the
    // only ones taken.
    DiscReadResult* DiscReads[8];
};

// Zero at load, so that its buffers take no room in the file; start-up sets
// the initial values first of all.
extern AppStateRecord AppState;

// The record's initial values that are not zero.
void InitAppState();

// The German text when the interface is German, else the English one, as
// BuiltInText gives it.
const char* Localized(const char* english, const char* german);
