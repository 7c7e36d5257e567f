#include "ui/DiscLists.h"

#include <dbt.h>

#include "dvdinfo/DiscLabels.h"
#include "dvdinfo/TitleKinds.h"
#include "state/AppState.h"
#include "text/TextOps.h"
#include "ui/ControlIds.h"
#include "ui/Episodes.h"
#include "ui/Lists.h"
#include "ui/NumberLists.h"
#include "ui/Params.h"
#include "vlccmd/Compose.h"
#include "winsvc/DiscRead.h"

namespace {

// The selected drive's text ("D:") while no video file is the source.
bool SourceDrive(HWND window, char* driveText)
{
    driveText[0] = '\0';
    int index = ListSelection(window, IDC_DRIVE);
    if (AppState.VideoFile[0] != '\0' || index < 1)
        return false;
    ReadDriveItem(window, index, driveText);
    return driveText[0] >= 'A' && driveText[0] <= 'Z' && driveText[1] == ':';
}

// The results of reads asked for before are dropped from now on.
void ForgetDisc()
{
    ++AppState.DiscRequest;
    AppState.DiscDrive = 0;
}

// Only what this program posted counts: another program may post the same
// message with any pointer.
bool TakeRead(DiscReadResult* result)
{
    for (DiscReadResult*& slot : AppState.DiscReads) {
        if (slot == result && result != NULL) {
            slot = NULL;
            return true;
        }
    }
    return false;
}

bool Reading(char drive)
{
    for (const DiscReadResult* read : AppState.DiscReads) {
        if (read != NULL && read->Drive == drive)
            return true;
    }
    return false;
}

// The wanted read waits while its drive is still being read, and while every
// slot holds a read; it starts when one of them ends. So a drive that never
// answers holds one thread, however often it is chosen.
void StartWantedRead(HWND window)
{
    char drive = AppState.DiscWanted;
    if (drive == 0 || Reading(drive))
        return;
    for (DiscReadResult*& slot : AppState.DiscReads) {
        if (slot == NULL) {
            slot = StartDiscRead(window, WM_DISC_READ, drive, AppState.DiscRequest);
            if (slot != NULL)
                AppState.DiscWanted = 0;
            return;
        }
    }
}

// The items of a number list, item i of number i + kFirstNumber.
typedef char NumberItems[kLastNumber - kFirstNumber + 1][kListItemCap];

void RelabelList(HWND window, int id, const NumberItems& items)
{
    HWND list = GetDlgItem(window, id);
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    bool changed = false;
    for (int i = 0; i <= kLastNumber - kFirstNumber; ++i)
        changed |= SetNumberItem(list, i, items[i]);
    if (changed)
        FitDroppedWidth(list);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    if (changed)
        InvalidateRect(list, NULL, TRUE);
}

// The Title list's last item, while the disc has episodes; chosen again
// where the choice was it, restored or left when it went.
void ShowEpisodesItem(HWND window, const DiscWords& words)
{
    char drive[kDriveTextCap];
    char text[kListItemCap];
    FormatEpisodesItem(EpisodesDisc(window, drive), OfferedEpisodes(window), words, text,
                       sizeof text);
    HWND list = GetDlgItem(window, IDC_TITLE);
    const bool shown = SendMessageA(list, CB_GETCOUNT, 0, 0) > kEpisodesIndex;
    bool changed = false;
    if (text[0] == '\0') {
        if (shown)
            changed = SendMessageA(list, CB_DELETESTRING, kEpisodesIndex, 0) != CB_ERR;
    } else if (!shown) {
        changed = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)) == kEpisodesIndex;
    } else {
        changed = SetNumberItem(list, kEpisodesIndex, text);
    }
    if (changed)
        FitDroppedWidth(list);
    if (text[0] != '\0' && AppState.TitleInt == kEpisodesIndex &&
        SendMessageA(list, CB_GETCURSEL, 0, 0) != kEpisodesIndex)
        SendMessageA(list, CB_SETCURSEL, kEpisodesIndex, 0);
}

DiscWords ListWords()
{
    const DiscWords words = {Localized(" ch.", " Kap."), Localized("longest", "l\xE4ngster"),
                             Localized("Episodes", "Folgen")};
    return words;
}

void RelabelLists(HWND window, const DiscInfo* disc)
{
    const DiscWords words = ListWords();
    const DiscTitleSet* streams = StreamsOfTitle(disc, FollowedTitle(window));
    NumberItems items;
    for (int n = kFirstNumber; n <= kLastNumber; ++n)
        FormatTitleItem(disc, n, words, items[n - kFirstNumber], kListItemCap);
    RelabelList(window, IDC_TITLE, items);
    ShowEpisodesItem(window, words);
    for (int n = kFirstNumber; n <= kLastNumber; ++n)
        FormatAudioItem(streams, n, items[n - kFirstNumber], kListItemCap);
    RelabelList(window, IDC_AUDIO, items);
    for (int n = kFirstNumber; n <= kLastNumber; ++n)
        FormatSubtitleItem(streams, n, items[n - kFirstNumber], kListItemCap);
    RelabelList(window, IDC_SUBTITLE, items);
}

