#include "app/AppState.h"

// Static storage: zero at load but for the audio codec's start value.
AppStateRecord AppState = {
    "",     // ProgramFilesDir
    "",     // ProgramW6432Dir
    false,  // ModalOpen
    0.0,    // DpiScaleX
    0.0,    // DpiScaleY
    false,  // IsGerman
    false,  // PalByLocale
    false,  // HasOpticalDrive
    false,  // IsBusy
    false,  // IsEnding
    false,  // UseAc3
    0,      // PalMode
    "mpga,ab=128,channels=2",  // AudioCodecSpec
    "",     // VideoFile
    "",     // ParamsText
    "",     // NumberText
    "",     // CommandLine
    "",     // OutputFile
    "",     // AboutText
    0,      // DriveInt
    0,      // TitleInt
    0,      // AudioInt
    0,      // SubInt
    0,      // LastMethod
    {},     // DialogTemplate
};

const char* Localized(const char* english, const char* german)
{
    return AppState.IsGerman ? german : english;
}
