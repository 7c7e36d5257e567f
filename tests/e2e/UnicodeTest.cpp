// Names in any script: a chosen file, the file Tesmora is opened with, a
// profile folder and a VLC folder with Polish, Greek, Cyrillic and CJK letters
// and an emoji, as VLC receives them (the fake VLC reads its command line as
// UTF-16) and as the boxes show them (read as UTF-16).
#include "E2eFixture.h"

namespace e2e {
namespace {

// The escapes are the UTF-8 bytes of Polish letters and the rest stands as typed, so the source
// and the compiled strings must both be UTF-8. The literal is cut before the d because d is a hex
// digit and would join \xB3. The emoji takes two UTF-16 units.
const char kNames[] = "\xC5\x81\xC3\xB3" "d\xC5\xBA Ελλάδα Жёлтый 日本語 😀";
const std::string kFolder = std::string("C:\\Videos\\") + kNames;
// Built from kFolder before the tests run, so it has to stay below it: such strings are
// initialised in the order they are written.
const std::string kFilm = kFolder + "\\Film \xC5\xBA.mpg";
const std::string kProfileName = "\xC5\x81ukasz Ζωή Юлия 李 😀";

class Unicode : public E2eTest {
protected:
    void SetUp() override
    {
        E2eTest::SetUp();
        ASSERT_TRUE(MakeFolder(kFolder));
        ASSERT_TRUE(MakeFile(kFilm));
    }

    std::string Params() { return TextUtf8(Item(app, 107)); }