// ", 4 episodes of 0:22 (last item under Title)", and how many of them the
// item offers where they do not all fit the Parameters box.
void AppendEpisodes(const DiscInfo& disc, int offered, char* out, size_t cap)
{
    AppendFormattedInt(out, cap, Localized(", %i episodes of ", ", %i Folgen zu "), disc.EpisodeCount);
    char length[32];
    FormatMinutes(EpisodeMilliseconds(&disc) / 1000, length, sizeof length);
    AppendText(out, cap, length);
    // The German is shortened where it says more, to fit the status line.
    if (offered < disc.EpisodeCount) {
        AppendFormattedInt(out, cap, Localized(", %i fit", ", %i passen"), offered);
        AppendText(out, cap, Localized(" (last item under Title)", " (letzter Titel-Eintrag)"));
        return;
    }
    AppendText(out, cap, Localized(" (last item under Title)", " (letzter Eintrag unter Titel)"));
}

void ComposeDiscStatus(HWND window, const DiscInfo& disc, const char* driveText, char* out,
                       size_t cap)
{
    CopyText(out, cap, "DVD in ");
    AppendText(out, cap, driveText);
    AppendTitleCount(out, cap, disc.TitleCount);
    if (disc.EpisodeCount >= 2) {
        AppendEpisodes(disc, OfferedEpisodes(window), out, cap);
        return;
    }
    int longest = LongestDiscTitle(&disc);
    if (longest == 0)
        return;
    AppendFormattedInt(out, cap, Localized(", the longest is %i (", ", der l\xE4ngste ist %i ("),
                       longest);
    char length[32];
    FormatLength(disc.Titles[longest - 1].Seconds, length, sizeof length);
    AppendText(out, cap, length);
    AppendText(out, cap, ")");
}

bool HoldsDrive(DWORD unitMask, char drive)
{
    return drive >= 'A' && drive <= 'Z' && (unitMask & (1u << (drive - 'A'))) != 0;
}

}  // namespace

void AppendTitleCount(char* out, size_t cap, int count)
{
    AppendFormattedInt(out, cap, " %i", count);
    AppendText(out, cap, Localized(count == 1 ? " title" : " titles", " Titel"));
}

const DiscInfo* SourceDisc(HWND window, char* driveText)
{
    if (!SourceDrive(window, driveText) || AppState.DiscDrive != driveText[0] || !AppState.Disc.Read)
        return NULL;
    return &AppState.Disc;
}

void RequestDiscRead(HWND window)
{
    char drive[kDriveTextCap];
    AppState.DiscWanted = 0;
    if (SourceDrive(window, drive)) {
        // Earlier reads are dropped. The same drive keeps showing its disc
        // until the new read says otherwise; another drive's says nothing.
        ++AppState.DiscRequest;
        if (AppState.DiscDrive != drive[0])
            AppState.DiscDrive = 0;
        AppState.DiscWanted = drive[0];
        StartWantedRead(window);
    }
    ShowDiscLabels(window);
}

void OnDiscRead(HWND window, LPARAM data)
{
    DiscReadResult* result = reinterpret_cast<DiscReadResult*>(data);
    if (!TakeRead(result))
        return;
    char drive[kDriveTextCap];
    if (result->Request == AppState.DiscRequest && SourceDrive(window, drive) &&
        drive[0] == result->Drive) {
        AppState.Disc = result->Disc;
        CopyText(AppState.DiscLabel, sizeof AppState.DiscLabel, result->Label);
        AppState.DiscDrive = result->Disc.Read ? result->Drive : 0;
        ShowDiscLabels(window);
        FollowDiscVideo(window);
    }
    FreeDiscRead(result);
    StartWantedRead(window);
}

void OnDeviceChange(HWND window, WPARAM event, LPARAM data)
{
    if ((event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) || data == 0)
        return;
    const DEV_BROADCAST_HDR* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    if (header->dbch_devicetype != DBT_DEVTYP_VOLUME ||
        header->dbch_size < sizeof(DEV_BROADCAST_VOLUME))
        return;
    const DEV_BROADCAST_VOLUME* volume = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(header);
    if ((volume->dbcv_flags & DBTF_MEDIA) == 0)
        return;
    char drive[kDriveTextCap];
    bool source = SourceDrive(window, drive) && HoldsDrive(volume->dbcv_unitmask, drive[0]);
    if (!source && !HoldsDrive(volume->dbcv_unitmask, AppState.DiscDrive))
        return;
    // The disc that came or went is not the one read before, and a read
    // under way may have read some of either.
    ForgetDisc();
    if (source && event == DBT_DEVICEARRIVAL)
        RequestDiscRead(window);
    else
        ShowDiscLabels(window);
}

void ShowEpisodesOffer(HWND window)
{
    ShowEpisodesItem(window, ListWords());
    if (!AppState.IsBusy)
        ShowIdleStatus(window);
}

void ShowDiscLabels(HWND window)
{
    char drive[kDriveTextCap];
    RelabelLists(window, SourceDisc(window, drive));
    if (!AppState.IsBusy)
        ShowIdleStatus(window);
}

void ShowIdleStatus(HWND window)
{
    // What a conversion wrote stands until the next choice or run.
    if (AppState.WrittenStatus[0] != '\0') {
        SetDlgItemTextA(window, IDC_STATUS, AppState.WrittenStatus);
        return;
    }
    char drive[kDriveTextCap];
    const DiscInfo* disc = SourceDisc(window, drive);
    char status[kDiscStatusCap] = "-";
    if (disc != NULL)
        ComposeDiscStatus(window, *disc, drive, status, sizeof status);
    SetDlgItemTextA(window, IDC_STATUS, status);
}
