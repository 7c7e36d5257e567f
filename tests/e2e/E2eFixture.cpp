/*
 * Gives the end-to-end tests a known starting state, common checks of the window and the saved
 * settings, and the steps through the file dialogs. SetUp prepares the machine but does not start
 * the program: a test first saves settings or sets VLC's behaviour if it needs to, then assigns
 * Start() to app. The checks and dialog steps work on that shared app, and TearDown ends whatever
 * is left of it.
 */
#include "E2eFixture.h"

#include <stdio.h>

namespace e2e {

std::string WithProfile(std::string text)
{
    const std::string profile = UserProfile();
    // Each search resumes where the profile was just inserted, so the profile path must not
    // contain %P% itself.
    for (size_t at = text.find("%P%"); at != std::string::npos; at = text.find("%P%", at))
        text.replace(at, 3, profile);
    return text;
}

std::string OtherProfile(const char* name)
{
    const std::string own = UserProfile();
    // Swaps the last folder: C:\Users\one with the name two gives C:\Users\two.
    return own.substr(0, own.rfind('\\') + 1) + name;
}

void DeleteOutputs()
{
    const char* names[] = {"Tesmora-Copy.vob", "Tesmora-Transcoded.mpg", "Tesmora-Transcoded.mp4",
                           "Tesmora-Audio.mp3", "Tesmora-Audio-track-1.mp3"};
    // A missing file is the usual case, so the result is ignored. A leftover would bring up the
    // overwrite question in Convert.
    for (const char* name : names)
        DeleteFileA(DesktopFile(name).c_str());
}

void MakeVideoFile()
{
    CreateDirectoryA("C:\\Videos", NULL);
    FILE* f = fopen(kVideo, "wb");
    if (f)
        fclose(f);
}

void E2eTest::SetUp()
{
    InstallFakeVlc();
    ClearSaved();
    DeleteOutputs();
    CreateDirectoryA((UserProfile() + "\\Desktop").c_str(), NULL);
    MakeVideoFile();
}

void E2eTest::TearDown()
{
    if (app.Process.hProcess) {
        // A test that stopped at a failed ASSERT may leave a key held and the fake VLC waiting, so
        // both are released before the kill.
        HoldKey(app, 0);
        ReleaseVlc();
        Kill(app);
    }
}

void E2eTest::ExpectIdle()
{
    // Idle: Open, the last of the inputs enabled after a run, is enabled, and
    // the status says what is in the drive or what was written, or "-".
    EXPECT_TRUE(WaitUntil([&] {
        const std::string status = Text(Item(app, 108));
        return Enabled(app, IDOK) && Enabled(app, 102) &&
               (status == "-" || status.compare(0, 7, "DVD in ") == 0 ||
                status.compare(0, 9, "Written: ") == 0 || status.compare(0, 13, "Geschrieben: ") == 0);
    })) << "still running: " << Text(Item(app, 108));
    EXPECT_FALSE(IsIconic(app.Window));
}

void E2eTest::ExpectInputsEnabled(bool enabled)
{
    for (int id : kInputIds)
        EXPECT_EQ(enabled, Enabled(app, id)) << "control " << id;
}

void E2eTest::ExpectEnabledAfterRun()
{
    // Items count from 0: with 0 or 4 all four option controls are disabled, with 1 or 2 only 720p
    // is, and with 3 none.
    const int method = Selection(app, 106);
    for (int id : kInputIds) {
        bool expected = true;
        if (id == 109 || id == 111 || id == 112)  // De-int., AC-3, PAL
            expected = method >= 1 && method <= 3;
        else if (id == 110)  // 720p
            expected = method == 3;
        EXPECT_EQ(expected, Enabled(app, id)) << "control " << id << ", method " << method;
    }
}

void E2eTest::ExpectSaved(int method, int drive, int title, int sub, int audio)
{
    const char* names[] = {"LastMethod", "DriveInt", "TitleInt", "SubInt", "AudioInt"};
    const int expected[] = {method, drive, title, sub, audio};
    for (int i = 0; i < 5; ++i) {
        // A start value no test expects, so a setting that was not read also fails the comparison.
        int value = 12345;
        EXPECT_TRUE(ReadSaved(names[i], &value)) << names[i] << " not saved";
        EXPECT_EQ(expected[i], value) << names[i];
    }
}

void E2eTest::OpenFile(const char* path)
{
    ClickAsync(app, 102);
    HWND dialog = WaitForBox(app, "Open movie to convert");
    ASSERT_TRUE(dialog != NULL);
    ChooseFileInDialog(dialog, path);
    Sync(app);
}

void E2eTest::PickFileThroughDriveList(const char* path)
{
    ChooseAsync(app, 101, 0);
    HWND dialog = WaitForBox(app, "Open movie to convert");
    ASSERT_TRUE(dialog != NULL);
    ChooseFileInDialog(dialog, path);
    // With NULL the dialog is cancelled and no notice follows, so waiting for one would fail.
    if (path) {
        HWND notice = WaitForBox(app, "Got file:");
        ASSERT_TRUE(notice != NULL);
        EXPECT_EQ(std::string("Play/convert this file:\r\n\r\n") + path, BoxText(notice));
        Answer(notice, IDOK);
        WaitForBoxGone(notice);
    }
    Sync(app);
}

}  // namespace e2e
