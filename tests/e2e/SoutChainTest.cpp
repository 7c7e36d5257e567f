// The chain parser of the fake and the hand-over VLC, on chains as they
// arrive after Windows has split the composed texts.
#include <gtest/gtest.h>

#include <string>

#include "SoutChain.h"

namespace e2e {
namespace {

struct ChainCase {
    const char* Chain;
    const char* Path;  // NULL: no destination
    int Nesting;
    const char* Value;  // the value as it stands in the chain
};

const ChainCase kChains[] = {
    // The copy: dst="..." loses its quotes in the split, dst=\"...\" keeps them.
    {"#standard{access=file,mux=ps,dst=C:\\Users\\user\\Desktop\\Tesmora-Copy.vob}",
     "C:\\Users\\user\\Desktop\\Tesmora-Copy.vob", 1, "C:\\Users\\user\\Desktop\\Tesmora-Copy.vob"},
    {"#standard{access=file,mux=ps,dst=\"C:\\Users\\Anna Maria, O'Neil {1}\\Desktop\\Tesmora-Copy.vob\"}",
     "C:\\Users\\Anna Maria, O'Neil {1}\\Desktop\\Tesmora-Copy.vob", 1,
     "\"C:\\Users\\Anna Maria, O'Neil {1}\\Desktop\\Tesmora-Copy.vob\""},
    {"#standard{access=file,mux=ps,dst=\"C:\\Users\\\\'t Hooft\\Desktop\\Tesmora-Copy.vob\"}",
     "C:\\Users\\'t Hooft\\Desktop\\Tesmora-Copy.vob", 1,
     "\"C:\\Users\\\\'t Hooft\\Desktop\\Tesmora-Copy.vob\""},
    // The others: a chain in duplicate{dst=std{...}}, read twice.
    {"#transcode{vcodec=mp2v,vb=8000,soverlay,scale=1, acodec=mp2a,ab=192,channels=2,audio-sync}"
     ":duplicate{dst=std{access=file,mux=ps, dst=C:\\Users\\user\\Desktop\\Tesmora-Transcoded.mpg}}",
     "C:\\Users\\user\\Desktop\\Tesmora-Transcoded.mpg", 2,
     "C:\\Users\\user\\Desktop\\Tesmora-Transcoded.mpg"},
    {"#transcode{vcodec=h264,vb=800,hq=rd,acodec=mpga,audio-sync}:duplicate{dst=std{access=file,"
     "mux=ps,dst=\"C:\\Users\\\\\\\\'t Hooft\\Desktop\\Tesmora-Transcoded.mp4\"}}",
     "C:\\Users\\'t Hooft\\Desktop\\Tesmora-Transcoded.mp4", 2,
     "\"C:\\Users\\\\\\\\'t Hooft\\Desktop\\Tesmora-Transcoded.mp4\""},
    {"#transcode{vn,acodec=mp3,ab=128,channels=2,audio-sync}:duplicate{dst=std{access=file,mux=mp3,"
     "dst=C:\\Users\\user\\Desktop\\Tesmora-Audio.mp3},select=\"novideo\"}",
     "C:\\Users\\user\\Desktop\\Tesmora-Audio.mp3", 2, "C:\\Users\\user\\Desktop\\Tesmora-Audio.mp3"},
    {"#display", NULL, 0, ""},
};

TEST(SoutChain, FindsTheDestinationAtEitherDepthInEitherQuoting)
{
    for (const ChainCase& c : kChains) {
        SCOPED_TRACE(c.Chain);
        const std::string chain = c.Chain;
        const ChainDestination found = FindChainDestination(chain);
        ASSERT_EQ(c.Path != NULL, found.Found);
        if (!found.Found)
            continue;
        EXPECT_EQ(c.Path, found.Path);
        EXPECT_EQ(c.Nesting, found.Nesting);
        EXPECT_EQ(c.Value, chain.substr(found.Begin, found.End - found.Begin));
    }
}

// Written back, any path reads as itself again, and nothing else of the
// chain changes.
TEST(SoutChain, AnyPathWrittenBackReadsAsItself)
{
    const char* const paths[] = {
        "/tmp/plain/Tesmora-Copy.vob",
        "/tmp/Anna Maria, O'Neil {1}/Desktop/x.vob",
        "/tmp/o\\'t Hooft\\\\x/c\\\\d\\e/y.mpg",
        "/tmp/\xC5\x81\xC3\xB3\x64\xC5\xBA \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80/z.mp3",
    };
    for (const ChainCase& c : kChains) {
        if (c.Path == NULL)
            continue;
        const std::string chain = c.Chain;
        const ChainDestination before = FindChainDestination(chain);
        for (const char* path : paths) {
            SCOPED_TRACE(std::string(c.Chain) + " <- " + path);
            const std::string written = WithChainDestination(chain, path);
            const ChainDestination after = FindChainDestination(written);
            EXPECT_EQ(path, after.Path);
            EXPECT_EQ(before.Nesting, after.Nesting);
            EXPECT_EQ(chain.substr(0, before.Begin), written.substr(0, after.Begin));
            EXPECT_EQ(chain.substr(before.End), written.substr(after.End));
        }
    }
}

TEST(SoutChain, WrittenAsTheCompositionWritesItAfterTheSplit)
{
    // Quoted only where the path needs it; a backslash ahead of a backslash
    // or an apostrophe doubled once for each nesting.
    EXPECT_EQ("#standard{access=file,mux=ps,dst=/tmp/x.vob}",
              WithChainDestination(kChains[1].Chain, "/tmp/x.vob"));
    EXPECT_EQ("#standard{access=file,mux=ps,dst=\"/tmp/a b\\\\'c/x.vob\"}",
              WithChainDestination(kChains[0].Chain, "/tmp/a b\\'c/x.vob"));
    const std::string nested = WithChainDestination(kChains[3].Chain, "/tmp/a b\\'c/x.mpg");
    EXPECT_NE(std::string::npos, nested.find(", dst=\"/tmp/a b\\\\\\\\'c/x.mpg\"}}")) << nested;
    EXPECT_EQ("#display", WithChainDestination("#display", "/tmp/x.vob"));
}

}  // namespace
}  // namespace e2e
