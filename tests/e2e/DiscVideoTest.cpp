// The disc's own standard and shape: each read of the source drive sets the
// PAL box from the chosen title's title set and composes the Parameters text
// anew, unless the user has edited it; the canvas carries the set's aspect.
// English: PAL 16:9 in D:, NTSC 4:3 in E:; German: PAL 4:3 in D:, NTSC 16:9
// in E: (tests/media/discs.py pal169, ntsc43, pal43, ntsc169).
#include "E2eFixture.h"

#include <dbt.h>

#include <string>

namespace e2e {
namespace {

const int kPal = 112, kParams = 107, kStatus = 108;
const int kMpeg2 = 1, kMp4DvdSize = 2;

bool Has(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

class DiscVideo : public E2eTest {
protected:
    std::string Params() { return Text(Item(app, kParams)); }

    // Started with method saved, once the read of D: has set the box.
    void StartWith(int method, int box)
    {
        SetSaved("LastMethod", method);
        app = Start();
        ASSERT_TRUE(WaitForStatus("D:"));
        Sync(app);
        ASSERT_TRUE(WaitForBox(box));
    }

    bool WaitForStatus(const char* drive)
    {
        const std::string status = std::string("DVD in ") + drive + " 1 ";
        bool shown = WaitUntil([&] { return Text(Item(app, kStatus)).find(status) == 0; });
        EXPECT_TRUE(shown) << Text(Item(app, kStatus));
        return shown;
    }

    bool WaitForBox(int state)
    {
        bool shown = WaitUntil([&] { return CheckState(app, kPal) == state; });
        EXPECT_TRUE(shown) << "PAL box " << CheckState(app, kPal);
        return shown;
    }

    bool WaitForParams(const std::string& piece)
    {
        bool shown = WaitUntil([&] { return Has(Params(), piece); });
        EXPECT_TRUE(shown) << Params();
        return shown;
    }

    // What the system sends when a disc is put into D:; its answer is a
    // new read of the same disc.
    void DiscArrivesInD()
    {
        DEV_BROADCAST_VOLUME volume = {};
        volume.dbcv_size = sizeof volume;
        volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
        volume.dbcv_unitmask = 1u << ('D' - 'A');
        volume.dbcv_flags = DBTF_MEDIA;
        SendMessageA(app.Window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                     reinterpret_cast<LPARAM>(&volume));
    }

    // The size piece of methods 2 and 3: VLC's canvas, with the aspect.
    void ExpectSize(const std::string& text, int height, const char* aspect)
    {
        const std::string size = "width=720,height=" + std::to_string(height);
        EXPECT_TRUE(Has(text, ",vfilter=canvas{" + size + ",aspect=" + aspect + "},")) << text;
    }
};

TEST_F(DiscVideo, EachReadSetsTheBoxAndComposesTheTextAnew)
{
    // The English user's box starts clear; the PAL disc in D: checks it.
    StartWith(kMpeg2, BST_CHECKED);
    ASSERT_TRUE(WaitForParams(",fps=25,"));
    ExpectSize(Params(), 576, "16:9");

    Choose(app, 101, 2);
    ASSERT_TRUE(WaitForStatus("E:"));
    ASSERT_TRUE(WaitForBox(BST_UNCHECKED));
    // NTSC video keeps its own 29.97 frames: no frame rate.
    ASSERT_TRUE(WaitForParams("vb=8000,vfilter=canvas{width=720,height=480"));
    EXPECT_FALSE(Has(Params(), "fps=")) << Params();
    ExpectSize(Params(), 480, "4:3");
    EXPECT_TRUE(Has(Params(), "dvdsimple:///E:")) << Params();

    // Reading chose nothing and saved nothing.
    EXPECT_EQ(2, Selection(app, 101));
    EXPECT_EQ(kMpeg2, Selection(app, 106));
    for (int id : {103, 104, 105})
        EXPECT_EQ(0, Selection(app, id)) << id;
    for (const char* name : {"DriveInt", "TitleInt", "AudioInt", "SubInt"}) {
        int value = 0;
        EXPECT_FALSE(ReadSaved(name, &value)) << name;
    }
}

TEST_F(DiscVideo, AClickOverridesTheDiscUntilTheNextRead)
{
    StartWith(kMp4DvdSize, BST_CHECKED);
    Click(app, kPal);  // checked to grey: no frame rate
    EXPECT_EQ(BST_INDETERMINATE, CheckState(app, kPal));
    // Compositions keep the user's state.
    Choose(app, 103, 2);
    EXPECT_EQ(BST_INDETERMINATE, CheckState(app, kPal));
    ExpectSize(Params(), 480, "16:9");

    // A read while the box is grey; a read that changes nothing does not
    // write the text again, so the selection in it stays.
    DiscArrivesInD();
    ASSERT_TRUE(WaitForBox(BST_CHECKED));
    ASSERT_TRUE(WaitForParams("height=576"));
    ExpectSize(Params(), 576, "16:9");
    const std::string composed = Params();
    SendMessageA(Item(app, kParams), EM_SETSEL, 5, 10);
    DiscArrivesInD();
    Sync(app);
    Sleep(500);
    Sync(app);
    EXPECT_EQ(BST_CHECKED, CheckState(app, kPal));
    EXPECT_EQ(composed, Params());
    EXPECT_EQ(MAKELONG(5, 10), SendMessageA(Item(app, kParams), EM_GETSEL, 0, 0));
}

TEST_F(DiscVideo, AnEditedTextStaysAsTheUserLeftIt)
{
    StartWith(kMpeg2, BST_CHECKED);
    ASSERT_TRUE(WaitForParams(",fps=25,"));

    // An option control's edit: the PAL box clicked to clear, through grey.
    Click(app, kPal);
    Click(app, kPal);
    ASSERT_EQ(BST_UNCHECKED, CheckState(app, kPal));
    const std::string byOption = Params();
    ASSERT_TRUE(Has(byOption, ",fps=23.976,")) << byOption;
    DiscArrivesInD();
    ASSERT_TRUE(WaitForBox(BST_CHECKED));
    Sync(app);
    EXPECT_EQ(byOption, Params());

    // Typed: the box cleared by hand, the text composed anew by a choice
    // and edited, then the disc read again.
    Click(app, kPal);
    Click(app, kPal);
    ASSERT_EQ(BST_UNCHECKED, CheckState(app, kPal));
    Choose(app, 106, kMpeg2);
    ASSERT_TRUE(Has(Params(), ",fps=23.976,")) << Params();
    const std::string typed = Params() + " --no-video-title-show";
    SetText(app, kParams, typed.c_str());
    DiscArrivesInD();
    ASSERT_TRUE(WaitForBox(BST_CHECKED));
    Sync(app);
    EXPECT_EQ(typed, Params());

    // The next composition takes the disc's values.
    Choose(app, 103, 2);
    EXPECT_TRUE(Has(Params(), ",fps=25,")) << Params();
    ExpectSize(Params(), 576, "16:9");
    EXPECT_FALSE(Has(Params(), "--no-video-title-show")) << Params();
}

TEST_F(DiscVideo, TheCanvasTextsOfEveryMethodCarryTheDiscsAspect)
{
    StartWith(kMpeg2, BST_CHECKED);
    // Methods 2 and 3 carry the size as the canvas, the others none.
    struct Drive {
        int Item;
        const char* Name;
        int Box;
        const char* Size;
    } drives[] = {{1, "D:", BST_CHECKED, "width=720,height=576,aspect=16:9"},
                  {2, "E:", BST_UNCHECKED, "width=720,height=480,aspect=4:3"}};
    for (const Drive& d : drives) {
        Choose(app, 101, d.Item);
        ASSERT_TRUE(WaitForStatus(d.Name));
        ASSERT_TRUE(WaitForBox(d.Box));
        for (int method = 0; method < 5; ++method) {
            SCOPED_TRACE(testing::Message() << d.Name << " method " << method + 1);
            Choose(app, 106, method);
            const std::string text = Params();
            if (method == kMpeg2 || method == kMp4DvdSize) {
                EXPECT_TRUE(Has(text, std::string(",vfilter=canvas{") + d.Size + "},")) << text;
                EXPECT_FALSE(Has(text, ",width=720,")) << text;
            } else {
                EXPECT_FALSE(Has(text, "canvas")) << text;
                EXPECT_FALSE(Has(text, "aspect=")) << text;
            }
        }
    }

    // The PAL command finds the size inside the canvas.
    Choose(app, 106, kMp4DvdSize);
    Click(app, kPal);  // clear to checked
    EXPECT_TRUE(Has(Params(), ",vfilter=canvas{width=720,height=576,aspect=4:3},")) << Params();
    Click(app, kPal);  // grey: the size stays
    Click(app, kPal);  // clear
    EXPECT_TRUE(Has(Params(), ",vfilter=canvas{width=720,height=480,aspect=4:3},")) << Params();
    Choose(app, 106, kMpeg2);
    Click(app, kPal);
    EXPECT_TRUE(Has(Params(), ",fps=25,vb=8000,vfilter=canvas{width=720,height=576,aspect=4:3},"))
        << Params();

    // A title the disc lacks, and a file: the shape is not known, 16:9.
    Choose(app, 103, 3);
    EXPECT_TRUE(Has(Params(), ",vfilter=canvas{width=720,height=576,aspect=16:9},")) << Params();
    Choose(app, 103, 2);
    EXPECT_TRUE(Has(Params(), ",vfilter=canvas{width=720,height=576,aspect=4:3},")) << Params();
    OpenFile(kVideo);
    EXPECT_TRUE(Has(Params(), ",vfilter=canvas{width=720,height=576,aspect=16:9},")) << Params();
}

// German, whose box starts checked: PAL 4:3 in D:, NTSC 16:9 in E:.
class DiscVideoGerman : public DiscVideo {};

TEST_F(DiscVideoGerman, EachReadSetsTheBoxAndComposesTheTextAnew)
{
    // The first read changes the aspect alone.
    StartWith(kMp4DvdSize, BST_CHECKED);
    ExpectSize(Params(), 576, "4:3");

    Choose(app, 101, 2);
    ASSERT_TRUE(WaitForStatus("E:"));
    ASSERT_TRUE(WaitForBox(BST_UNCHECKED));
    ASSERT_TRUE(WaitForParams("height=480"));
    ExpectSize(Params(), 480, "16:9");

    // The frame rate of method 4 follows too: NTSC video keeps its own.
    Choose(app, 106, 3);
    EXPECT_FALSE(Has(Params(), ",fps=")) << Params();
    Choose(app, 101, 1);
    ASSERT_TRUE(WaitForBox(BST_CHECKED));
    ASSERT_TRUE(WaitForParams(",fps=25,"));
    EXPECT_FALSE(Has(Params(), "canvas")) << Params();
}

}  // namespace
}  // namespace e2e
