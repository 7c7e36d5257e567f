// The progress of a series' episodes converted in one run: VLC's web
// interface names the title it plays, and the percentage counts the whole
// set by the episodes' lengths.
#include "E2eFixture.h"

namespace e2e {
namespace {

const char kCaption[] = "Tesmora - Copy DVDs with VLC   [Press F1 for Help]";

class EpisodesProgress : public E2eTest {
protected:
    std::string Status() { return Text(Item(app, 108)); }
};

TEST_F(EpisodesProgress, ConvertingTheItemOfTheSetByItsTitle)
{
    // The series disc's episodes are titles 2 to 5, of 185, 200, 215 and 230 s.
    // Title 1 is what VLC names for a moment as it starts; then each
    // episode's position.
    SetVlcHttp("answer 1:0.01 2:0.5 3:0.5 4:0.25 5:0.9");
    SetVlcBehaviour(0, -1);
    SetSaved("LastMethod", 2);
    SetSaved("TitleInt", 66);
    app = Start();
    ASSERT_TRUE(WaitUntil([&] { return Selection(app, 103) == 66; }));
    DeleteOutputs();
    ClickAsync(app, 6);
    const VlcCall call = WaitForVlcCall(1);
    for (int title = 2; title <= 5; ++title) {
        const std::string source = "dvdsimple:///D:#" + std::to_string(title) + ":0-" + std::to_string(title) + ":0";
        EXPECT_NE(std::string::npos, call.Line.find(source)) << call.Line;
    }
    const struct {
        int Item, Percent;
    } steps[] = {{1, 11}, {2, 34}, {3, 52}, {4, 97}};
    for (const auto& step : steps) {
        const std::string text = "Converting " + std::to_string(step.Item) + " of 4 . . . " +
                                 std::to_string(step.Percent) + " %    [wait or interrupt VLC to stop]";
        EXPECT_TRUE(WaitUntil([&] { return Status() == text; }, 5000)) << Status();
        EXPECT_EQ(std::to_string(step.Percent) + " % - " + kCaption, Text(app.Window));
    }
    // Every question on the one connection VLC keeps.
    const std::string requests = VlcHttpRequests(1);
    EXPECT_EQ(std::string::npos, requests.find(" on connection 2\n")) << requests;
    ReleaseVlc();
    ExpectIdle();
    EXPECT_EQ(kCaption, Text(app.Window));
    EXPECT_EQ(std::string("Written: 4 files (1.0 MB) on the desktop") + kFakeIndexNote, Status());
}

}  // namespace
}  // namespace e2e