    // A profile folder of its own, named kProfileName and suffix, with its
    // desktop; and the program started with it.
    std::string StartWithProfile(const char* suffix, bool desktop = true)
    {
        // Each caller passes another suffix, so the desktop and output of one test are not met by
        // the next; the test without a desktop depends on that.
        const std::string profile = OtherProfile((kProfileName + suffix).c_str());
        // EXPECT, because ASSERT returns without a value and this function returns a string.
        EXPECT_TRUE(MakeFolder(profile));
        if (desktop) {
            EXPECT_TRUE(MakeFolder(profile + "\\Desktop"));
        }
        StartOptions options;
        options.UserProfile = profile;
        app = Start(options);
        return profile;
    }
};

TEST_F(Unicode, AChosenFileIsComposedPlayedAndConvertedAsItIsNamed)
{
    app = Start();
    OpenFile(kFilm.c_str());
    const std::string source = "-vvv \"" + kFilm + "\" ";
    // Found at 0 means that the text starts with it. A file is converted with --no-sout-all, a
    // disc with --sout-all.
    EXPECT_EQ(0u, Params().find(source + "--no-sout-all :sout=")) << Params();

    ClickAsync(app, 6);
    VlcCall call = WaitForVlcCall(1);
    // The converting run gets the field's text unchanged after the quoted program, so the name has
    // to survive the field, the command line and its split into Args, where index 2 is the file.
    EXPECT_EQ(std::string(kQuotedVlc) + Params(), call.Line);
    ASSERT_GE(call.Args.size(), 3u);
    EXPECT_EQ(kFilm, call.Args[2]);
    EXPECT_EQ(call.Line + "Tesmora", call.Title);
    ExpectIdle();

    ClickAsync(app, IDOK);
    // Playing a file keeps -vvv, which playing a disc does not.
    call = WaitForVlcCall(2);
    EXPECT_EQ((std::vector<std::string>{VlcPath(), "-vvv", kFilm}), call.Args);
    ExpectIdle();
    CloseAndConfirm(app);
}

TEST_F(Unicode, TheFileTesmoraIsOpenedWithIsTheSource)
{
    StartOptions options;
    options.Arguments = "\"" + kFilm + "\"";
    app = Start(options);
    EXPECT_EQ(0u, Params().find("-vvv \"" + kFilm + "\" ")) << Params();
    ClickAsync(app, IDOK);
    EXPECT_EQ(kFilm, WaitForVlcCall(1).Args.back());
    ExpectIdle();
}

TEST_F(Unicode, TheOutputGoesToAProfileFolderOfAnyName)
{
    const std::string profile = StartWithProfile(" 1");
    const std::string output = profile + "\\Desktop\\Tesmora-Copy.vob";
    // The profile name has spaces, so the quotes are written \" and are still there after the
    // split, for VLC's chain parser.
    EXPECT_NE(std::string::npos, Params().find("dst=\\\"" + output + "\\\"}")) << Params();

    ClickAsync(app, 6);
    WaitForVlcCall(1);
    ExpectIdle();
    EXPECT_EQ(256 * 1024, FileBytes(output));

    // The overwrite question names the file.
    SetVlcBehaviour(0, 0, 4);
    // The output of the first run is still there, which is what brings up the question. The 4 set
    // above is the number of bytes the fake VLC writes this time.
    ClickAsync(app, 6);
    HWND box = WaitForBox(app, "Confirmation");
    ASSERT_TRUE(box != NULL);
    EXPECT_EQ(output + "\r\n\r\nalready exists. Overwrite?", BoxTextUtf8(box));
    Answer(box, IDYES);
    WaitForVlcCall(2);

    // Four bytes are no output: the box names the file.
    box = WaitForBox(app, "Conversion failed");
    ASSERT_TRUE(box != NULL);
    EXPECT_EQ(0u, BoxTextUtf8(box).find(output + "\r\n\r\nVLC has ended, but wrote no usable file."))
        << BoxTextUtf8(box);
    Answer(box, IDOK);
    ExpectIdle();
}

TEST_F(Unicode, AMissingDesktopFolderIsNamedInTheBox)
{
    const std::string profile = StartWithProfile(" 2", false);
    ClickAsync(app, 6);
    HWND box = WaitForBox(app, "Conversion failed");
    ASSERT_TRUE(box != NULL);
    const std::string text = BoxTextUtf8(box);
    const std::string tail = "\r\n\r\nThe folder does not exist: " + profile + "\\Desktop";
    // Without this, a shorter text would make the subtraction below wrap round and substr throw.
    // What comes before the tail is left open.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(tail, text.substr(text.size() - tail.size())) << text;
    Answer(box, IDOK);
    ExpectIdle();
}

// A VLC installed in a folder of any name: under %ProgramFiles%, or where its
// installer's key says.
TEST_F(Unicode, VlcIsFoundAndStartedInAFolderOfAnyName)
{
    const std::string programFiles = std::string("C:\\Pr\xC3\xB3gram F\xC3\xADles ") + kNames;
    const std::string vlc = programFiles + "\\VideoLAN\\VLC\\VLC.EXE";
    ASSERT_TRUE(MakeFolder(programFiles + "\\VideoLAN\\VLC"));
    ASSERT_TRUE(CopyFileW(Wide(VlcPath()).c_str(), Wide(vlc).c_str(), FALSE));
    StartOptions options;
    options.ProgramFiles = programFiles;
    app = Start(options);
    ClickAsync(app, IDOK);
    VlcCall call = WaitForVlcCall(1);
    EXPECT_EQ("\"" + vlc + "\" \"dvdsimple:///D:\" ", call.Line);
    ExpectIdle();
    Kill(app);

    const std::string installed = std::string("C:\\Tools\\") + kNames;
    ASSERT_TRUE(MakeFolder(installed));
    ASSERT_TRUE(CopyFileW(Wide(VlcPath()).c_str(), Wide(installed + "\\VLC.EXE").c_str(), FALSE));
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\VideoLAN\\VLC", 0, NULL,
                                             0, KEY_ALL_ACCESS, NULL, &key, NULL));
    const std::wstring dir = Wide(installed);
    // The size is in bytes and includes the closing null; size() counts UTF-16 units, so the emoji
    // adds 2.
    RegSetValueExW(key, L"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(dir.c_str()),
                   static_cast<DWORD>((dir.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    // A folder other than the one filled above, so that the path from InstallDir is the one put to
    // the test.
    options.ProgramFiles = "C:\\Nowhere";
    app = Start(options);
    ClickAsync(app, IDOK);
    // The second call, though it comes from another process: the count runs on across starts.
    EXPECT_EQ("\"" + installed + "\\VLC.EXE\" \"dvdsimple:///D:\" ", WaitForVlcCall(2).Line);
    ExpectIdle();
    // Left in place, the key would still name this folder to later starts.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\VideoLAN\\VLC");
}

TEST_F(Unicode, TheErrorBoxShowsTheCommandLineAsItIs)
{
    // With VLC gone, the box still names its usual path, followed by the line that plays the file.
    // The breaks expected here are bare \r, unlike the \r\n in the boxes above.
    RemoveFakeVlc();
    app = Start();
    OpenFile(kFilm.c_str());
    ClickAsync(app, IDOK);
    HWND box = WaitForBox(app, "E R R O R");
    ASSERT_TRUE(box != NULL);
    EXPECT_EQ("Error:  VLC not found? -> https://www.videolan.org/vlc/\r\r" + std::string(kQuotedVlc) +
                  "-vvv \"" + kFilm + "\" ",
              BoxTextUtf8(box));
    Answer(box, IDOK);
    ExpectIdle();
}

// The German interface, read as Unicode: every letter as it is meant.
class UnicodeGerman : public Unicode {};

TEST_F(UnicodeGerman, InterfaceTextsAreTheirUnicodeLetters)
{
    const std::string profile = StartWithProfile(" 3");
    EXPECT_EQ("Tesmora - DVD kopieren mit VLC   [F1 für Hilfe]", TextUtf8(app.Window));
    EXPECT_EQ("Öffn&en...", TextUtf8(Item(app, 102)));
    const char* methods[] = {
        "1\u00A0-\u00A0\u00A0DVD 1:1 VOB-Kopie (mit allen Streams)",
        "2\u00A0-\u00A0\u00A0MP2  MPEG-2 - 720×576/480 - HQ, schnell, für Nachbearbeitung",
        "3\u00A0-\u00A0\u00A0MP4  h264 / aac | ac3 - 720×576/480",
        "4\u00A0-\u00A0\u00A0MP4  h264 / aac | ac3 - Anpassen: vb=nnn, fps=nn, scale=1.0",
        "5\u00A0-\u00A0\u00A0mp3 (nur Audio)",
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(methods[i], ItemTextUtf8(app, 106, i)) << i;

    PressF1(app);
    HWND box = WaitForBox(app, "Tesmora - DVD kopieren mit VLC");
    ASSERT_TRUE(box != NULL);
    EXPECT_NE(std::string::npos, BoxTextUtf8(box).find("\r\n\u00A0\u00A0\u00A0hier:\thttps://"));
    Answer(box, IDOK);
    WaitForBoxGone(box);

    ChooseAsync(app, 101, 0);
    // The title to wait for is given in single-byte text, where ä is E4; the same title is then
    // read as UTF-8, where it is two bytes.
    HWND dialog = WaitForBox(app, "Zu konvertierenden Film ausw\xE4hlen");
    ASSERT_TRUE(dialog != NULL);
    EXPECT_EQ("Zu konvertierenden Film auswählen", TextUtf8(dialog));
    ChooseFileInDialog(dialog, kFilm.c_str());
    box = WaitForBox(app, "Gew\xE4hlte Datei:");
    ASSERT_TRUE(box != NULL);
    EXPECT_EQ("Gewählte Datei:", TextUtf8(box));
    EXPECT_EQ("Diese Datei abspielen/konvertieren:\r\n\r\n" + kFilm, BoxTextUtf8(box));
    Answer(box, IDOK);
    WaitForBoxGone(box);

    const std::string output = profile + "\\Desktop\\Tesmora-Copy.vob";
    // The film chosen above is the source until the drive is selected again. Method 0 writes
    // Tesmora-Copy.vob, which is made beforehand below so that the overwrite question comes at the
    // first run.
    Choose(app, 101, 1);  // the drive again
    Choose(app, 106, 0);
    ASSERT_TRUE(MakeFile(output));
    SetVlcBehaviour(0, 0, 4);
    ClickAsync(app, 6);
    box = WaitForBox(app, "Best\xE4tigung");
    ASSERT_TRUE(box != NULL);
    EXPECT_EQ(output + "\r\n\r\nexistiert bereits. Überschreiben?", BoxTextUtf8(box));
    Answer(box, IDYES);
    box = WaitForBox(app, "Konvertierung fehlgeschlagen");
    ASSERT_TRUE(box != NULL);
    EXPECT_EQ(output + "\r\n\r\nVLC wurde beendet, hat aber keine brauchbare Datei geschrieben. "
                       "Bitte die Quelle (Disc, Titel oder Datei) und die Parameter prüfen.",
              BoxTextUtf8(box));
    Answer(box, IDOK);
    ExpectIdle();
}

}  // namespace
}  // namespace e2e
