// Writes the command lines that Tesmora would hand to VLC, one per case, as
// the window composes them: BuildMethodParams or BuildPlayCommand in a dialog
// with the real controls, then the option commands clicked on it.
//
// Input lines:  name TAB method|play TAB videofile TAB drive-index TAB title
//               TAB audio TAB sub TAB palmode TAB ac3(0/1) TAB profile TAB clicks
//               [TAB disc TAB label TAB episode-minimum]
// clicks: comma-separated deint, 720p, ac3, pal (each one click), and read:
// the disc's read ending, after which the PAL and De-int. boxes follow the
// followed title's standard and picture, as the window's do.
// disc: a folder holding VIDEO_TS, read as the disc in the chosen drive as
// the program reads it, its volume label label ("-" for none); "-" for no
// read. episode-minimum: the seconds an episode lasts at least, in place of
// the program's three minutes, for discs of short titles; title 66 then
// chooses their Episodes item.
// Output lines: name TAB OutputFile TAB command line
//
// vlc_texts --judge FILES OUT: each input line "name TAB path" gives
// "name TAB 1|0 TAB bytes", whether the program counts the file as written.
//
// vlc_texts --labels FOLDER OUT: the disc in FOLDER (which holds VIDEO_TS)
// read as the program reads it, one line per title: its number, then its
// audio list's items 0 on, as the program words them, TAB-separated.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "dvdinfo/DiscLabels.h"
#include "dvdinfo/TitleKinds.h"
#include "state/AppState.h"
#include "tests/vlccmd/RedirectImport.h"
#include "tests/vlccmd/TestDialog.h"
#include "text/TextOps.h"
#include "ui/ControlIds.h"
#include "ui/Layout.h"
#include "ui/OptionCommands.h"
#include "ui/Params.h"
#include "vlccmd/Compose.h"
#include "vlccmd/OptionEdits.h"
#include "vlccmd/Outcome.h"
#include "winsvc/DiscRead.h"
#include "winsvc/FileEnv.h"
#include "winsvc/VlcLocation.h"

namespace {

BOOL WINAPI SilentBeep(UINT)
{
    return TRUE;
}


std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t end = line.find(separator, start);
        fields.push_back(line.substr(start, end - start));
        if (end == std::string::npos)
            return fields;
        start = end + 1;
    }
}

const int kPalStates[] = {BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE};

size_t ReadFolderFile(void* folder, const char* name, unsigned long offset, unsigned char* out,
                      size_t cap);

// The disc of the case in the chosen drive, as a read of it leaves it.
void ReadCaseDisc(HWND window, const std::vector<std::string>& f)
{
    AppState.DiscDrive = 0;
    if (f.size() < 14 || f[11] == "-")
        return;
    // With each title's first pictures, as the program's read of a drive.
    if (!ReadDiscFolder((f[11] + "\\VIDEO_TS").c_str(), true, &AppState.Disc))
        return;
    char item[16] = "";
    SendDlgItemMessageA(window, IDC_DRIVE, CB_GETLBTEXT, static_cast<WPARAM>(atoi(f[3].c_str())),
                        reinterpret_cast<LPARAM>(item));
    AppState.DiscDrive = item[0];
    CopyText(AppState.DiscLabel, sizeof AppState.DiscLabel, f[12] == "-" ? "" : f[12].c_str());
    const int minimum = atoi(f[13].c_str());
    if (minimum > 0)
        SetEpisodes(&AppState.Disc, minimum);
}

