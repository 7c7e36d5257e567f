// Drives that never answer or answer slowly, made for real by a FUSE file
// system behind D: (tests/e2e/fuse_drive.py): every choice and every disc
// arrival is answered by the lists, with the disc that is in the drive now.
#include "E2eFixture.h"

#include <dbt.h>
#include <tlhelp32.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

namespace e2e {
namespace {

const char kSampleTitle3[] = "3  0:00:08  1 ch.  longest";
const char kSampleStatus[] = "DVD in D: 3 titles, the longest is 3 (0:00:08)";
const char kOneTitle1[] = "1  0:00:02  1 ch.  longest";
const char kOneStatus[] = "DVD in D: 1 title, the longest is 1 (0:00:02)";
const char kSetsTitle1[] = "1  0:00:06  3 ch.  longest";
const char kSetsStatus[] = "DVD in E: 3 titles, the longest is 1 (0:00:06)";

// What the log of the drive's reads says.
struct ReadLog {
    int Started = 0;
    int Ended = 0;
    double LastEnd = 0;  // Unix seconds
};

// D:, as run-group.sh mounted it: its reads wait as the control file says.
struct FuseDrive {
    std::string Control;
    std::string Log;
    std::string Delay = "0";
    std::string Disc = "sample";
    int Earlier = 0;  // lines of the log written before the test
};

std::string Env(const char* name)
{
    const char* value = getenv(name);
    return value ? value : "";
}

void WriteControl(const FuseDrive& drive)
{
    // Replaced in one step, so that the file system never reads half of it.
    std::string text = "source=" + Env("TESMORA_BUILD") + "/media/" + drive.Disc + "\n" +
                       "delay=" + drive.Delay + "\n";
    std::string next = drive.Control + ".next";
    FILE* f = fopen(next.c_str(), "wb");
    ASSERT_TRUE(f != NULL) << next;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    ASSERT_TRUE(MoveFileExA(next.c_str(), drive.Control.c_str(), MOVEFILE_REPLACE_EXISTING));
}

ReadLog ReadsOf(const FuseDrive& drive)
{
    ReadLog log;
    FILE* f = fopen(drive.Log.c_str(), "rb");
    if (!f)
        return log;
    char line[512];
    for (int n = 0; fgets(line, sizeof line, f); ++n) {
        char what[8] = "";
        if (n < drive.Earlier)
            continue;
        double at = 0;
        if (sscanf(line, "%7s %lf", what, &at) != 2)
            continue;
        if (strcmp(what, "start") == 0) {
            ++log.Started;
        } else if (strcmp(what, "end") == 0) {
            ++log.Ended;
            log.LastEnd = at;
        }
    }
    fclose(f);
    return log;
}

double UnixNow()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks;
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    return (ticks.QuadPart - 116444736000000000ull) / 1e7;
}

int ThreadCount(const App& app)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == app.Process.dwProcessId;
    CloseHandle(snapshot);
    return count;
}

class FuseDriveTest : public E2eTest {
protected:
    void SetUp() override
    {
        drive.Control = Env("E2E_FUSE_D_CONTROL");
        drive.Log = Env("E2E_FUSE_D_LOG");
        ASSERT_FALSE(drive.Control.empty()) << "D: is no FUSE drive";
        WriteControl(drive);
        // The reads of the test before end once answered.
        WaitUntil([&] {
            ReadLog log = ReadsOf(drive);
            return log.Started == log.Ended;
        });
        ReadLog log = ReadsOf(drive);
        drive.Earlier = log.Started + log.Ended;
        E2eTest::SetUp();
    }

    void TearDown() override
    {
        // A read that waits holds the process it was made by until answered.
        SetDelay("0");
        E2eTest::TearDown();
    }

    void SetDelay(const char* delay)
    {
        drive.Delay = delay;
        WriteControl(drive);
    }

    void SetDisc(const char* disc)
    {
        drive.Disc = disc;
        WriteControl(drive);
    }

    std::string Status() { return Text(Item(app, 108)); }

