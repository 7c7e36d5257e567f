// The main window in this process, over the sample disc in D: and an empty
// E:: what Windows reports of discs coming and going, results that must not
// be taken, and how the number lists draw themselves.
#include <gtest/gtest.h>

#include <windows.h>

#include <dbt.h>

#include <string>
#include <vector>

#include "app/StartUp.h"
#include "state/AppState.h"
#include "ui/ControlIds.h"
#include "ui/DiscLists.h"
#include "ui/MainDialog.h"

namespace {

// Text of item 4 of the title list once D:'s disc is read. The list runs -1, 0, 1, 2, 3, so index
// 4 is title 3.
const char kLongest[] = "3  0:00:08  1 ch.  longest";

HWND Window;

// Empties the message queue and returns without waiting. A read's posted result reaches the window
// only while messages are pumped, so a test that doesn't pump sees the state from before the
// result.
void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The predicate is tested after each pump, at least once, and the call returns false when ms runs
// out. The unsigned subtraction stays right when the tick count wraps.
template <typename Predicate>
bool PumpUntil(Predicate predicate, DWORD ms = 10000)
{
    DWORD start = GetTickCount();
    for (;;) {
        Pump();
        if (predicate())
            return true;
        if (GetTickCount() - start > ms)
            return false;
        Sleep(10);
    }
}

// CB_GETLBTEXT is given no buffer size, so items must stay under 128 characters. For an index past
// the end the text stays empty.
std::string ItemText(int id, int index)
{
    char text[128] = "";
    SendDlgItemMessageA(Window, id, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}

std::string Status()
{
    char text[256] = "";
    GetDlgItemTextA(Window, IDC_STATUS, text, sizeof text);
    return text;
}

bool Labelled()
{
    return ItemText(IDC_TITLE, 4) == kLongest;
}

// No disc is known: both lists are back to plain numbers (index 1 of the audio list is 0) and the
// status line is a dash.
bool Bare()
{
    return ItemText(IDC_TITLE, 4) == "3" && ItemText(IDC_AUDIO, 1) == "0" && Status() == "-";
}

void ChooseDrive(int index)
{
    HWND list = GetDlgItem(Window, IDC_DRIVE);
    SendMessageA(list, CB_SETCURSEL, index, 0);
    // CB_SETCURSEL doesn't notify the parent, so the notification a user's choice would cause is
    // sent by hand.
    SendMessageA(Window, WM_COMMAND, MAKEWPARAM(IDC_DRIVE, CBN_SELENDOK), reinterpret_cast<LPARAM>(list));
}

// What Windows sends every window when a disc arrives or leaves.
void SendVolume(WPARAM event, DWORD units, WORD flags, DWORD type = DBT_DEVTYP_VOLUME,
                DWORD size = sizeof(DEV_BROADCAST_VOLUME))
{
    // Type and size are only what the header claims; the structure behind them is always a whole
    // volume record, so a test can announce a short one.
    DEV_BROADCAST_VOLUME volume = {};
    volume.dbcv_size = size;
    volume.dbcv_devicetype = type;
    volume.dbcv_unitmask = units;
    volume.dbcv_flags = flags;
    // Sent rather than posted: the window has handled the message before the local structure goes
    // away, and callers can check the effect at once.
    SendMessageA(Window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&volume));
}

// Bit 0 of the unit mask is A:, so D: is 1 << 3 = 8 and E: is 16.
const DWORD kDriveD = 1u << ('D' - 'A');
const DWORD kDriveE = 1u << ('E' - 'A');

// The tests share one window and one AppState. SetUp brings each test back to the same start: D:
// chosen and its disc shown in the lists.
class MainWindow : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Must come before the window is created, which is built from the template in AppState.
        PrepareAppState();
        Window = CreateDialogIndirectParamA(GetModuleHandleA(NULL), &AppState.DialogTemplate.Header,
                                            NULL, MainDialogProc, 0);
        ASSERT_TRUE(Window != NULL);
        // Moves the window to the screen's corner, because the pictures are taken from the screen
        // itself.
        SetWindowPos(Window, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }

    static void TearDownTestSuite() { DestroyWindow(Window); }

    void SetUp() override
    {
        // Index 1 is D:. A test may leave E: chosen, and choosing D: again starts the read that
        // the next line waits for.
        if (SendDlgItemMessageA(Window, IDC_DRIVE, CB_GETCURSEL, 0, 0) != 1)
            ChooseDrive(1);
        ASSERT_TRUE(PumpUntil(Labelled)) << ItemText(IDC_TITLE, 4);
    }
};

// A slot that isn't NULL holds a read not yet finished with.
int ReadsUnderWay()
{
    int count = 0;
    for (const DiscReadResult* read : AppState.DiscReads)
        count += read != NULL;
    return count;
}

