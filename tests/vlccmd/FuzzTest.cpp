// A seeded random driver over the text primitives and the option edits:
// long and odd texts, every capacity, exact-size heap buffers so that the
// sanitizers see any write past the end, and a plain model to compare with.
#include <gtest/gtest.h>

#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "text/TextOps.h"
#include "vlccmd/Compose.h"
#include "vlccmd/OptionEdits.h"

namespace {

// Fragments the edits look for, in both letter cases, beside some that are only part of a match,
// such as ",vb=". Random bytes alone would hardly ever form them, and the edits would find nothing
// to change. AsciiPiece tests only a piece's first byte, so a new piece with bytes from 0x80 up
// must begin with one.
const char* const kPieces[] = {
    "scale=1,", "SCALE=1,", "width=1280,height=720,",
    "width=1280,height=720,vfilter=canvas{width=1280,height=720,aspect=16:9},",
    ",fps=", ",fps=25", ",fps=23.976", ",vb=", "width=720,height=480", "width=720,height=576",
    "vfilter=canvas{width=720,height=576,aspect=4:3},", "acodec=mp4a,ab=128,channels=2",
    "ACODEC=A52,AB=128,CHANNELS=2", "{vn,", " :sout=\"#transcode",
    " --sout-transcode-deinterlace :sout=\"#transcode", "--sout-all ", "\xC4\xE4\xFF\x80", "\"",
    "\\", "%",
};

class Fuzzer {
public:
    explicit Fuzzer(unsigned seed) : Random(seed) {}

    // Gives 0 to n - 1; n must not be 0, as the remainder would then be undefined.
    size_t Below(size_t n) { return static_cast<size_t>(Random() % n); }

    int AnyInt()
    {
        // All 32 bits go into the int, so negative numbers and both extremes can occur; memcpy
        // avoids converting an unsigned value that int cannot hold.
        unsigned bits = static_cast<unsigned>(Random());
        int value;
        memcpy(&value, &bits, sizeof value);
        return value;
    }

    // Adds to the text until it reaches a drawn length of 0 to maxLength. The last piece goes in
    // whole, so the result can be longer than maxLength.
    std::string Text(size_t maxLength)
    {
        std::string text;
        size_t length = Below(maxLength + 1);
        while (text.size() < length) {
            // The random bytes run from 1 to 255; a 0 would end the text early once it is passed
            // on as a C string.
            if (Below(3) == 0)
                text += kPieces[Below(sizeof kPieces / sizeof kPieces[0])];
            else
                text += static_cast<char>(1 + Below(255));
        }
        return text;
    }

    // A quarter of the draws are short random texts, which can be empty. An empty one matters as a
    // search text, for which both models have a rule.
    std::string Piece()
    {
        return Below(4) == 0 ? Text(12) : kPieces[Below(sizeof kPieces / sizeof kPieces[0])];
    }