    bool Shows(const char* titleItem, int index, const char* status)
    {
        return ItemText(app, 103, index) == titleItem && Status() == status;
    }

    // The lists and the status line say what the drive holds within a
    // second of the last answer of its reads, and no read is under way.
    void ExpectShownOnTheLastAnswer(const char* titleItem, int index, const char* status,
                                    DWORD ms = 30000)
    {
        ASSERT_TRUE(WaitUntil([&] { return Shows(titleItem, index, status); }, ms))
            << ItemText(app, 103, index) << " / " << Status();
        double seen = UnixNow();
        ReadLog log = ReadsOf(drive);
        EXPECT_EQ(log.Started, log.Ended);
        EXPECT_LT(seen - log.LastEnd, 1.0) << log.Ended << " reads";
    }

    // The lists and the status line say what the drive holds within a
    // second of now.
    void ExpectShownAtOnce(const char* titleItem, int index, const char* status)
    {
        EXPECT_TRUE(WaitUntil([&] { return Shows(titleItem, index, status); }, 1000))
            << ItemText(app, 103, index) << " / " << Status();
    }

    void WaitForReadStarted()
    {
        EXPECT_TRUE(WaitUntil([&] { return ReadsOf(drive).Started >= 1; }));
    }

    void WaitForReadsEnded()
    {
        EXPECT_TRUE(WaitUntil([&] {
            ReadLog log = ReadsOf(drive);
            return log.Started == log.Ended && UnixNow() - log.LastEnd > 0.5;
        }, 30000));
    }

    FuseDrive drive;
};

// D: never answers; E: holds the two title sets.
class BlockedDrive : public FuseDriveTest {};

TEST_F(BlockedDrive, AReadThatNeverEndsHoldsNothingUp)
{
    SetDelay("never");
    DWORD started = GetTickCount();
    app = Start();
    EXPECT_LT(GetTickCount() - started, 10000u);
    WaitForReadStarted();
    DWORD_PTR result = 0;
    EXPECT_NE(0, SendMessageTimeoutA(app.Window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result));
    EXPECT_EQ("-", Status());
    EXPECT_EQ("2", ItemText(app, 103, 3));

    Choose(app, 101, 1);  // asked again while the first read waits
    Choose(app, 103, 3);
    ClickAsync(app, IDOK);
    EXPECT_EQ("dvdsimple:///D:#2:0", WaitForVlcCall(1).Args.at(1));
    ExpectIdle();
    ClickAsync(app, 6);
    WaitForVlcCall(2);
    ExpectIdle();
    EXPECT_EQ(1, ReadsOf(drive).Started);

    // Ending does not wait for the read.
    CloseBox(app);
    HWND box = WaitForBox(app, "End Program");
    ASSERT_TRUE(box != NULL);
    DWORD asked = GetTickCount();
    Answer(box, IDYES);
    WaitForExit(app, 2000);
    DWORD took = GetTickCount() - asked;
    printf("ended with a read under way in %lu ms\n", took);
    EXPECT_LT(took, 1000u);
}

TEST_F(BlockedDrive, EightChoicesOfItThenTheGoodDriveIsAnswered)
{
    SetDelay("never");
    app = Start();
    WaitForReadStarted();
    int threads = ThreadCount(app);
    for (int i = 0; i < 8; ++i)
        Choose(app, 101, 1);
    EXPECT_EQ(1, ReadsOf(drive).Started);
    Choose(app, 101, 2);
    ExpectShownAtOnce(kSetsTitle1, 2, kSetsStatus);
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount(app) == threads; }))
        << ThreadCount(app) << " threads, " << threads << " before";

    // Released, D:'s read is dropped: E: is the source.
    SetDelay("0");
    WaitForReadsEnded();
    EXPECT_TRUE(Shows(kSetsTitle1, 2, kSetsStatus));
    Choose(app, 101, 1);
    ExpectShownOnTheLastAnswer(kSampleTitle3, 4, kSampleStatus);
}