TEST_F(MainWindow, ADiscLeavingOrArrivingIsForgottenAtOnceAndTheNewOneRead)
{
    SendVolume(DBT_DEVICEREMOVECOMPLETE, kDriveD, DBTF_MEDIA);
    // Checked without pumping: the old disc has to be forgotten while the message itself is
    // handled, not when a later read ends.
    EXPECT_TRUE(Bare());
    SendVolume(DBT_DEVICEARRIVAL, kDriveD | kDriveE, DBTF_MEDIA);
    EXPECT_TRUE(PumpUntil(Labelled));
    EXPECT_EQ("DVD in D: 3 titles, the longest is 3 (0:00:08)", Status());
    // Another disc may have come in, whatever the old one was.
    SendVolume(DBT_DEVICEARRIVAL, kDriveD, DBTF_MEDIA);
    EXPECT_TRUE(Bare());
    EXPECT_TRUE(PumpUntil(Labelled));
}

TEST_F(MainWindow, EveryRequestIsAnsweredByOneReadOfTheDriveAtATime)
{
    // More requests than there are slots, each while the drive is read.
    SendVolume(DBT_DEVICEREMOVECOMPLETE, kDriveD, DBTF_MEDIA);
    // Nothing is pumped in this loop, so no result can be taken between requests, and the count
    // must stay at 1 however many come in.
    for (int i = 0; i < 12; ++i) {
        SendMessageA(Window, WM_READ_DISC, 0, 0);
        EXPECT_EQ(1, ReadsUnderWay()) << "request " << i + 1;
    }
    EXPECT_TRUE(Bare());
    EXPECT_TRUE(PumpUntil(Labelled));
    // The labels can appear while a slot is still in use, so the slots are waited for separately.
    EXPECT_TRUE(PumpUntil([] { return ReadsUnderWay() == 0; }));
    EXPECT_EQ(0, AppState.DiscWanted);
}

TEST_F(MainWindow, OnlyADiscInTheSourceDriveCounts)
{
    struct Case {
        const char* Name;
        WPARAM Event;
        DWORD Units;
        WORD Flags;
        DWORD Type;
        DWORD Size;
    } cases[] = {
        {"another drive", DBT_DEVICEREMOVECOMPLETE, kDriveE, DBTF_MEDIA, DBT_DEVTYP_VOLUME,
         sizeof(DEV_BROADCAST_VOLUME)},
        {"no disc, a volume", DBT_DEVICEREMOVECOMPLETE, kDriveD, 0, DBT_DEVTYP_VOLUME,
         sizeof(DEV_BROADCAST_VOLUME)},
        {"not a volume", DBT_DEVICEREMOVECOMPLETE, kDriveD, DBTF_MEDIA, DBT_DEVTYP_PORT,
         sizeof(DEV_BROADCAST_VOLUME)},
        {"too short to be one", DBT_DEVICEREMOVECOMPLETE, kDriveD, DBTF_MEDIA, DBT_DEVTYP_VOLUME,
         sizeof(DEV_BROADCAST_HDR)},
        {"a removal asked for", DBT_DEVICEQUERYREMOVE, kDriveD, DBTF_MEDIA, DBT_DEVTYP_VOLUME,
         sizeof(DEV_BROADCAST_VOLUME)},
    };
    // Forgetting a disc shows at once, so a message wrongly accepted would fail the check without
    // any pumping.
    for (const Case& c : cases) {
        SendVolume(c.Event, c.Units, c.Flags, c.Type, c.Size);
        EXPECT_TRUE(Labelled()) << c.Name;
    }
    // An event that brings no structure at all must be passed over too.
    SendMessageA(Window, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0);
    EXPECT_TRUE(Labelled());
}

TEST_F(MainWindow, OnlyTheNewestReadOfTheSourceIsTaken)
{
    // A message of the same number from anyone else carries nothing to take.
    PostMessageA(Window, WM_DISC_READ, 0, 0x1234);
    PostMessageA(Window, WM_DISC_READ, 0, 0);
    Pump();
    EXPECT_TRUE(Labelled());

    // D:'s read ends after E: has been chosen: it is dropped.
    ChooseDrive(1);
    ChooseDrive(2);
    EXPECT_TRUE(Bare());
    // Sleeping without pumping lets D:'s read end and its result wait in the queue; the pump then
    // delivers it with E: as the source.
    Sleep(500);
    Pump();
    EXPECT_TRUE(Bare());
    // A disc arriving in a drive other than the source is not read.
    SendVolume(DBT_DEVICEARRIVAL, kDriveD, DBTF_MEDIA);
    Sleep(500);
    Pump();
    EXPECT_TRUE(Bare());
}

// The closed lists look exactly as a list the system draws: the number alone.
struct Picture {
    int Width, Height;
    std::vector<DWORD> Pixels;
    bool operator==(const Picture& other) const
    {
        return Width == other.Width && Height == other.Height && Pixels == other.Pixels;
    }
};

