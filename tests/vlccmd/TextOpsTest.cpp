/*
 * Checks the bounded text routines: search, replace, copy, append, integer formatting, the 720p
 * toggle, the cut at whole UTF-8 characters and the conversion from code page 1252. Most tests run
 * a table of cases, or every capacity from very small to about the full length, and compare with
 * an expected text built independently with std::string or snprintf. Writes near a limit go into a
 * buffer with guard bytes behind it, so an overrun shows even when the text itself looks right.
 * The UTF-8 switch is state shared by the whole program, so tests that turn it on must turn it off
 * again.
 */
#include <gtest/gtest.h>

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "text/TextOps.h"
#include "vlccmd/Compose.h"
#include "vlccmd/OptionEdits.h"

namespace {

const char kGuard = '\x5A';

// A buffer of cap bytes followed by guard bytes that no write may touch.
struct GuardedBuffer {
    // The usable part is filled with the guard value too, so it holds no NUL at first: a routine
    // under test has to terminate its own output. The 16 extra bytes belong to the vector, which
    // lets a short overrun be detected without touching foreign memory.
    explicit GuardedBuffer(size_t cap) : Cap(cap), Bytes(cap + 16, kGuard) {}
    char* Data() { return Bytes.data(); }
    bool GuardIntact() const
    {
        for (size_t i = Cap; i < Bytes.size(); ++i)
            if (Bytes[i] != kGuard)
                return false;
        return true;
    }
    size_t Cap;
    std::vector<char> Bytes;
};

// Exact is the byte offset expected from FindText and NoCase the one expected from FindTextNoCase;
// kTextNotFound stands for no match.
struct FindCase {
    const char* Text;
    const char* Sub;
    int Exact;
    int NoCase;
};

TEST(TextOps, FindsFirstOccurrenceFoldingOnlyAsciiLetters)
{
    const FindCase cases[] = {
        {"xxabab", "ab", 2, 2},
        {"aaab", "aab", 1, 1},             // a partial match must not skip ahead
        {"ACODEC=MPGA", "acodec=mpga", kTextNotFound, 0},
        {"a acodec=mpga", "ACODEC=MPGA", kTextNotFound, 2},
        {"\xC4", "\xE4", kTextNotFound, kTextNotFound},  // never "Ä" with "ä"
        {"\xE0", "\xC0", kTextNotFound, kTextNotFound},
        {"@[\\]^", "`{|}~", kTextNotFound, kTextNotFound},  // no bit-5 folding
        {"a\xFFz", "\xFFZ", kTextNotFound, 1},
        {"abc", "", 3, 3},                 // an empty Sub stands where the NUL is
        {"", "", 0, 0},
        {"ab", "abc", kTextNotFound, kTextNotFound},
        {"", "a", kTextNotFound, kTextNotFound},
        {"abc", "abc", 0, 0},
        {"xyzabc", "ABC", kTextNotFound, 3},  // a match that ends at the last character
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(c.Exact, FindText(c.Text, c.Sub)) << c.Text << " / " << c.Sub;
        EXPECT_EQ(c.NoCase, FindTextNoCase(c.Text, c.Sub)) << c.Text << " / " << c.Sub;
    }
}

struct ReplaceCase {
    const char* Text;
    const char* Find;
    const char* Replacement;
    const char* Expected;
};

// The search ignores case while the replacement goes in exactly as written, so "ACODEC=MPGA" comes
// out as "acodec=a52". An empty replacement deletes the match, and a text without a match stays
// unchanged.
TEST(TextOps, ReplacesOnlyTheFirstMatchLetterForLetter)
{
    const ReplaceCase cases[] = {
        {",fps=25,x,fps=25", ",fps=25", ",fps=23.976", ",fps=23.976,x,fps=25"},
        {"ACODEC=MPGA,AB=128,CHANNELS=2}", "acodec=mpga,ab=128,channels=2",
         "acodec=a52,ab=128,channels=2", "acodec=a52,ab=128,channels=2}"},
        {"a --SOUT-ALL b", "--sout-all ", "", "a b"},
        {"abc", "x", "yyy", "abc"},
        {"abc", "c", "CDE", "abCDE"},
        {"abc", "abc", "", ""},
        {"", "a", "b", ""},
    };
    for (const ReplaceCase& c : cases) {
        // ReplaceText edits in place, so each literal is copied into a writable array first. 64
        // bytes hold every result of the table, which keeps cutting out of this test.
        char text[64];
        strcpy(text, c.Text);
        ReplaceText(text, sizeof text, c.Find, c.Replacement);
        EXPECT_STREQ(c.Expected, text) << c.Text;
    }
}

TEST(TextOps, ReplaceCutsAtTheBufferCapacity)
{
    // A text at the 4096 of ParamsText that grows keeps its first 4096 characters.
    std::string text(4096 - 8, 'x');
    text += ",vb=800,";
    // 4088 x's and the 8 characters of ",vb=800," make 4096, so with its NUL the text fills this
    // buffer exactly before the edit.
    GuardedBuffer buffer(4097);
    strcpy(buffer.Data(), text.c_str());
    ReplaceText(buffer.Data(), buffer.Cap, ",vb=", ",fps=23.976,vb=");
    // The edit adds 11 characters, giving 4107. The first 4096 are the 4088 x's and ",fps=23.", so
    // the cut falls inside the inserted text.
    std::string expected = (std::string(4096 - 8, 'x') + ",fps=23.976,vb=800,").substr(0, 4096);
    EXPECT_EQ(expected, buffer.Data());
    EXPECT_TRUE(buffer.GuardIntact());

    // A small buffer, and a growth in the middle that pushes the tail out.
    GuardedBuffer small(8);
    strcpy(small.Data(), "ab=cd");
    ReplaceText(small.Data(), small.Cap, "=", "=1234567890");
    // Seven characters and the NUL fill the 8 bytes: "ab=" and "1234" remain, while the rest of
    // the replacement and the old tail "cd" are lost.
    EXPECT_STREQ("ab=1234", small.Data());
    EXPECT_TRUE(small.GuardIntact());
}

TEST(TextOps, ReplaceComposesInAnEightKilobyteWorkBuffer)
{
    // Even a caller's buffer larger than the work buffer gets at most 8191.
    std::vector<char> big(10000, '\0');
    std::string text = "scale=1," + std::string(8180, 'y');
    strcpy(big.data(), text.c_str());
    ReplaceText(big.data(), big.size(), "scale=1,", "0123456789abcdefghij");
    // 8 characters become 20, so 8188 grow to 8200. The first 8191 are the 20 new ones and 8171
    // y's, although the caller's 10000 bytes could hold the whole result.
    std::string expected = ("0123456789abcdefghij" + std::string(8180, 'y')).substr(0, 8191);
    EXPECT_EQ(expected, big.data());
}

struct ToggleCase {
    const char* Text;
    const char* Expected;
};

TEST(TextOps, Toggle720pExchangesThePairByTheText)
{
    const char* longPiece =
        "width=1280,height=720,vfilter=canvas{width=1280,height=720,aspect=16:9},";
    const std::string m3 = "hq=rd,scale=1,fps=23.976,";
    const std::string m3On = std::string("hq=rd,") + longPiece + "fps=23.976,";
    const std::string altered = "hq=rd,width=1280,height=720,vfilter=canvas{width=1280},x";
    const std::string upperOn = std::string("HQ=RD,") + longPiece + "X";
    // The cases only borrow pointers from the strings above, so those strings must stay alive and
    // unmodified until the loop ends.
    const ToggleCase cases[] = {
        {m3.c_str(), m3On.c_str()},
        {m3On.c_str(), m3.c_str()},
        {"HQ=RD,SCALE=1,X", upperOn.c_str()},
        {altered.c_str(), altered.c_str()},  // the probe matches, the long piece does not
        {"vcodec=h264,vb=800,", "vcodec=h264,vb=800,"},
        {"", ""},
    };
    for (const ToggleCase& c : cases) {
        // This copy is taken before the call, so the last check can tell whether the toggle wrote
        // into its input.
        std::string before = c.Text;
        std::vector<char> out(kWorkTextCap, '\0');
        Toggle720p(c.Text, out.data());
        EXPECT_STREQ(c.Expected, out.data()) << before;
        EXPECT_EQ(before, c.Text);  // the input stays as it was
    }

    // Going on and then off must give back the very same text, which is how a second click undoes
    // the first. Input and output are separate buffers in both calls.
    std::vector<char> once(kWorkTextCap), twice(kWorkTextCap);
    Toggle720p(m3.c_str(), once.data());
    Toggle720p(once.data(), twice.data());
    EXPECT_EQ(m3, twice.data());
}

TEST(TextOps, Toggle720pStaysWithinItsCopy)
{
    // A text longer than the copy holds is cut to 8191, then edited there.
    std::string text = "scale=1," + std::string(9000, 'z');
    GuardedBuffer out(kWorkTextCap);
    Toggle720p(text.c_str(), out.Data());
    EXPECT_EQ(8191u, strlen(out.Data()));
    // These 30 characters are the beginning of the long piece, so the exchange took place even
    // though the text was already at the limit.
    EXPECT_EQ(0, strncmp(out.Data(), "width=1280,height=720,vfilter=", 30));
    EXPECT_TRUE(out.GuardIntact());

    // The 720p command's worst case: a 4096-character box grows to 4160.
    std::string box = std::string(4088, 'w') + "scale=1,";
    // The 72 characters of the long piece replace the 8 of "scale=1,", a gain of 64: 4096 + 64 =
    // 4160, well below 8191, so nothing is cut.
    Toggle720p(box.c_str(), out.Data());
    EXPECT_EQ(4160u, strlen(out.Data()));
}

TEST(TextOps, CopyAppendAndFormatCutAtCapacity)
{
    GuardedBuffer buffer(6);
    CopyText(buffer.Data(), buffer.Cap, "abcdefgh");
    EXPECT_STREQ("abcde", buffer.Data());
    // The buffer is already full with five characters and the NUL, so an append has to leave it as
    // it is.
    AppendText(buffer.Data(), buffer.Cap, "x");
    EXPECT_STREQ("abcde", buffer.Data());
    CopyText(buffer.Data(), buffer.Cap, "#");
    // The lowest int is written as a subtraction because 2147483648 does not fit an int literal.
    // The full text would be "#-2147483648:0"; five characters of it fit, which cuts the number
    // itself.
    AppendFormattedInt(buffer.Data(), buffer.Cap, "%i:0", -2147483647 - 1);
    EXPECT_STREQ("#-214", buffer.Data());
    EXPECT_TRUE(buffer.GuardIntact());

    char wide[32] = "";
    AppendFormattedInt(wide, sizeof wide, ":audio-track=%i ", INT_MAX - 1);
    EXPECT_STREQ(":audio-track=2147483646 ", wide);
}

// The formatting is the program's own; the C library's printf is the model.
TEST(TextOps, FormattedIntAsPrintfWritesItAtEveryCapacity)
{
    const char* patterns[] = {"%i", "#%i:0", ":audio-track=%i ", ":sub-track=%i ", "-track-%i", "x"};
    const int values[] = {0, 1, 9, 10, -1, -10, 123456789, INT_MAX, INT_MIN, INT_MIN + 1};
    for (const char* pattern : patterns) {
        for (int value : values) {
            char model[64];
            // A pattern without %i is its own expected text. With %i this first result is
            // overwritten by the call below, the only one that gets the value as an argument.
            snprintf(model, sizeof model, "ab%s", pattern);
            if (strstr(pattern, "%i"))
                snprintf(model, sizeof model, (std::string("ab") + pattern).c_str(), value);
            // Capacity 1 has room for the NUL alone, and strlen(model) + 1 is the first that holds
            // the whole text. In between, the cut passes through the prefix, the sign, the digits
            // and the tail: "ab-10" at capacity 4 gives "ab-".
            for (size_t cap = 1; cap <= strlen(model) + 2; ++cap) {
                GuardedBuffer buffer(cap);
                CopyText(buffer.Data(), buffer.Cap, "ab");
                AppendFormattedInt(buffer.Data(), buffer.Cap, pattern, value);
                EXPECT_EQ(std::string(model).substr(0, cap - 1), buffer.Data())
                    << pattern << " " << value << " cap " << cap;
                EXPECT_TRUE(buffer.GuardIntact());
            }
        }
    }
}

// Texts in UTF-8 while the program runs with that code page.
class Utf8Texts : public testing::Test {
protected:
    void SetUp() override { SetTextsAreUtf8(true); }
    // The switch outlives a test, and other tests here count on cuts at any byte, so it is put
    // back even when an assertion failed.
    void TearDown() override { SetTextsAreUtf8(false); }
};

// "Łódź日本😀x": characters of one, two, three and four bytes.
const char kMixed[] = "\xC5\x81" "\xC3\xB3" "d\xC5\xBA" "\xE6\x97\xA5\xE6\x9C\xAC"
                      "\xF0\x9F\x98\x80" "x";
// Where a character begins, and the end.
const size_t kStarts[] = {0, 2, 4, 5, 7, 10, 13, 17, 18};

// The longest beginning of the text that fits in cap and ends between characters.
std::string WholeBeginning(const std::string& text, const size_t* starts, size_t count, size_t cap)
{
    // The starts must ascend, since the last one that fits wins. With cap 4 there is room for 3
    // bytes; of the starts 0, 2 and 4 the last that fits is 2, so only the first character is
    // kept. The capacity must be at least 1, because cap - 1 would wrap around at 0.
    size_t keep = 0;
    for (size_t i = 0; i < count; ++i)
        if (starts[i] <= cap - 1)
            keep = starts[i];
    return text.substr(0, keep);
}

TEST_F(Utf8Texts, CutsFallBetweenCharactersAtEveryCapacity)
{
    const std::string whole = kMixed;
    const size_t count = sizeof kStarts / sizeof kStarts[0];
    // Ties the table of starts to the text: its last entry has to be the length, or every
    // expectation below would be wrong.
    ASSERT_EQ(whole.size(), kStarts[count - 1]);
    for (size_t cap = 1; cap <= whole.size() + 2; ++cap) {
        const std::string expect = WholeBeginning(whole, kStarts, count, cap);
        GuardedBuffer copy(cap);
        CopyText(copy.Data(), cap, kMixed);
        EXPECT_EQ(expect, copy.Data()) << "copy, cap " << cap;

        // Behind two ASCII bytes, every start moves by two.
        const std::string prefixed = "ab" + whole;
        // The two ASCII bytes begin at 0 and 1. The first start of the mixed text, 0, becomes 2,
        // which is also where the prefix ends.
        std::vector<size_t> shifted = {0, 1};
        for (size_t start : kStarts)
            shifted.push_back(start + 2);
        const std::string expectAppended =
            WholeBeginning(prefixed, shifted.data(), shifted.size(), cap);
        GuardedBuffer append(cap);
        CopyText(append.Data(), cap, "ab");
        AppendText(append.Data(), cap, kMixed);
        EXPECT_EQ(expectAppended, append.Data()) << "append, cap " << cap;

        GuardedBuffer formatted(cap);
        CopyText(formatted.Data(), cap, "ab");
        AppendFormattedInt(formatted.Data(), cap, (whole + "%i").c_str(), 7);
        EXPECT_EQ(cap > prefixed.size() + 1 ? prefixed + "7" : expectAppended, formatted.Data())
            << "format, cap " << cap;

        std::vector<char> escaped(cap + 16, kGuard);
        // The expected text equals that of the plain copy, since nothing in this sample needs
        // escaping; only the place of the cut is tested.
        EscapeForVlc(kMixed, escaped.data(), cap);
        EXPECT_EQ(expect, escaped.data()) << "escape, cap " << cap;

        EXPECT_TRUE(copy.GuardIntact() && append.GuardIntact() && formatted.GuardIntact());
        for (size_t i = cap; i < escaped.size(); ++i)
            ASSERT_EQ(kGuard, escaped[i]) << cap;
    }
}

TEST_F(Utf8Texts, ReplaceKeepsWholeCharactersAtItsCapacity)
{
    const std::string whole = std::string("scale=1,") + kMixed;
    const std::string replaced = std::string("width=1280,") + kMixed;
    // The original has 26 bytes and the result 29, so capacities run from 18 to 30. Below 27 the
    // copy is already cut before the replacement starts, and the result then depends on two cuts.
    // That is why the checks below test properties instead of one fixed text.
    for (size_t cap = whole.size() - 8; cap <= replaced.size() + 1; ++cap) {
        GuardedBuffer buffer(cap);
        CopyText(buffer.Data(), cap, whole.c_str());
        ReplaceText(buffer.Data(), cap, "scale=1,", "width=1280,");
        std::string got = buffer.Data();
        EXPECT_LT(got.size(), cap);
        EXPECT_EQ(replaced.substr(0, got.size()), got);
        // WholeCharacters gives back the full length only if no character is left incomplete at
        // the end.
        EXPECT_EQ(got.size(), WholeCharacters(got.c_str(), got.size())) << cap;
        // Guards against cutting too much: the result may fall at most 4 bytes short of what fits,
        // the size of the longest character in the sample.
        EXPECT_GE(got.size() + 4, std::min(cap - 1, replaced.size())) << cap;
        EXPECT_TRUE(buffer.GuardIntact());
    }
}

// A code page of one byte a character cuts anywhere, as before; bytes that
// are no UTF-8 are kept as they are.
TEST(TextOps, WholeCharactersOnlyWhileTextsAreUtf8)
{
    EXPECT_FALSE(TextsAreUtf8());
    // Byte 3 lies inside the second character, which takes bytes 2 and 3. With the switch off that
    // does not matter and all three bytes are kept.
    EXPECT_EQ(3u, WholeCharacters(kMixed, 3));
    GuardedBuffer buffer(4);
    CopyText(buffer.Data(), buffer.Cap, kMixed);
    EXPECT_EQ(std::string(kMixed, 3), buffer.Data());

    SetTextsAreUtf8(true);
    // Keep is how many of the Length bytes remain. Only an unfinished sequence at the end is
    // dropped, and then as a whole: three of four bytes give 0. Continuation bytes without a lead
    // byte, or a stray byte followed by a plain letter, stay.
    const struct {
        const char* Bytes;
        size_t Length;
        size_t Keep;
    } cases[] = {
        {"\xC3", 1, 0},          {"a\xC3", 2, 1},         {"\xC3\xA4", 2, 2},
        {"\xE6\x97", 2, 0},      {"\xE6\x97\xA5", 3, 3}, {"\xF0\x9F\x98", 3, 0},
        {"\x80\x80", 2, 2},      {"a\x80\x80\x80\x80", 5, 5}, {"\xE4", 1, 0},
        {"\xFC" "r", 2, 2},       {"", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Keep, WholeCharacters(c.Bytes, c.Length)) << c.Length << " " << c.Keep;
    // This test has no fixture to reset the switch. The checks above are EXPECT, which do not
    // leave the function, so this line is reached after a failed check too.
    SetTextsAreUtf8(false);
}

TEST(TextOps, Cp1252ToUtf8)
{
    const struct {
        const char* Cp1252;
        const char* Utf8;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"l\xE4ngster", "l\xC3\xA4ngster"},
        {"\xD6" "ffn&en...", "\xC3\x96" "ffn&en..."},
        {"720\xD7" "576", "720\xC3\x97" "576"},
        {"1\xA0-\xA0\xA0", "1\xC2\xA0-\xC2\xA0\xC2\xA0"},
        {"\x80\x81\x9F\xFF", "\xE2\x82\xAC\xC2\x81\xC5\xB8\xC3\xBF"},
    };
    for (const auto& c : cases) {
        char out[64];
        // The return value is the length in UTF-8 bytes without the NUL.
        EXPECT_EQ(strlen(c.Utf8), Cp1252ToUtf8(c.Cp1252, out, sizeof out));
        EXPECT_STREQ(c.Utf8, out);
    }
    // Cut between characters, never past the capacity.
    for (size_t cap = 0; cap <= 6; ++cap) {
        GuardedBuffer buffer(cap);
        // The result is 5 at each capacity, 2 + 2 + 1 bytes, so it tells the length the full text
        // needs and not what was stored. A caller can compare it with its capacity to notice a
        // cut.
        EXPECT_EQ(5u, Cp1252ToUtf8("\xE4\xD7" "a", buffer.Data(), cap));
        // Indexed by capacity. The first two-byte character needs 3 bytes with its NUL, so
        // capacities 1 and 2 give an empty text; the second character needs 5, and the whole text
        // 6.
        const char* expect[] = {"", "", "", "\xC3\xA4", "\xC3\xA4", "\xC3\xA4\xC3\x97",
                                "\xC3\xA4\xC3\x97" "a"};
        // With capacity 0 not even a NUL may be written, so there is no string to compare; the
        // guard check alone covers that case.
        if (cap > 0) {
            EXPECT_STREQ(expect[cap], buffer.Data()) << cap;
        }
        EXPECT_TRUE(buffer.GuardIntact());
    }
}

}  // namespace
