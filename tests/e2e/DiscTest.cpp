// What the disc in the source drive holds, in the lists and the status line,
// read from the sample discs in D: and E:, and the title Convert refuses.
#include "E2eFixture.h"

#include <string>

namespace e2e {
namespace {

// The sample disc: titles of 4, 6 and 8 s in one title set, English and
// German MPEG audio, no subtitles.
const char* const kSampleTitles[] = {"-1", "0", "1  0:00:04  2 ch.", "2  0:00:06  3 ch.",
                                     "3  0:00:08  1 ch.  longest", "4"};
const char* const kSampleAudio[] = {"-1", "0  en  MPEG-1  2ch", "1  de  MPEG-1  2ch", "2"};
const char kSampleStatus[] = "DVD in D: 3 titles, the longest is 3 (0:00:08)";
const char kCopyFromD[] =
    "-vvv \"dvdsimple:///D:\" --sout-all :sout=\"#standard{access=file,mux=ps,"
    "dst=\"%P%\\Desktop\\Tesmora-Copy.vob\"}\" vlc://quit";

class Discs : public E2eTest {
protected:
    std::string Status() { return Text(Item(app, 108)); }
    std::string Params() { return Text(Item(app, 107)); }

    bool WaitForItem(int id, int index, const std::string& text)
    {
        bool shown = WaitUntil([&] { return ItemText(app, id, index) == text; });
        EXPECT_TRUE(shown) << "item " << index << " of " << id << " is " << ItemText(app, id, index);
        return shown;
    }

    void ExpectItems(int id, const char* const* items, int count)
    {
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(items[i], ItemText(app, id, i)) << id << "/" << i;
        EXPECT_EQ(66, ItemCount(app, id));
    }

    // Convert with title item titleItem chosen, refused with a box that
    // says so; the window is not minimised for it.
    void ExpectRefused(int titleItem, const char* caption, const char* text)
    {
        Choose(app, 103, titleItem);
        ClickAsync(app, 6);
        HWND box = WaitForBox(app, caption);
        ASSERT_TRUE(box != NULL);
        EXPECT_EQ(text, BoxText(box));
        EXPECT_FALSE(IsIconic(app.Window));
        Answer(box, IDOK);
        WaitForBoxGone(box);
    }

    // The numbers -1 to 64 alone, from item first on.
    void ExpectBare(int id, int first = 0)
    {
        for (int i = first; i < 66; ++i)
            ASSERT_EQ(std::to_string(i - 1), ItemText(app, id, i)) << id << "/" << i;
        EXPECT_EQ(66, ItemCount(app, id));
    }

