// The items of the number lists and their words, from a disc described by
// hand: known and damaged titles, streams with and without a language.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "dvdinfo/DiscLabels.h"

namespace {

// The chapter word brings its own leading blank, as it directly follows the number: "28" and "
// ch." give "28 ch.".
const DiscWords kEnglish = {" ch.", "longest", "Episodes", "(part)"};
// The umlaut is a single Windows-1252 byte here. Items carry the words' bytes through unchanged,
// so the capacity test can pass the two-byte UTF-8 form instead.
const DiscWords kGerman = {" Kap.", "l\xE4ngster", "Folgen", "(Teil)"};

// The language must fit its field with the NUL, as strcpy does not check. An empty one stands for
// a stream without a language, shown as "--".
DiscAudio Audio(const char* language, int coding, int channels)
{
    DiscAudio audio = {};
    strcpy(audio.Language, language);
    audio.Coding = coding;
    audio.Channels = channels;
    return audio;
}

// The title set counts from 1, so set 1 is TitleSets[0]. Partial stays false until a test sets it.
DiscTitle Titled(int titleSet, bool known, int chapters, int seconds)
{
    DiscTitle title = {};
    title.TitleSet = titleSet;
    title.Known = known;
    title.Chapters = chapters;
    title.Seconds = seconds;
    title.Milliseconds = seconds * 1000;
    return title;
}

// Titles 1 (1:52:13, 28 chapters, set 1), 2 (3:05, set 2), 3 damaged, 4 as
// long as 1, 5 in a set that was not read.
DiscInfo Film()
{
    // The one static record outlives the call, so it is cleared before it is filled again. Callers
    // get a copy and may change it without touching the next test's disc.
    static DiscInfo disc;
    memset(&disc, 0, sizeof disc);
    disc.Read = true;
    disc.TitleCount = 5;
    disc.Titles[0] = Titled(1, true, 28, 6733);
    disc.Titles[1] = Titled(2, true, 1, 185);
    // Damaged, yet it still names set 2, whose streams can therefore be offered.
    disc.Titles[2] = Titled(2, false, 0, 0);
    disc.Titles[3] = Titled(1, true, 3, 6733);
    // Set 3 is left as cleared, with Read false.
    disc.Titles[4] = Titled(3, true, 2, 10);
    DiscTitleSet& film = disc.TitleSets[0];
    film.Read = true;
    film.AudioCount = 3;
    // The MPEG stream stands between two others, so that its place on the disc (1) differs from
    // its track number (2).
    film.Audio[0] = Audio("de", kCodingAc3, 6);
    film.Audio[1] = Audio("", kCodingMpeg1, 2);
    film.Audio[2] = Audio("en", 5, 1);
    // The second subpicture keeps its cleared, empty language.
    film.SubpictureCount = 2;
    strcpy(film.Subpictures[0].Language, "de");
    DiscTitleSet& extra = disc.TitleSets[1];
    extra.Read = true;
    extra.AudioCount = 1;
    extra.Audio[0] = Audio("fr", kCodingLpcm, 2);
    return disc;
}

// Formats one title's item; disc may be NULL, which leaves the plain number.
std::string Title(const DiscInfo* disc, int number, const DiscWords& words = kEnglish)
{
    char item[kListItemCap];
    FormatTitleItem(disc, number, words, item, sizeof item);
    return item;
}

// The number is VLC's track number, which is not the stream's place in the set when MPEG streams
// come before others.
std::string AudioItem(const DiscTitleSet* streams, int number)
{
    char item[kListItemCap];
    FormatAudioItem(streams, number, item, sizeof item);
    return item;
}

std::string SubtitleItem(const DiscTitleSet* streams, int number)
{
    char item[kListItemCap];
    FormatSubtitleItem(streams, number, item, sizeof item);
    return item;
}

TEST(DiscLabels, TitleItems)
{
    DiscInfo disc = Film();
    // Numbers without a title stay plain: -1 and 0 below the first, 6 and 64 above the disc's
    // five. Titles 1 and 4 tie at 6733 seconds, and the word for the longest goes to the lower
    // number.
    const struct {
        int Number;
        const char* English;
        const char* German;
    } cases[] = {
        {-1, "-1", "-1"},
        {0, "0", "0"},
        {1, "1  1:52:13  28 ch.  longest", "1  1:52:13  28 Kap.  l\xE4ngster"},
        {2, "2  0:03:05  1 ch.", "2  0:03:05  1 Kap."},
        {3, "3", "3"},  // damaged: a plain number
        {4, "4  1:52:13  3 ch.", "4  1:52:13  3 Kap."},  // as long, but not the lowest
        {5, "5  0:00:10  2 ch.", "5  0:00:10  2 Kap."},
        {6, "6", "6"},
        {64, "64", "64"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.English, Title(&disc, c.Number)) << c.Number;
        EXPECT_EQ(c.German, Title(&disc, c.Number, kGerman)) << c.Number;
        EXPECT_EQ(std::to_string(c.Number), Title(NULL, c.Number)) << c.Number;
    }
    // Its chapters in several chains: its length is its first chain's.
    disc.Titles[4].Partial = true;
    EXPECT_EQ("5  0:00:10 (part)  2 ch.", Title(&disc, 5));
    EXPECT_EQ("5  0:00:10 (Teil)  2 Kap.", Title(&disc, 5, kGerman));
    // A disc not marked as read gives plain numbers, though its titles are still filled in.
    disc.Read = false;
    EXPECT_EQ("1", Title(&disc, 1));
}

TEST(DiscLabels, Lengths)
{
    // Hours are not padded, minutes and seconds have two digits. 6733 seconds are 1 hour, leaving
    // 3133, then 52 minutes, leaving 13: "1:52:13". A negative length counts as zero.
    const struct {
        int Seconds;
        const char* Text;
    } cases[] = {{0, "0:00:00"}, {59, "0:00:59"}, {60, "0:01:00"}, {3599, "0:59:59"},
                 {3600, "1:00:00"}, {6733, "1:52:13"}, {99 * 3600 + 59 * 60 + 59, "99:59:59"},
                 {-5, "0:00:00"}};
    for (const auto& c : cases) {
        char text[32];
        FormatLength(c.Seconds, text, sizeof text);
        EXPECT_STREQ(c.Text, text) << c.Seconds;
    }
}

TEST(DiscLabels, StreamsOfTheChosenTitlesSet)
{
    // The result points into the disc passed in, so the tests compare addresses; it is of use no
    // longer than that disc.
    DiscInfo disc = Film();
    EXPECT_EQ(&disc.TitleSets[0], StreamsOfTitle(&disc, 1));
    EXPECT_EQ(&disc.TitleSets[0], StreamsOfTitle(&disc, 0));   // none chosen: title 1's
    EXPECT_EQ(&disc.TitleSets[0], StreamsOfTitle(&disc, -2));
    EXPECT_EQ(&disc.TitleSets[1], StreamsOfTitle(&disc, 2));
    EXPECT_EQ(&disc.TitleSets[1], StreamsOfTitle(&disc, 3));   // damaged title, sound set
    EXPECT_EQ(nullptr, StreamsOfTitle(&disc, 5));              // its set was not read
    EXPECT_EQ(nullptr, StreamsOfTitle(&disc, 6));              // not on the disc
    EXPECT_EQ(nullptr, StreamsOfTitle(&disc, 99));
    EXPECT_EQ(nullptr, StreamsOfTitle(NULL, 1));
    // Set numbers run from 1 to kMaxTitleSets. The values just outside, 0 here and the one past
    // the end below, must give no streams instead of an index outside the array.
    disc.Titles[0].TitleSet = 0;
    EXPECT_EQ(nullptr, StreamsOfTitle(&disc, 1));
    disc.Titles[0].TitleSet = kMaxTitleSets + 1;
    EXPECT_EQ(nullptr, StreamsOfTitle(&disc, 1));
}

TEST(DiscLabels, AudioAndSubtitleItems)
{
    DiscInfo disc = Film();
    const DiscTitleSet* film = &disc.TitleSets[0];
    EXPECT_EQ("-1", AudioItem(film, -1));
    EXPECT_EQ("0  de  AC-3  6ch", AudioItem(film, 0));
    EXPECT_EQ("1  en  ?  1ch", AudioItem(film, 1));  // VLC takes the MPEG stream last
    EXPECT_EQ("2  --  MPEG-1  2ch", AudioItem(film, 2));
    // The set has three streams, tracks 0 to 2; a number past them stands alone.
    EXPECT_EQ("3", AudioItem(film, 3));
    EXPECT_EQ("0  fr  LPCM  2ch", AudioItem(&disc.TitleSets[1], 0));
    EXPECT_EQ("0", AudioItem(NULL, 0));
    EXPECT_EQ("-1", SubtitleItem(film, -1));
    EXPECT_EQ("0  de", SubtitleItem(film, 0));
    EXPECT_EQ("1  --", SubtitleItem(film, 1));
    EXPECT_EQ("2", SubtitleItem(film, 2));
    EXPECT_EQ("0", SubtitleItem(&disc.TitleSets[1], 0));
    EXPECT_EQ("64", SubtitleItem(NULL, 64));

    // Codes without a name, among them a negative one, show as "?" and the rest of the item stays.
    const struct {
        int Coding;
        const char* Name;
    } codings[] = {{kCodingAc3, "AC-3"}, {1, "?"},          {kCodingMpeg1, "MPEG-1"},
                   {kCodingMpeg2, "MPEG-2"}, {kCodingLpcm, "LPCM"}, {5, "?"},
                   {kCodingDts, "DTS"},  {kCodingSdds, "SDDS"}, {8, "?"}, {-1, "?"}};
    for (const auto& c : codings) {
        // With a single stream, track 0 is that stream whatever its coding, MPEG included.
        DiscTitleSet set = {};
        set.Read = true;
        set.AudioCount = 1;
        set.Audio[0] = Audio("it", c.Coding, 8);
        EXPECT_EQ(std::string("0  it  ") + c.Name + "  8ch", AudioItem(&set, 0));
    }
    // Read stays false here and stream 31 still gets its "--": the subtitle item goes by the count
    // alone, and leaving out unread sets is up to StreamsOfTitle.
    DiscTitleSet full = {};
    full.AudioCount = kMaxAudioStreams + 5;  // more than a set can hold: only what it holds
    full.SubpictureCount = kMaxSubpictureStreams + 5;
    // The literals are the limits themselves, 8 audio and 32 subpicture streams, so they change
    // along with the constants.
    EXPECT_EQ("8", AudioItem(&full, kMaxAudioStreams));
    EXPECT_EQ("32", SubtitleItem(&full, kMaxSubpictureStreams));
    EXPECT_EQ("31  --", SubtitleItem(&full, kMaxSubpictureStreams - 1));
}

// The streams in the order VLC 3 counts them for :audio-track (measured with
// the real VLC: the MPEG streams after all others, each kind in the set's order).
TEST(DiscLabels, TracksCountTheMpegStreamsLast)
{
    // Two passes over the set explain the order. For MPEG-1, DTS, LPCM, AC-3, MPEG-1, AC-3 the
    // others come first, streams 1, 2, 3 and 5, then the MPEG ones, 0 and 4. MPEG-2 counts as MPEG
    // too.
    const struct {
        std::vector<int> Codings;
        std::vector<int> Streams;  // of tracks 0, 1, ...
    } cases[] = {
        {{kCodingAc3, kCodingMpeg1}, {0, 1}},
        {{kCodingMpeg1, kCodingAc3}, {1, 0}},
        {{kCodingMpeg1, kCodingMpeg1, kCodingAc3}, {2, 0, 1}},
        {{kCodingMpeg1, kCodingAc3, kCodingLpcm, kCodingDts, kCodingMpeg1}, {1, 2, 3, 0, 4}},
        {{kCodingMpeg1, kCodingDts, kCodingLpcm, kCodingAc3, kCodingMpeg1, kCodingAc3},
         {1, 2, 3, 5, 0, 4}},
        {{kCodingMpeg2, kCodingLpcm}, {1, 0}},
        {{kCodingLpcm, kCodingLpcm, kCodingLpcm}, {0, 1, 2}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        DiscTitleSet set = {};
        set.Read = true;
        set.AudioCount = static_cast<int>(c.Codings.size());
        for (size_t i = 0; i < c.Codings.size(); ++i)
            set.Audio[i] = Audio("xx", c.Codings[i], 2);
        for (size_t track = 0; track < c.Streams.size(); ++track)
            EXPECT_EQ(c.Streams[track], AudioStreamOfTrack(&set, static_cast<int>(track))) << track;
        // The first track past the last has no stream; for the empty set that is track 0.
        EXPECT_EQ(-1, AudioStreamOfTrack(&set, static_cast<int>(c.Streams.size())));
        EXPECT_EQ(-1, AudioStreamOfTrack(&set, -1));
    }
    EXPECT_EQ(-1, AudioStreamOfTrack(NULL, 0));
}

// The longest item there is fits, and every item is cut, never overrun.
TEST(DiscLabels, ItemsFitAndAreCutAtTheirCapacity)
{
    DiscInfo disc = Film();
    disc.TitleCount = 64;
    // The highest title number with the greatest length and chapter count used here. At 359999
    // seconds it is now the longest, so title 1 loses that word.
    disc.Titles[63] = Titled(1, true, 99, 99 * 3600 + 59 * 60 + 59);
    const DiscWords utf8 = {" Kap.", "l\xC3\xA4ngster", "Folgen", "(Teil)"};
    EXPECT_EQ("64  99:59:59  99 Kap.  l\xC3\xA4ngster", Title(&disc, 64, utf8));
    // Now "1  1:52:13  28 ch.", 18 characters.
    std::string whole = Title(&disc, 1);
    // From a capacity of 1, which has room for the NUL alone, to 19, where the whole item fits. At
    // 4 the text is "1" and two blanks. The eight marks behind the capacity must stay as they
    // were.
    for (size_t cap = 1; cap <= whole.size() + 1; ++cap) {
        std::string buffer(cap + 8, '#');
        FormatTitleItem(&disc, 1, kEnglish, &buffer[0], cap);
        EXPECT_EQ(whole.substr(0, cap - 1), buffer.c_str()) << cap;
        EXPECT_EQ(std::string(8, '#'), buffer.substr(cap)) << cap;
    }
}

}  // namespace
