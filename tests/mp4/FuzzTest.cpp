// The seeded fuzz run over files built in VLC's shape.
#include <gtest/gtest.h>

#include "Fuzz.h"

TEST(Mp4Fuzz, BuiltFiles)
{
    std::vector<BuiltMp4> seeds;
    for (int i = 0; i < 10; ++i) {
        Mp4Spec spec;
        if (i >= 8)
            spec.Sync = {1, 7};
        spec.HasStss = i % 2 == 0;
        spec.MoovLast = i % 4 >= 2;
        spec.Co64 = i == 4 || i == 5;
        spec.LargeBoxes = spec.LargeStss = i == 6;
        spec.FramesPerChunk = 1 + i % 3;
        seeds.push_back(BuildMp4(spec));
    }
    FuzzOutcome o = FuzzMender(seeds, 20240601, 20000);
    EXPECT_EQ(o.Rounds, 20000);
    // The run reaches every outcome, each often.
    EXPECT_GT(o.Mended, 1000);
    EXPECT_GT(o.LeftAlone, 5000);
    EXPECT_GT(o.Chaptered, 300);
    EXPECT_GT(o.NotNeeded, 10);
    printf("%d rounds: %d mended, %d not needed, %d left alone; %d with chapters\n", o.Rounds,
           o.Mended, o.NotNeeded, o.LeftAlone, o.Chaptered);
}
