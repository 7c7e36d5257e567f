/*
 * Checks two judgements made about a run: whether the output file is large enough to count as a
 * result, and whether the command text still names the destination that was composed for it. The
 * second depends on the method, since a name's escaping differs with its nesting, and ends with a
 * round trip through ComposeMethodText.
 */
#include <gtest/gtest.h>

#include "vlccmd/Compose.h"
#include "vlccmd/Outcome.h"

namespace {

struct SizeCase {
    bool Exists;
    unsigned long long Bytes;
    bool Usable;
};

// What VLC 3 leaves when it cannot read the source: nothing, 0 or 4 bytes.
TEST(Outcome, AnOutputCountsFromOneSector)
{
    // Bytes counts only when the file exists: 100000 bytes without a file are not usable. The
    // limit is inclusive, so 2047 fails and 2048 passes.
    const SizeCase cases[] = {
        {false, 0, false}, {false, 100000, false}, {true, 0, false},   {true, 4, false},
        {true, 2047, false}, {true, 2048, true},   {true, 2049, true}, {true, 5000000000ull, true},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(c.Usable, IsUsableOutput(c.Exists, c.Bytes)) << c.Exists << " " << c.Bytes;
}

struct DestinationCase {
    const char* Text;
    int Method;
    const char* OutputFile;
    bool Held;
};

TEST(Outcome, OnlyTheDestinationAsComposedIsKnown)
{
    const char* const vob = "C:\\Users\\user\\Desktop\\Tesmora-Copy.vob";
    // The backslash before the apostrophe is what gets escaped: it stands twice in a text of
    // method 0 and four times in one of method 3. Two in a text of method 2 are not recognised.
    const char* const odd = "C:\\Users\\'t Hooft\\Desktop\\Tesmora-Copy.vob";
    const DestinationCase cases[] = {
        {"x :sout=\"#standard{access=file,mux=ps,dst=\"C:\\Users\\user\\Desktop\\Tesmora-Copy.vob\"}\" "
         "vlc://quit", 0, vob, true},
        {"x mux=ps, dst=\"C:\\Users\\user\\Desktop\\Tesmora-Copy.vob\"}}\" vlc://quit", 1, vob, true},
        {"dst=\\\"C:\\Users\\\\'t Hooft\\Desktop\\Tesmora-Copy.vob\\\"", 0, odd, true},
        {"dst=\\\"C:\\Users\\\\\\\\'t Hooft\\Desktop\\Tesmora-Copy.vob\\\"", 3, odd, true},
        // Edited by hand: another name, another case, a pair escaped for
        // another nesting, no destination; a method that is none of the five.
        {"dst=\"C:\\Users\\user\\Desktop\\Tesmora-Copy2.vob\"", 0, vob, false},
        {"dst=\"C:\\USERS\\user\\Desktop\\Tesmora-Copy.vob\"", 0, vob, false},
        {"dst=\\\"C:\\Users\\'t Hooft\\Desktop\\Tesmora-Copy.vob\\\"", 0, odd, false},
        {"dst=\\\"C:\\Users\\\\'t Hooft\\Desktop\\Tesmora-Copy.vob\\\"", 2, odd, false},
        {"--my own text", 0, vob, false},
        {"", 0, vob, false},
        {"dst=\"\"", 0, "", false},
        {"dst=\"C:\\Users\\user\\Desktop\\Tesmora-Copy.vob\"", 5, vob, false},
    };
    for (const DestinationCase& c : cases)
        EXPECT_EQ(c.Held, HoldsComposedDestination(c.Text, c.Method, c.OutputFile)) << c.Text;

    // Each method's own text must be recognised, even with the name that needs escaping; this
    // fails if composing and recognising drift apart.
    MethodInputs in = {"", "D:", 0, 0, 0, 1, "mp4a,ab=128,channels=2", odd, "16:9"};
    for (int method = 0; method < kMethodCount; ++method) {
        char text[kMethodTextCap];
        ComposeMethodText(method, in, text, sizeof text);
        EXPECT_TRUE(HoldsComposedDestination(text, method, odd)) << text;
    }
}

}  // namespace
