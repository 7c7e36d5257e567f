// The main flows with a German (Swiss) user.
#include "E2eFixture.h"

namespace e2e {
namespace {

class German : public E2eTest {};

TEST_F(German, WindowTextsAndPalDefault)
{
    app = Start();
    EXPECT_EQ("Tesmora - DVD kopieren mit VLC   [F1 f\xFCr Hilfe]", Text(app.Window));
    EXPECT_EQ("Abs&pielen...", Text(Item(app, IDOK)));
    // The literal is split after \xD7 because a hex escape takes in every hex digit that follows,
    // here 576.
    EXPECT_EQ("2\xA0-\xA0\xA0MP2  MPEG-2 - 720\xD7" "576/480 - HQ, schnell, f\xFCr Nachbearbeitung",
              ItemText(app, 106, 1));
    EXPECT_EQ(BST_CHECKED, CheckState(app, 112));

    // With PAL checked, the canvas must be 576 lines high, not 480.
    Choose(app, 106, 2);
    EXPECT_NE(std::string::npos, Text(Item(app, 107)).find(",vfilter=canvas{width=720,height=576,aspect=16:9},"));

    // This choice opens a dialog that the test itself must fill in, so it cannot wait for the
    // choice to be finished.
    ChooseAsync(app, 101, 0);
    HWND dialog = WaitForBox(app, "Zu konvertierenden Film ausw\xE4hlen");
    ASSERT_TRUE(dialog != NULL);
    ChooseFileInDialog(dialog, kVideo);
    HWND notice = WaitForBox(app, "Gew\xE4hlte Datei:");
    ASSERT_TRUE(notice != NULL);
    EXPECT_EQ(std::string("Diese Datei abspielen/konvertieren:\r\n\r\n") + kVideo, BoxText(notice));
    Answer(notice, IDOK);
    WaitForBoxGone(notice);

    PressF1(app);
    HWND help = WaitForBox(app, "Tesmora - DVD kopieren mit VLC");
    ASSERT_TRUE(help != NULL);
    Answer(help, IDOK);
    WaitForBoxGone(help);

    CloseBox(app);
    HWND box = WaitForBox(app, "Programm beenden");
    ASSERT_TRUE(box != NULL);
    EXPECT_EQ("Tesmora beenden?", BoxText(box));
    Answer(box, IDYES);
    WaitForExit(app);
    // Checked once the process has ended; the 2 matches the entry chosen in list 106 above.
    ExpectSaved(2, 0, 0, 0, 0);
}

TEST_F(German, ConvertQuestionAndErrorBoxes)
{
    app = Start();
    Choose(app, 106, 3);
    const std::string output = DesktopFile("Tesmora-Transcoded.mp4");
    // An empty file under the output's name is enough to bring up the overwrite question.
    FILE* f = fopen(output.c_str(), "wb");
    ASSERT_TRUE(f != NULL);
    fclose(f);

    ClickAsync(app, 6);
    HWND box = WaitForBox(app, "Best\xE4tigung");
    ASSERT_TRUE(box != NULL);
    EXPECT_EQ(output + "\r\n\r\nexistiert bereits. \xDC" "berschreiben?", BoxText(box));
    Answer(box, IDYES);
    VlcCall call = WaitForVlcCall(1);
    EXPECT_NE(std::string::npos, call.Line.find("hq=rd,scale=1,fps=25,acodec=mp4a"));
    ExpectIdle();

    // Without VLC: Play's box stays English, Convert's is German.
    RemoveFakeVlc();
    ClickAsync(app, IDOK);
    box = WaitForBox(app, "E R R O R");
    ASSERT_TRUE(box != NULL);
    // Position 0 means that the text begins with this message, not just that it contains it.
    EXPECT_EQ(0u, BoxText(box).find("Error:  VLC not found? -> https://"));
    Answer(box, IDOK);
    ExpectIdle();

    // The output file still exists from the run before, so the overwrite question comes first and
    // the missing VLC shows only after Yes.
    ClickAsync(app, 6);
    box = WaitForBox(app, "Best\xE4tigung");
    ASSERT_TRUE(box != NULL);
    Answer(box, IDYES);
    box = WaitForBox(app, "F E H L E R");
    ASSERT_TRUE(box != NULL);
    // The box must show the same command as field 107, once the options for VLC's web interface
    // are taken out.
    EXPECT_EQ("Fehler:  VLC nicht gefunden? -> https://www.videolan.org/vlc/\r\r" +
                  std::string(kQuotedVlc) + Text(Item(app, 107)),
              WithoutHttpOptions(BoxText(box)));
    Answer(box, IDOK);
    ExpectIdle();
    ExpectEnabledAfterRun();
}

TEST_F(German, ProgressAndWhatWasWritten)
{
    // Set before the start because the fake reads its script once. It repeats its last position,
    // so the display stays at 34 %.
    SetVlcHttp("answer 0.34");
    // The -1 holds the fake until ReleaseVlc, leaving time to check the progress. 12897485 bytes
    // divided by 1048576 is 12.3, shown below with a decimal comma.
    SetVlcBehaviour(0, -1, 12897485);
    app = Start();
    ClickAsync(app, 6);
    WaitForVlcCall(1);
    EXPECT_TRUE(WaitUntil([&] {
        return Text(Item(app, 108)) == "Am Konvertieren . . . 34 %    [Warten oder VLC beenden]";
    })) << Text(Item(app, 108));
    EXPECT_EQ("34 % - Tesmora - DVD kopieren mit VLC   [F1 f\xFCr Hilfe]", Text(app.Window));
    // Only now does the fake write its output and exit, after which the title must lose its
    // percentage.
    ReleaseVlc();
    ExpectIdle();
    EXPECT_EQ("Tesmora - DVD kopieren mit VLC   [F1 f\xFCr Hilfe]", Text(app.Window));
    EXPECT_EQ("Geschrieben: Tesmora-Copy.vob (12,3 MB) auf dem Desktop", Text(Item(app, 108)));
}

TEST_F(German, ConversionThatWroteNothing)
{
    // The new profile gets no Desktop folder, so the fake cannot open its destination and ends
    // without writing a file.
    const std::string profile = OtherProfile("umgezogen");
    CreateDirectoryA(profile.c_str(), NULL);
    StartOptions options;
    options.UserProfile = profile;
    app = Start(options);
    ClickAsync(app, 6);
    HWND box = WaitForBox(app, "Konvertierung fehlgeschlagen");
    ASSERT_TRUE(box != NULL);
    EXPECT_EQ(profile + "\\Desktop\\Tesmora-Copy.vob\r\n\r\n"
                        "VLC wurde beendet, hat aber keine brauchbare Datei geschrieben. Bitte die "
                        "Quelle (Disc, Titel oder Datei) und die Parameter pr\xFC" "fen.\r\n\r\n"
                        "Der Ordner existiert nicht: " + profile + "\\Desktop",
              BoxText(box));
    Answer(box, IDOK);
    WaitForBoxGone(box);
    ExpectIdle();
}

}  // namespace
}  // namespace e2e
