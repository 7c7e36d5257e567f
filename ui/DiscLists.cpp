// The disc reads of the source drive, and the lists and status line that
// show what the plan knows of the disc.
#include "ui/DiscLists.h"

#include <dbt.h>

#include "dvdinfo/DiscLabels.h"
#include "state/AppState.h"
#include "text/TextOps.h"
#include "ui/ControlIds.h"
#include "ui/Lists.h"
#include "ui/NumberLists.h"
#include "ui/Params.h"
#include "winsvc/DiscRead.h"

namespace {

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

// The Title list's last item, while the plan offers it; chosen again where
// the choice was it, restored or left when it went.
void ShowEpisodesItem(HWND window, const Plan& plan)
{
    const char* text = plan.EpisodesItem;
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

void RelabelLists(HWND window, const Plan& plan)
{
    const DiscWords words = PlanWords(AppState.IsGerman);
    const DiscTitleSet* streams = plan.Streams;
    NumberItems items;
    for (int n = kFirstNumber; n <= kLastNumber; ++n)
        FormatTitleItem(plan.Disc, n, words, items[n - kFirstNumber], kListItemCap);
    RelabelList(window, IDC_TITLE, items);
    ShowEpisodesItem(window, plan);
    for (int n = kFirstNumber; n <= kLastNumber; ++n)
        FormatAudioItem(streams, n, items[n - kFirstNumber], kListItemCap);
    RelabelList(window, IDC_AUDIO, items);
    for (int n = kFirstNumber; n <= kLastNumber; ++n)
        FormatSubtitleItem(streams, n, items[n - kFirstNumber], kListItemCap);
    RelabelList(window, IDC_SUBTITLE, items);
}

bool HoldsDrive(DWORD unitMask, char drive)
{
    return drive >= 'A' && drive <= 'Z' && (unitMask & (1u << (drive - 'A'))) != 0;
}

}  // namespace

void RequestDiscRead(HWND window, char drive)
{
    AppState.DiscWanted = 0;
    if (drive != 0) {
        // Earlier reads are dropped. The same drive keeps showing its disc
        // until the new read says otherwise; another drive's says nothing.
        ++AppState.DiscRequest;
        if (AppState.DiscDrive != drive)
            AppState.DiscDrive = 0;
        AppState.DiscWanted = drive;
        StartWantedRead(window);
    }
    ShowDiscLabels(window, PlanNow(window));
}

void OnDiscRead(HWND window, LPARAM data)
{
    DiscReadResult* result = reinterpret_cast<DiscReadResult*>(data);
    if (!TakeRead(result))
        return;
    if (result->Request == AppState.DiscRequest && PlanNow(window).SourceDrive == result->Drive) {
        AppState.Disc = result->Disc;
        CopyText(AppState.DiscLabel, sizeof AppState.DiscLabel, result->Label);
        AppState.DiscDrive = result->Disc.Read ? result->Drive : 0;
        ShowDiscLabels(window, FollowDiscVideo(window));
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
    const char drive = PlanNow(window).SourceDrive;
    const bool source = drive != 0 && HoldsDrive(volume->dbcv_unitmask, drive);
    if (!source && !HoldsDrive(volume->dbcv_unitmask, AppState.DiscDrive))
        return;
    // The disc that came or went is not the one read before, and a read
    // under way may have read some of either.
    ForgetDisc();
    if (source && event == DBT_DEVICEARRIVAL)
        RequestDiscRead(window, drive);
    else
        ShowDiscLabels(window, PlanNow(window));
}

void ShowDiscLabels(HWND window, const Plan& plan)
{
    RelabelLists(window, plan);
    if (!AppState.IsBusy)
        ShowIdleStatus(window, plan);
}

void ShowIdleStatus(HWND window, const Plan& plan)
{
    // What a conversion wrote stands until the next choice or run.
    const char* status = AppState.WrittenStatus[0] != '\0' ? AppState.WrittenStatus : plan.Status;
    SendDlgItemMessageA(window, IDC_STATUS, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(status));
}

void ShowChoice(HWND window, const Plan& plan)
{
    ShowComposedParams(window, plan);
    ShowDiscLabels(window, plan);
}
