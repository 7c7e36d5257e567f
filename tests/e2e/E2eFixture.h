// The fixture of every end-to-end group: a fake VLC, no saved values, no
// earlier output files, and the program ended after each test.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "E2eKit.h"

namespace e2e {

const char kQuotedVlc[] = "\"C:\\Program Files\\VideoLAN\\VLC\\VLC.EXE\" ";
const char kVideo[] = "C:\\Videos\\Film.vob";
// The fake VLC's .mp4 files are no MP4s: the mend leaves them, and the
// "Written:" line of a set says so.
const char kFakeIndexNote[] =
    " (the index of 4 of them could not be completed: seeking in a browser may show the wrong "
    "picture)";
const char kPlayText[] = "Playing DVD . . .     [wait or interrupt VLC to stop]";
const char kConvertText[] = "Converting . . .    [wait or interrupt VLC to stop]";
const char kFirstMethodEnglish[] = "1\xA0-\xA0\xA0" "DVD 1:1 VOB-Copy (including all streams)";

// A profile folder beside the user's own, under C:\users (not created).
std::string OtherProfile(const char* name);
// text with every "%P%" replaced by the user's profile folder.
std::string WithProfile(std::string text);
void DeleteOutputs();
void MakeVideoFile();

class E2eTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Waits until the program is idle again after a run.
    void ExpectIdle();
    void ExpectInputsEnabled(bool enabled);
    // The inputs after Play or Convert: the four options as the chosen method
    // has them.
    void ExpectEnabledAfterRun();
    void ExpectSaved(int method, int drive, int title, int sub, int audio);
    // Opens the file dialog through the Open button and chooses path (NULL cancels).
    void OpenFile(const char* path);
    // Picks "- ? -" and chooses path (NULL cancels); answers the notice.
    void PickFileThroughDriveList(const char* path);

    App app;
};

}  // namespace e2e
