// The one process-wide record of settings, flags and text buffers.
#pragma once
#include <windows.h>

#include "dvdinfo/DiscInfo.h"
#include "winsvc/DiscRead.h"

// Text capacities in bytes, the terminating NUL included.
enum {
    kLongTextCap = 4097,
    kPathTextCap = 513,
    kShortTextCap = 256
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
    char ParamsText[kLongTextCap];
    char NumberText[kLongTextCap];
    char CommandLine[kLongTextCap];
    char OutputFile[kPathTextCap];
    char AboutText[kPathTextCap];
    int DriveInt;
    int TitleInt;
    int AudioInt;
    int SubInt;
    int LastMethod;
    alignas(4) DialogTemplateBlock DialogTemplate;
    DiscInfo Disc;         // the disc last read, in drive DiscDrive
    char DiscDrive;        // its drive letter; 0 when no disc is known
    unsigned DiscRequest;  // the newest read asked for; the results of older ones are dropped
    DiscReadResult* DiscReads[8];  // the reads under way, whose results are the only ones taken
};

// Zero at load, so that its buffers take no room in the file; start-up sets
// the initial values first of all.
extern AppStateRecord AppState;

// The record's initial values that are not zero.
void InitAppState();

// The German text when the interface is German, else the English one; no copy.
const char* Localized(const char* english, const char* german);