// Where two pictures differ, for the failure's message.
std::string Differences(const Picture& a, const Picture& b)
{
    // Sizes come first, since the loop below uses one index for both pixel arrays.
    if (a.Width != b.Width || a.Height != b.Height)
        return std::to_string(a.Width) + "x" + std::to_string(a.Height) + " against " +
               std::to_string(b.Width) + "x" + std::to_string(b.Height);
    std::string found;
    int shown = 0;
    // Names at most 12 pixels. In a picture 66 wide, index 70 is reported as (4,1). The colours
    // print as blue, green, red.
    for (size_t i = 0; i < a.Pixels.size() && shown < 12; ++i) {
        if (a.Pixels[i] != b.Pixels[i]) {
            char text[64];
            snprintf(text, sizeof text, "(%d,%d) %06lx/%06lx ", static_cast<int>(i % a.Width),
                     static_cast<int>(i / a.Width), a.Pixels[i], b.Pixels[i]);
            found += text;
            ++shown;
        }
    }
    return found;
}

// Reads the screen, not the control, so the list must be uncovered and already painted.
Picture Photograph(HWND control)
{
    RECT area;
    GetWindowRect(control, &area);
    Picture picture = {area.right - area.left, area.bottom - area.top, {}};
    HDC screen = GetDC(NULL);
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x)
            picture.Pixels.push_back(GetPixel(screen, area.left + x, area.top + y));
    ReleaseDC(NULL, screen);
    return picture;
}

// Gives the second dialog a combo box the system draws itself, with the numbers in the title
// list's order, so index 4 is "3" in both.
INT_PTR CALLBACK PlainListProc(HWND window, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) {
        HWND list = CreateWindowExA(WS_EX_CLIENTEDGE, "COMBOBOX", "-",
                                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP |
                                        CBS_DISABLENOSCROLL | CBS_HASSTRINGS | CBS_DROPDOWNLIST,
                                    180, 5, 66, 300, window, reinterpret_cast<HMENU>(1),
                                    GetModuleHandleA(NULL), NULL);
        SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        for (const char* item : {"-1", "0", "1", "2", "3", "4"})
            SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    return FALSE;
}

// Closed and dropped, each number list is as high as the drive list.
TEST_F(MainWindow, TheNumberListsAreAsHighAsTheDriveList)
{
    // The window rectangle gives the closed height; CB_GETITEMHEIGHT with item 0 gives the height
    // of a row in the dropped list.
    auto height = [](HWND window) {
        RECT area;
        GetWindowRect(window, &area);
        return area.bottom - area.top;
    };
    HWND drives = GetDlgItem(Window, IDC_DRIVE);
    for (int id : {IDC_TITLE, IDC_AUDIO, IDC_SUBTITLE}) {
        HWND list = GetDlgItem(Window, id);
        EXPECT_EQ(height(drives), height(list)) << id;
        EXPECT_EQ(SendMessageA(drives, CB_GETITEMHEIGHT, 0, 0), SendMessageA(list, CB_GETITEMHEIGHT, 0, 0))
            << id;
    }
}

TEST_F(MainWindow, ClosedListsShowTheNumberAsAPlainListDoes)
{
    HWND plainWindow = CreateDialogIndirectParamA(GetModuleHandleA(NULL),
                                                  &AppState.DialogTemplate.Header, NULL,
                                                  PlainListProc, 0);
    ASSERT_TRUE(plainWindow != NULL);
    // Placed 350 pixels down, to keep it clear of the main window in the corner.
    SetWindowPos(plainWindow, HWND_TOP, 0, 350, 0, 0, SWP_NOSIZE);
    HWND plain = GetDlgItem(plainWindow, 1);
    HWND titles = GetDlgItem(Window, IDC_TITLE);
    SendMessageA(titles, CB_SETCURSEL, 4, 0);  // "3  0:00:08  1 ch.  longest"
    SendMessageA(plain, CB_SETCURSEL, 4, 0);   // "3"
    const struct {
        const char* Name;
        bool Enabled;
        bool Focused;
    } states[] = {{"enabled", true, false}, {"with the focus", true, true}, {"disabled", false, false}};
    // Each list photographed with its own window active, the focus where wanted.
    auto photograph = [](HWND window, HWND list, bool focused) {
        SetActiveWindow(window);
        SetFocus(focused ? list : NULL);
        RedrawWindow(window, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        // A predicate that is never true makes this a 300 ms wait that keeps pumping, so painting
        // gets done before the picture.
        PumpUntil([] { return false; }, 300);
        return Photograph(list);
    };
    for (const auto& state : states) {
        EnableWindow(titles, state.Enabled);
        EnableWindow(plain, state.Enabled);
        Picture ours = photograph(Window, titles, state.Focused);
        Picture system = photograph(plainWindow, plain, state.Focused);
        // Two empty pictures would compare equal, so the size is checked as well.
        EXPECT_GT(ours.Width, 0);
        EXPECT_TRUE(ours == system) << state.Name << ": " << Differences(ours, system);
    }
    // The window outlives this test, so the title list is put back for the others.
    EnableWindow(titles, TRUE);
    SendMessageA(titles, CB_SETCURSEL, 0, 0);
    DestroyWindow(plainWindow);
}

}  // namespace