TEST_F(BlockedDrive, FiftySwitchesEndingOnTheGoodDriveHoldOneThread)
{
    SetDelay("never");
    app = Start();
    WaitForReadStarted();
    int threads = ThreadCount(app);
    ASSERT_GT(threads, 0);
    for (int i = 0; i < 50; ++i)
        Choose(app, 101, i % 2 == 0 ? 1 : 2);
    ExpectShownAtOnce(kSetsTitle1, 2, kSetsStatus);
    EXPECT_EQ(1, ReadsOf(drive).Started);
    // E:'s reads have ended; the one of D: still waits.
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount(app) == threads; }))
        << ThreadCount(app) << " threads, " << threads << " before";
    printf("threads after 50 choices of a stuck drive: %d\n", ThreadCount(app));
    // The window answers at once all the while.
    DWORD slowest = 0;
    for (int i = 0; i < 20; ++i) {
        DWORD sent = GetTickCount();
        Sync(app);
        slowest = std::max(slowest, GetTickCount() - sent);
    }
    printf("slowest of 20 pings with a read stuck: %lu ms\n", slowest);
    EXPECT_LT(slowest, 500u);

    SetDelay("0");
    WaitForReadsEnded();
    EXPECT_TRUE(Shows(kSetsTitle1, 2, kSetsStatus));
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount(app) == threads - 1; }))
        << ThreadCount(app) << " threads, " << threads << " with the read";
}

// D: answers a second after each sector asked for; E: holds the two title sets.
class SlowDrive : public FuseDriveTest {};

TEST_F(SlowDrive, FiftySwitchesEndingOnTheGoodDrive)
{
    SetDelay("1");
    app = Start();
    WaitForReadStarted();
    for (int i = 0; i < 50; ++i)
        Choose(app, 101, i % 2 == 0 ? 1 : 2);
    ExpectShownAtOnce(kSetsTitle1, 2, kSetsStatus);
    WaitForReadsEnded();
    EXPECT_TRUE(Shows(kSetsTitle1, 2, kSetsStatus));
    Choose(app, 101, 1);
    ExpectShownOnTheLastAnswer(kSampleTitle3, 4, kSampleStatus);
}

// D: as slow, and the disc behind it changed: the one put in last is the one
// named and judged. A group of its own, to run beside the one above.
class SlowDriveArrivals : public FuseDriveTest {};

TEST_F(SlowDriveArrivals, ArrivalsWhileReadingEndOnTheDiscPutInLast)
{
    app = Start();
    ExpectShownOnTheLastAnswer(kSampleTitle3, 4, kSampleStatus, 10000);
    SetDelay("1");
    for (int i = 0; i < 8; ++i) {
        SendDeviceChange(app, DBT_DEVICEARRIVAL, 'D');
        // What came in is not known yet.
        EXPECT_EQ("-", Status());
        EXPECT_EQ("3", ItemText(app, 103, 4));
    }
    SetDisc("one");
    SendDeviceChange(app, DBT_DEVICEARRIVAL, 'D');
    ExpectShownOnTheLastAnswer(kOneTitle1, 2, kOneStatus);
    EXPECT_EQ("2", ItemText(app, 103, 3));
}

TEST_F(SlowDriveArrivals, ConvertJudgesOnlyTheDiscPutInLast)
{
    SetDisc("one");
    app = Start();
    ExpectShownOnTheLastAnswer(kOneTitle1, 2, kOneStatus, 10000);
    SetDelay("1");
    SetDisc("sample");
    SendDeviceChange(app, DBT_DEVICEARRIVAL, 'D');
    // Title 3 of the disc now in the drive, before its read has answered.
    Choose(app, 103, 4);
    ClickAsync(app, 6);
    EXPECT_EQ("dvdsimple:///D:#3:0-3:0", WaitForVlcCall(1).Args.at(2));
    EXPECT_EQ(0, CountBoxes(app));
    ExpectIdle();
    // The status line keeps what the run wrote until the next choice.
    Choose(app, 103, 4);
    ExpectShownOnTheLastAnswer(kSampleTitle3, 4, kSampleStatus);
}

}  // namespace
}  // namespace e2e