void ComposeCase(HWND window, const std::vector<std::string>& f, FILE* out)
{
    bool play = f[1] == "play";
    SetEnvironmentVariableA("USERPROFILE", f[9].c_str());
    CopyText(AppState.VideoFile, kLongTextCap, f[2].c_str());
    SendDlgItemMessageA(window, IDC_DRIVE, CB_SETCURSEL, static_cast<WPARAM>(atoi(f[3].c_str())), 0);
    AppState.TitleInt = atoi(f[4].c_str());
    AppState.AudioInt = atoi(f[5].c_str());
    AppState.SubInt = atoi(f[6].c_str());
    AppState.PalMode = atoi(f[7].c_str());
    AppState.UseAc3 = f[8] == "1";
    CopyText(AppState.AudioCodecSpec, kShortTextCap, AudioCodecSpecFor(AppState.UseAc3));
    CheckDlgButton(window, IDC_AC3, AppState.UseAc3 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(window, IDC_PAL, static_cast<UINT>(kPalStates[AppState.PalMode % 3]));
    CheckDlgButton(window, IDC_DEINT, BST_UNCHECKED);
    CopyText(AppState.OutputFile, kPathTextCap, "");
    ReadCaseDisc(window, f);
    if (play) {
        BuildPlayCommand(window);
    } else {
        AppState.LastMethod = atoi(f[1].c_str());
        BuildMethodParams(window);
        std::vector<std::string> clicks = Split(f[10], ',');
        for (const std::string& click : clicks) {
            if (click == "read")
                FollowDiscVideo(window);
            int id = click == "deint" ? IDC_DEINT
                     : click == "720p" ? IDC_720P
                     : click == "ac3"  ? IDC_AC3
                     : click == "pal"  ? IDC_PAL
                                       : 0;
            if (id != 0)
                SendDlgItemMessageA(window, id, BM_CLICK, 0, 0);
        }
        // Convert: the box as it stands behind the quoted executable.
        GetDlgItemTextA(window, IDC_PARAMS, AppState.ParamsText, sizeof AppState.ParamsText);
        BuildCommandLine(AppState.ParamsText);
    }
    fprintf(out, "%s\t%s\t%s\n", f[0].c_str(), AppState.OutputFile, AppState.CommandLine);
}

std::string Chomped(const char* line)
{
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The check Convert makes after VLC has ended with 0.
void Judge(FILE* in, FILE* out)
{
    char line[8192];
    while (fgets(line, sizeof line, in) != NULL) {
        std::vector<std::string> fields = Split(Chomped(line), '\t');
        if (fields.size() != 2)
            continue;
        unsigned long long bytes = 0;
        bool exists = ReadFileSize(fields[1].c_str(), &bytes);
        fprintf(out, "%s\t%d\t%llu\n", fields[0].c_str(), IsUsableOutput(exists, bytes) ? 1 : 0,
                bytes);
    }
}

size_t ReadFolderFile(void* folder, const char* name, unsigned long offset, unsigned char* out,
                      size_t cap)
{
    std::string path = std::string(static_cast<const char*>(folder)) + "\\VIDEO_TS\\" + name;
    return ReadFilePart(path.c_str(), offset, out, cap);
}

// The audio items of each title, as the lists show them.
int WriteLabels(const char* folder, FILE* out)
{
    static DiscInfo disc;
    if (!ReadDiscInfo(ReadFolderFile, const_cast<char*>(folder), &disc))
        return 3;
    for (int title = 1; title <= disc.TitleCount; ++title) {
        fprintf(out, "%d", title);
        const DiscTitleSet* streams = StreamsOfTitle(&disc, title);
        for (int k = 0; streams != NULL && k < streams->AudioCount; ++k) {
            char item[kListItemCap];
            FormatAudioItem(streams, k, item, sizeof item);
            fprintf(out, "\t%s", item);
        }
        fprintf(out, "\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    bool judge = argc == 4 && strcmp(argv[1], "--judge") == 0;
    bool labels = argc == 4 && strcmp(argv[1], "--labels") == 0;
    if (argc != 3 && !judge && !labels) {
        fprintf(stderr, "usage: vlc_texts CASES OUT | vlc_texts --judge FILES OUT | "
                        "vlc_texts --labels FOLDER OUT\n");
        return 2;
    }
    if (labels) {
        FILE* out = fopen(argv[3], "wb");
        if (out == NULL)
            return 2;
        int status = WriteLabels(argv[2], out);
        fclose(out);
        return status;
    }
    FILE* in = fopen(argv[judge ? 2 : 1], "rb");
    FILE* out = fopen(argv[judge ? 3 : 2], "wb");
    if (in == NULL || out == NULL)
        return 2;
    if (judge) {
        Judge(in, out);
        fclose(out);
        return 0;
    }
    SetTextsAreUtf8(GetACP() == CP_UTF8);
    // A refused De-int. click need not ring on the test machine.
    RedirectImport("user32.dll", "MessageBeep", reinterpret_cast<void*>(SilentBeep));
    CopyText(AppState.ProgramW6432Dir, kPathTextCap, "C:\\nowhere\\");
    CopyText(AppState.ProgramFilesDir, kPathTextCap, "C:\\Program Files\\");
    DLGTEMPLATE& t = AppState.DialogTemplate.Header;
    t.style = WS_CAPTION | WS_SYSMENU;
    t.cx = 280;
    t.cy = 110;
    HWND window = CreateDialogIndirectParamA(GetModuleHandleA(NULL), &t, NULL, OptionTestDialogProc, 0);
    if (window == NULL)
        return 3;
    char line[8192];
    while (fgets(line, sizeof line, in) != NULL) {
        std::vector<std::string> fields = Split(Chomped(line), '\t');
        if (fields.size() == 11 || fields.size() == 14)
            ComposeCase(window, fields, out);
    }
    fclose(out);
    DestroyWindow(window);
    return 0;
}
