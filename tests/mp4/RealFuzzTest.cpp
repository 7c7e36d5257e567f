// The seeded fuzz run over VLC's own MP4s (made by real_vlc.py make).
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "Fuzz.h"

namespace {

// Reads the .mp4 files of mp4-samples under TESMORA_BUILD, or under the current folder when that
// is not set. A folder that cannot be opened gives an empty list, which the test's count of seeds
// then catches.
std::vector<BuiltMp4> RealOutputs()
{
    std::vector<BuiltMp4> files;
    const char* build = getenv("TESMORA_BUILD");
    std::string folder = std::string(build != NULL ? build : ".") + "/mp4-samples/";
    DIR* dir = opendir(folder.c_str());
    for (dirent* e; dir != NULL && (e = readdir(dir)) != NULL;) {
        std::string name = e->d_name;
        // The length is checked first because size() - 4 would wrap round for a shorter name.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".mp4") != 0)
            continue;
        FILE* f = fopen((folder + name).c_str(), "rb");
        BuiltMp4 file;
        unsigned char chunk[65536];
        for (size_t n; f != NULL && (n = fread(chunk, 1, sizeof chunk, f)) > 0;)
            file.Data.insert(file.Data.end(), chunk, chunk + n);
        if (f != NULL)
            fclose(f);
        files.push_back(file);
    }
    if (dir != NULL)
        closedir(dir);
    return files;
}

}  // namespace

TEST(Mp4Fuzz, VlcOutputs)
{
    std::vector<BuiltMp4> seeds = RealOutputs();
    ASSERT_GE(seeds.size(), 8u);
    FuzzOutcome o = FuzzMender(seeds, 77, 5000);
    EXPECT_EQ(o.Rounds, 5000);
    // Floors out of 5000 rounds: a run that damaged nearly every file, or hardly any, would fail
    // here instead of passing untested.
    EXPECT_GT(o.Mended, 500);
    EXPECT_GT(o.LeftAlone, 1000);
    EXPECT_GT(o.Chaptered, 200);
    printf("%d rounds: %d mended, %d not needed, %d left alone; %d with chapters\n", o.Rounds,
           o.Mended, o.NotNeeded, o.LeftAlone, o.Chaptered);
}
