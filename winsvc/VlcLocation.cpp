#include "winsvc/VlcLocation.h"

#include <string.h>

#include "text/TextOps.h"
#include "winsvc/FileEnv.h"
#include "winsvc/Settings.h"

namespace {

const char kVlcUnderProgramFiles[] = "VideoLAN\\VLC\\VLC.EXE";
// Where VLC's Windows installer records its folder.
const char kVlcInstallKey[] = "SOFTWARE\\VideoLAN\\VLC";

// dir + "\" + "VLC.EXE" with one backslash between; false when it does not fit.
bool JoinVlcExe(const char* dir, char* out, size_t cap)
{
    size_t length = strlen(dir);
    if (length > 0 && dir[length - 1] == '\\')
        --length;
    const char name[] = "\\VLC.EXE";
    if (length + sizeof name > cap)
        return false;
    memcpy(out, dir, length);
    memcpy(out + length, name, sizeof name);
    return true;
}

// Within MAX_PATH only, as before: CreateProcess gets the path as it is, in
// no long-path form.
bool VlcExeExists(const char* path)
{
    return PathUnits(path) <= kMaxPathUnits && FileExists(path);
}

bool FindCandidate(const char* programFilesDir, char* out, size_t cap)
{
    CopyText(out, cap, programFilesDir);
    AppendText(out, cap, kVlcUnderProgramFiles);
    return VlcExeExists(out);
}

// The 64-bit view first: a 32-bit program would otherwise see only the
// 32-bit VLC's key.
bool FindInstalledVlc(char* out, size_t cap)
{
    const REGSAM views[] = {KEY_WOW64_64KEY, KEY_WOW64_32KEY};
    for (REGSAM view : views) {
        char dir[kVlcPathCap];
        if (!ReadSettingText(HKEY_LOCAL_MACHINE, kVlcInstallKey, "InstallDir", view, dir,
                             sizeof dir) ||
            dir[0] == '\0')
            continue;
        if (JoinVlcExe(dir, out, cap) && VlcExeExists(out))
            return true;
    }
    return false;
}

}  // namespace

void FindVlcExe(const char* programW6432Dir, const char* programFilesDir, char* out, size_t cap)
{
    char candidate[kVlcPathCap];
    if (FindCandidate(programW6432Dir, candidate, sizeof candidate) ||
        FindCandidate(programFilesDir, candidate, sizeof candidate) ||
        FindInstalledVlc(candidate, sizeof candidate)) {
        CopyText(out, cap, candidate);
        return;
    }
    // Found nowhere: the %ProgramFiles% path, which the error box then shows.
    CopyText(out, cap, programFilesDir);
    AppendText(out, cap, kVlcUnderProgramFiles);
}