    void WaitForSample()
    {
        ASSERT_TRUE(WaitForItem(103, 4, kSampleTitles[4]));
        EXPECT_TRUE(WaitUntil([&] { return Status() == kSampleStatus; })) << Status();
    }
};

TEST_F(Discs, TheListsAndTheStatusNameWhatIsOnTheDisc)
{
    app = Start();
    WaitForSample();
    ExpectItems(103, kSampleTitles, 6);
    ExpectBare(103, 6);
    ExpectItems(104, kSampleAudio, 4);
    ExpectBare(104, 4);
    ExpectBare(105);
    // Reading chose nothing, composed nothing and saved nothing.
    EXPECT_EQ(1, Selection(app, 101));
    for (int id : {103, 104, 105})
        EXPECT_EQ(0, Selection(app, id)) << id;
    EXPECT_EQ(WithProfile(kCopyFromD), Params());
    for (const char* name : {"LastMethod", "DriveInt", "TitleInt", "AudioInt", "SubInt"}) {
        int value = 0;
        EXPECT_FALSE(ReadSaved(name, &value)) << name;
    }
    // The closed list shows the number alone; what it holds is the whole item.
    Choose(app, 103, 4);
    EXPECT_EQ(kSampleTitles[4], ItemText(app, 103, Selection(app, 103)));
    CloseAndConfirm(app);
}

TEST_F(Discs, RestoredSelectionsAndTextsStayAsTheyWere)
{
    SetSaved("TitleInt", 3);
    SetSaved("AudioInt", 2);
    SetSaved("SubInt", 5);
    app = Start();
    WaitForSample();
    EXPECT_EQ(3, Selection(app, 103));
    EXPECT_EQ(2, Selection(app, 104));
    EXPECT_EQ(5, Selection(app, 105));
    EXPECT_EQ(0u, Params().find("-vvv \"dvdsimple:///D:#2:0-2:0\" --sout-all :sout=")) << Params();
}

TEST_F(Discs, EachDriveChoiceAndTitleChoiceRelabels)
{
    app = Start();
    WaitForSample();
    Choose(app, 101, 2);  // E:, two title sets
    ASSERT_TRUE(WaitForItem(103, 2, "1  0:00:06  3 ch.  longest"));
    const char* const titles[] = {"-1", "0", "1  0:00:06  3 ch.  longest", "2  0:00:02  1 ch.",
                                  "3  0:00:03  1 ch.", "4"};
    ExpectItems(103, titles, 6);
    EXPECT_EQ("DVD in E: 3 titles, the longest is 1 (0:00:06)", Status());
    const char* const film[] = {"-1", "0  de  AC-3  6ch", "1  en  MPEG-1  2ch", "2"};
    ExpectItems(104, film, 4);
    const char* const filmSubtitles[] = {"-1", "0  de", "1  --", "2"};
    ExpectItems(105, filmSubtitles, 4);

    // Titles 2 and 3 are in the second set; 14 is on no disc; none is title 1's.
    const char* const extras[] = {"-1", "0  fr  LPCM  2ch", "1"};
    Choose(app, 103, 3);
    ExpectItems(104, extras, 3);
    ExpectBare(105);
    Choose(app, 103, 15);
    ExpectBare(104);
    Choose(app, 103, 0);
    ExpectItems(104, film, 4);
    EXPECT_EQ(0, Selection(app, 104));

    Choose(app, 101, 1);
    WaitForSample();
    ExpectItems(104, kSampleAudio, 4);
}

TEST_F(Discs, AVideoFileBringsBackTheBareNumbers)
{
    app = Start();
    WaitForSample();
    OpenFile(kVideo);
    ExpectBare(103);
    ExpectBare(104);
    EXPECT_EQ("-", Status());
    Choose(app, 101, 1);
    WaitForSample();

    // "- ? -" and a file: bare; cancelled, the first drive again, as read.
    PickFileThroughDriveList(kVideo);
    ExpectBare(103);
    EXPECT_EQ("-", Status());
    PickFileThroughDriveList(NULL);
    WaitForSample();
}

TEST_F(Discs, ConvertRefusesATitleThatIsNotOnTheDisc)
{
    app = Start();
    WaitForSample();
    // Refused before the overwrite question could be asked.
    ASSERT_TRUE(MakeFile(DesktopFile("Tesmora-Copy.vob")));
    ExpectRefused(15, "No such title", "The DVD in D: has 3 titles; there is no title 14.");
    Sync(app);
    EXPECT_EQ(0, VlcCallCount());
    EXPECT_TRUE(Enabled(app, IDOK) && Enabled(app, 6) && Enabled(app, 103));
    EXPECT_EQ(kSampleStatus, Status());
    EXPECT_EQ(0, CountBoxes(app));

    // The last title is on it.
    Choose(app, 103, 4);
    ClickAsync(app, 6);
    HWND question = WaitForBox(app, "Confirmation");
    ASSERT_TRUE(question != NULL);
    Answer(question, IDYES);
    EXPECT_EQ("dvdsimple:///D:#3:0-3:0", WaitForVlcCall(1).Args.at(2));
    // What was written stands in the status until the next choice.
    EXPECT_TRUE(WaitUntil([&] {
        return Enabled(app, IDOK) && Status() == "Written: Tesmora-Copy.vob (256.0 KB) on the desktop";
    })) << Status();

    // A location edited by hand is the user's; Play is not judged.
    Choose(app, 103, 15);
    std::string edited = Params();
    edited.replace(edited.find("#14:0-14:0"), 10, "#14:0");
    SetText(app, 107, edited.c_str());
    ClickAsync(app, 6);
    HWND overwrite = WaitForBox(app, "Confirmation");
    ASSERT_TRUE(overwrite != NULL);
    Answer(overwrite, IDYES);
    EXPECT_EQ("dvdsimple:///D:#14:0", WaitForVlcCall(2).Args.at(2));
    EXPECT_TRUE(WaitUntil([&] { return Enabled(app, IDOK); }));
    ClickAsync(app, IDOK);
    EXPECT_EQ("dvdsimple:///D:#14:0", WaitForVlcCall(3).Args.at(1));
}

TEST_F(Discs, TheDroppedListIsWideEnoughForItsLongestItem)
{
    app = Start();
    WaitForSample();
    HDC dc = GetDC(NULL);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE longest = {0, 0};
    GetTextExtentPoint32A(dc, kSampleTitles[4], static_cast<int>(strlen(kSampleTitles[4])), &longest);
    SelectObject(dc, old);
    ReleaseDC(NULL, dc);
    LRESULT dropped = SendMessageA(Item(app, 103), CB_GETDROPPEDWIDTH, 0, 0);
    EXPECT_GE(dropped, longest.cx + GetSystemMetrics(SM_CXVSCROLL));

    // A picture of it for the guide: title 2 chosen, the list from its top.
    Choose(app, 103, 3);
    EXPECT_TRUE(SaveDroppedList(app, 103, 0, "titles-dropped"));
}

// A disc of one title, and a drive without a disc.
class OneTitle : public Discs {};

TEST_F(OneTitle, OneTitleIsOneAndTheEmptyDriveIsNone)
{
    app = Start();
    ASSERT_TRUE(WaitForItem(103, 2, "1  0:00:02  1 ch.  longest"));
    EXPECT_EQ("2", ItemText(app, 103, 3));
    EXPECT_EQ("0  --  MPEG-1  2ch", ItemText(app, 104, 1));
    EXPECT_TRUE(WaitUntil([&] { return Status() == "DVD in D: 1 title, the longest is 1 (0:00:02)"; }))
        << Status();
    ExpectRefused(3, "No such title", "The DVD in D: has 1 title; there is no title 2.");

    Choose(app, 101, 2);
    ExpectBare(103);
    ExpectBare(104);
    EXPECT_EQ("-", Status());
}

// The German words, and the drive without a disc.
class DiscsGerman : public Discs {};

TEST_F(DiscsGerman, ListsStatusAndRefusalInGerman)
{
    app = Start();
    ASSERT_TRUE(WaitForItem(103, 4, "3  0:00:08  1 Kap.  l\xE4ngster"));
    EXPECT_EQ("1  0:00:04  2 Kap.", ItemText(app, 103, 2));
    EXPECT_EQ("3  0:00:08  1 Kap.  längster", ItemTextUtf8(app, 103, 4));
    EXPECT_TRUE(WaitUntil([&] { return Status() == "DVD in D: 3 Titel, der l\xE4ngste ist 3 (0:00:08)"; }))
        << Status();
    EXPECT_EQ("DVD in D: 3 Titel, der längste ist 3 (0:00:08)", TextUtf8(Item(app, 108)));

    ExpectRefused(15, "Titel nicht vorhanden",
                  "Die DVD in D: hat 3 Titel; einen Titel 14 gibt es nicht.");

    Choose(app, 101, 2);  // E: holds no disc
    ExpectBare(103);
    ExpectBare(104);
    EXPECT_EQ("-", Status());
    ClickAsync(app, 6);  // nothing is known of E:, so nothing is refused
    EXPECT_EQ("dvdsimple:///E:#14:0-14:0", WaitForVlcCall(1).Args.at(2));
}

}  // namespace
}  // namespace e2e
