/*
 * Compares a folder with the desktop path from the user's settings, or from the profile when that
 * cannot be read, after cutting one trailing backslash from both.
 */
#include "winsvc/Desktop.h"

#include <windows.h>
#include <string.h>

#include "text/TextOps.h"
#include "winsvc/FileEnv.h"
#include "winsvc/Settings.h"

namespace {

void DropTrailingBackslash(char* folder)
{
    size_t length = strlen(folder);
    if (length > 0 && folder[length - 1] == '\\')
        folder[length - 1] = '\0';
}

}  // namespace

bool IsDesktopFolder(const char* folder)
{
    // Where Explorer itself looks; without it, where Windows puts it.
    char desktop[kPathTextCap];
    if (!ReadSettingText(HKEY_CURRENT_USER,
                         "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                         "Desktop", 0, desktop, sizeof desktop)) {
        CopyText(desktop, sizeof desktop, "%USERPROFILE%\\Desktop");
        ExpandEnv(desktop, sizeof desktop);
    }
    char given[kPathTextCap];
    CopyText(given, sizeof given, folder);
    DropTrailingBackslash(desktop);
    DropTrailingBackslash(given);
    // The comparison ignores case. An empty desktop path is ruled out first, or it would equal an
    // empty folder.
    return desktop[0] != '\0' && lstrcmpiA(desktop, given) == 0;
}