    size_t Capacity()
    {
        // Never 0, since the models compute cap - 1 and even an empty text needs its NUL.
        // Capacities of 1 to 16 cut most texts, often in the middle of a match or a replacement.
        switch (Below(4)) {
        case 0: return 1 + Below(16);
        case 1: return 4097;
        case 2: return kWorkTextCap;
        default: return 1 + Below(9000);
        }
    }

private:
    // Every draw advances this one state, so a fixed seed repeats the whole run and a reported
    // round can be found again. One draw more or less changes all the rounds after it.
    std::mt19937 Random;
};

// Folds ASCII letters only: 'a' (97) becomes 'A' (65), while 0xE4 and 0xC4 stay different bytes.
char Fold(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

size_t ModelFind(const std::string& text, const std::string& sub)
{
    // Folding keeps one byte for one byte, so an offset found in the folded copy also holds in the
    // original text.
    std::string t, s;
    for (char c : text)
        t += Fold(c);
    for (char c : sub)
        s += Fold(c);
    return s.empty() ? t.size() : t.find(s);  // an empty sub stands at the NUL
}

// Replaces the first match only. With cap 5, "abcdef" is first cut to "abcd"; "B" found at 1 and
// replaced by "xyz" composes "axyzcd", which is cut to "axyz". An empty find is found at the end,
// so repl is appended.
std::string ModelReplace(std::string text, size_t cap, const std::string& find,
                         const std::string& repl)
{
    text = text.substr(0, cap - 1);
    size_t at = ModelFind(text, find);
    if (at == std::string::npos)
        return text;
    std::string composed = text.substr(0, at) + repl + text.substr(at + find.size());
    // Two limits apply, the caller's buffer and the working buffer of kWorkTextCap bytes; each
    // keeps one byte for the NUL.
    return composed.substr(0, std::min<size_t>(cap - 1, kWorkTextCap - 1));
}

// Goes on searching behind each match in the source text, never in what was inserted: "aa" with
// "a" replaced by "aa" gives "aaaa" and ends.
std::string ModelReplaceAll(std::string text, size_t cap, const std::string& find,
                            const std::string& repl)
{
    text = text.substr(0, cap - 1);
    // Without a match the text is cut only to cap; the limit of kWorkTextCap applies just to a
    // composed result.
    if (ModelFind(text, find) == std::string::npos)
        return text;
    std::string composed;
    size_t from = 0;
    for (size_t at; (at = ModelFind(text.substr(from), find)) != std::string::npos;) {
        composed += text.substr(from, at) + repl;
        from += at + find.size();
        // An empty find matches at the end again and again without moving from, so the loop would
        // not end; repl is appended once.
        if (find.empty())
            break;
    }
    composed += text.substr(from);
    return composed.substr(0, std::min<size_t>(cap - 1, kWorkTextCap - 1));
}

// Exactly cap bytes on the heap, holding text cut to fit.
std::vector<char> Buffer(const std::string& text, size_t cap)
{
    std::vector<char> buffer(cap);
    CopyText(buffer.data(), cap, text.c_str());
    return buffer;
}

TEST(Fuzz, PrimitivesMatchTheModelWithinCapacity)
{
    Fuzzer fuzz(20261222);
    for (int round = 0; round < 6000; ++round) {
        // Every tenth text may run to 10000 bytes, more than the largest drawn range of
        // capacities, so long texts get cut too.
        std::string text = fuzz.Text(round % 10 == 0 ? 10000 : 300);
        std::string find = fuzz.Piece();
        std::string repl = round % 7 == 0 ? fuzz.Text(200) : fuzz.Piece();
        size_t cap = fuzz.Capacity();

        std::vector<char> buffer = Buffer(text, cap);
        // Read back from the buffer, so that the expected results start from what CopyText really
        // kept and not from the uncut text.
        std::string stored = buffer.data();
        size_t expect = ModelFind(stored, find);
        int at = FindTextNoCase(buffer.data(), find.c_str());
        ASSERT_EQ(expect == std::string::npos ? kTextNotFound : static_cast<int>(expect), at);
        size_t exact = find.empty() ? stored.size() : stored.find(find);
        ASSERT_EQ(exact == std::string::npos ? kTextNotFound : static_cast<int>(exact),
                  FindText(buffer.data(), find.c_str()));

        // Copied before ReplaceText changes the buffer, so that both replacements start from the
        // same contents.
        std::vector<char> every = buffer;
        ReplaceText(buffer.data(), cap, find.c_str(), repl.c_str());
        ASSERT_EQ(ModelReplace(stored, cap, find, repl), buffer.data()) << "round " << round;
        ReplaceAllText(every.data(), cap, find.c_str(), repl.c_str());
        ASSERT_EQ(ModelReplaceAll(stored, cap, find, repl), every.data()) << "round " << round;

        // Toggle720p is told no output size, so its output buffer has to hold kWorkTextCap bytes.
        std::vector<char> out(kWorkTextCap);
        Toggle720p(text.c_str(), out.data());
        ASSERT_LT(strlen(out.data()), static_cast<size_t>(kWorkTextCap));
    }
}

// No model here: the checks are that the texts end within their buffers and that the episode count
// keeps its promise. Eight edits run on the same buffer, so their growth adds up and later edits
// meet texts already cut by earlier ones.
TEST(Fuzz, OptionEditsAndCompositionStayWithinCapacity)
{
    Fuzzer fuzz(4096);
    for (int round = 0; round < 6000; ++round) {
        size_t cap = fuzz.Capacity();
        std::vector<char> buffer = Buffer(fuzz.Text(round % 10 == 0 ? 9000 : 400), cap);
        for (int edit = 0; edit < 8; ++edit) {
            switch (fuzz.Below(4)) {
            case 0: EditDeinterlace(buffer.data(), cap, fuzz.Below(2) == 0); break;
            case 1: EditAc3(buffer.data(), cap, fuzz.Below(2) == 0); break;
            // Draws modes -1 to 3, one beyond each side of the 0 to 2 that Apply in the option
            // edit tests uses.
            case 2: EditPalMode(buffer.data(), cap, static_cast<int>(fuzz.Below(5)) - 1); break;
            default: {
                std::vector<char> out(kWorkTextCap);
                Toggle720p(buffer.data(), out.data());
                CopyText(buffer.data(), cap, out.data());
            }
            }
            ASSERT_LT(strlen(buffer.data()), cap);
        }

        std::string video = fuzz.Below(2) ? fuzz.Text(300) : "";
        std::string drive = fuzz.Text(5);
        std::string codec = fuzz.Text(255);
        std::string output = fuzz.Text(600);
        char driveText[kDriveTextCap];
        CutDriveText(drive.c_str(), driveText, sizeof driveText);
        int numbers[4];
        // Half the numbers are any int, for the widest digits and the sign; the other half are -2
        // to 67, around the small values a user would choose.
        for (int& n : numbers)
            n = fuzz.Below(2) ? fuzz.AnyInt() : static_cast<int>(fuzz.Below(70)) - 2;
        // The remainder keeps its sign, so the mode runs from -3 to 3; -7 % 4, for example, is -3.
        MethodInputs in = {video.c_str(), driveText, numbers[0], numbers[1], numbers[2],
                           numbers[3] % 4, codec.c_str(), output.c_str(),
                           fuzz.Below(2) ? "4:3" : "16:9"};
        size_t textCap = 1 + fuzz.Below(1200);
        std::vector<char> text(textCap);
        // Methods -1 to 5 are drawn: the five real ones, 0 to 4, and one outside at each end.
        ComposeMethodText(static_cast<int>(fuzz.Below(7)) - 1, in, text.data(), textCap);
        ASSERT_LT(strlen(text.data()), textCap);
        std::vector<char> path(1 + fuzz.Below(600));
        ComposeOutputTemplate(static_cast<int>(fuzz.Below(7)) - 1, numbers[1], path.data(),
                              path.size());
        ComposePlaySource(video.c_str(), driveText, numbers[0], text.data(), textCap);
        ASSERT_LT(strlen(text.data()), textCap);

        in.StopMilliseconds = fuzz.Below(2) ? fuzz.AnyInt() : 0;
        EpisodeItem items[4];
        for (int i = 0; i < 4; ++i) {
            items[i] = {fuzz.Below(2) ? fuzz.AnyInt() : static_cast<int>(fuzz.Below(100)),
                        fuzz.Below(2) ? fuzz.AnyInt() : 0};
        }
        // Zero items are drawn as well, so that an empty list is composed too.
        const int count = static_cast<int>(fuzz.Below(5));
        const std::string label = fuzz.Text(140);
        const int fitting = ComposeEpisodesText(static_cast<int>(fuzz.Below(7)) - 1, in, output.c_str(),
                                                label.c_str(), items, count, text.data(), textCap);
        ASSERT_LT(strlen(text.data()), textCap);
        ASSERT_TRUE(fitting >= 0 && fitting <= count);
        // Each item counted as fitting must leave kItemEditRoom bytes free for later edits. With 3
        // fitting items the text may take at most textCap - 3 * kItemEditRoom bytes; with none,
        // only the plain limit remains.
        ASSERT_LE(strlen(text.data()) + kItemEditRoom * static_cast<size_t>(fitting), textCap);
        ComposeEpisodeName(static_cast<int>(fuzz.Below(7)) - 1, label.c_str(), numbers[0], path.data(),
                           path.size());
        ASSERT_LT(strlen(path.data()), path.size());
        EpisodeOutputPath(static_cast<int>(fuzz.Below(7)) - 1, output.c_str(), label.c_str(), numbers[0],
                          path.data(), path.size());
        ASSERT_LT(strlen(path.data()), path.size());
    }
}

// Whether text is whole UTF-8: no character cut off or begun without its lead.
bool IsWholeUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        // A continuation byte, 0x80 to 0xBF, gives 0 here and is refused as a lead; otherwise i
        // would not advance. For "\xC3\xA4" n is 2 and 0xA4 & 0xC0 is 0x80, so it passes; cut to
        // "\xC3", i + n is 2 with a size of 1, and it fails.
        size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (n == 0 || i + n > text.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

// One of the pieces the edits look for; all but the one of Windows-1252 bytes.
std::string AsciiPiece(Fuzzer& fuzz)
{
    std::string piece;
    // Draws again until the first byte is ASCII; the refused piece is not valid UTF-8 and would
    // spoil the text before any cut.
    do
        piece = kPieces[fuzz.Below(sizeof kPieces / sizeof kPieces[0])];
    while (static_cast<unsigned char>(piece[0]) >= 0x80);
    return piece;
}

// Valid UTF-8 with characters of every length among the pieces the edits look for.
std::string Utf8Text(Fuzzer& fuzz, size_t maxLength)
{
    // Characters of one to four bytes, among them the backslash, apostrophe and comma, which mean
    // something in the option texts.
    static const char* const kCharacters[] = {
        "a", "\\", "'", ",", "\xC3\xA4", "\xC5\x81", "\xCE\xA9", "\xD0\x96",
        "\xE6\x97\xA5", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xF0\x90\x8D\x88"};
    std::string text;
    size_t length = fuzz.Below(maxLength + 1);
    // Only whole characters are added, so the length may be passed by a few bytes or a piece but
    // the text stays valid.
    while (text.size() < length) {
        if (fuzz.Below(4) == 0)
            text += AsciiPiece(fuzz);
        else
            text += kCharacters[fuzz.Below(sizeof kCharacters / sizeof kCharacters[0])];
    }
    return text;
}

// While texts are UTF-8, whatever is cut at a capacity ends between characters.
TEST(Fuzz, Utf8TextsAreCutBetweenCharacters)
{
    // The setting belongs to no buffer or object, so it also governs later calls elsewhere. The
    // models above cut at any byte and therefore need it off.
    SetTextsAreUtf8(true);
    Fuzzer fuzz(65001);
    for (int round = 0; round < 6000; ++round) {
        std::string text = Utf8Text(fuzz, round % 10 == 0 ? 9000 : 300);
        std::string other = Utf8Text(fuzz, 40);
        size_t cap = fuzz.Capacity();
        std::vector<char> buffer(cap);
        CopyText(buffer.data(), cap, text.c_str());
        ASSERT_TRUE(IsWholeUtf8(buffer.data())) << "copy, round " << round;
        AppendText(buffer.data(), cap, other.c_str());
        ASSERT_TRUE(IsWholeUtf8(buffer.data())) << "append, round " << round;
        // Text on both sides of the number lets the cut fall before, within or behind it. The
        // buffer is not cleared between these steps, so each starts from what the one before left.
        AppendFormattedInt(buffer.data(), cap, (other + "%i" + other).c_str(), fuzz.AnyInt());
        ASSERT_TRUE(IsWholeUtf8(buffer.data())) << "format, round " << round;
        ReplaceText(buffer.data(), cap, AsciiPiece(fuzz).c_str(), other.c_str());
        ASSERT_TRUE(IsWholeUtf8(buffer.data())) << "replace, round " << round;
        for (int edit = 0; edit < 4; ++edit) {
            switch (fuzz.Below(3)) {
            case 0: EditDeinterlace(buffer.data(), cap, fuzz.Below(2) == 0); break;
            case 1: EditAc3(buffer.data(), cap, fuzz.Below(2) == 0); break;
            default: EditPalMode(buffer.data(), cap, static_cast<int>(fuzz.Below(3))); break;
            }
            ASSERT_TRUE(IsWholeUtf8(buffer.data())) << "edit, round " << round;
        }
        ASSERT_LT(strlen(buffer.data()), cap);

        // At most 700 bytes for a text that is often longer, and that grows when escaped, so the
        // cut often falls inside it.
        std::vector<char> escaped(1 + fuzz.Below(700));
        EscapeForVlc(text.c_str(), escaped.data(), escaped.size());
        ASSERT_TRUE(IsWholeUtf8(escaped.data())) << "escape, round " << round;

        std::string video = Utf8Text(fuzz, 800);
        std::string output = Utf8Text(fuzz, 800);
        MethodInputs in = {video.c_str(), "D:", fuzz.AnyInt(), fuzz.AnyInt(), fuzz.AnyInt(),
                           static_cast<int>(fuzz.Below(3)), "mp4a,ab=128,channels=2",
                           output.c_str(), "16:9"};
        // Small capacities cut the composed text within its fixed parts or its file names, large
        // ones leave it whole.
        size_t textCap = 1 + fuzz.Below(6000);
        std::vector<char> composed(textCap);
        ComposeMethodText(static_cast<int>(fuzz.Below(kMethodCount)), in, composed.data(), textCap);
        ASSERT_TRUE(IsWholeUtf8(composed.data())) << "compose, round " << round;
        ASSERT_LT(strlen(composed.data()), textCap);
    }
    SetTextsAreUtf8(false);
}

}  // namespace
