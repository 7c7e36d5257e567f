/*
 * Picks the path of VLC from the two program folders in AppState and puts it, quoted, ahead of the
 * parameters.
 */
#include "vlccmd/VlcCommand.h"

#include "app/AppState.h"
#include "vlccmd/TextOps.h"
#include "winsvc/FileEnv.h"

namespace {

// Has no leading backslash, so the folders it is appended to must end in one.
const char kVlcUnderProgramFiles[] = "VideoLAN\\VLC\\VLC.EXE";

}  // namespace

void FindVlcExe(char* out, size_t cap)
{
    char candidate[kVlcPathCap];
    CopyText(candidate, sizeof candidate, AppState.ProgramW6432Dir);
    AppendText(candidate, sizeof candidate, kVlcUnderProgramFiles);
    if (FileExists(candidate)) {
        CopyText(out, cap, candidate);
        return;
    }
    // Not checked: a path is given even when no file is there.
    CopyText(out, cap, AppState.ProgramFilesDir);
    AppendText(out, cap, kVlcUnderProgramFiles);
}

void ComposeCommandLine(const char* parameterText, char* out, size_t cap)
{
    char exe[kVlcPathCap];
    FindVlcExe(exe, sizeof exe);
    CopyText(out, cap, "\"");
    AppendText(out, cap, exe);
    AppendText(out, cap, "\" ");
    AppendText(out, cap, parameterText);
}
