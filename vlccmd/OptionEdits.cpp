/*
 * Switches options in a finished VLC parameter text by swapping exact fragments, so the rest of
 * the text is kept. The edits find only the spelling that the chains in Compose.cpp or an earlier
 * edit wrote, so a fragment changed there must change here too. A text without the fragment passes
 * through unaltered.
 */
#include "vlccmd/OptionEdits.h"

#include "text/TextOps.h"

namespace {

// Needs "#transcode", so the VOB copy's "#standard" chain never matches.
const char kPlainChain[] = " :sout=\"#transcode";
const char kDeinterlacedChain[] = " --sout-transcode-deinterlace :sout=\"#transcode";
const char kAacAudio[] = "acodec=mp4a,ab=128,channels=2";
const char kAc3Audio[] = "acodec=a52,ab=128,channels=2";
const char k720pOff[] = "scale=1,";
const char k720pOn[] = "width=1280,height=720,vfilter=canvas{width=1280,height=720,aspect=16:9},";
const char k720pProbe[] = "width=1280,height=720,";
// Without a leading comma, so that they are found inside the canvas filter too.
const char kPalSize[] = "width=720,height=576";
const char kNtscSize[] = "width=720,height=480";

// Where the text carries no frame rate, one goes ahead of the video bit rate.
void InsertFrameRate(char* text, size_t cap, const char* withRate, bool every)
{
    // With the rate removed by mode 2, ",vb=8000" becomes ",fps=25,vb=8000"; the MP3 chain has no
    // ",vb=" and gets none.
    if (FindTextNoCase(text, ",fps=") == kTextNotFound)
        ReplaceOccurrences(text, cap, ",vb=", withRate, every);
}

}  // namespace

void EditDeinterlace(char* text, size_t cap, bool on, bool everyItem)
{
    if (on)
        ReplaceOccurrences(text, cap, kPlainChain, kDeinterlacedChain, everyItem);
    else
        ReplaceOccurrences(text, cap, kDeinterlacedChain, kPlainChain, everyItem);
}

void EditAc3(char* text, size_t cap, bool on, bool everyItem)
{
    if (on)
        ReplaceOccurrences(text, cap, kAacAudio, kAc3Audio, everyItem);
    else
        ReplaceOccurrences(text, cap, kAc3Audio, kAacAudio, everyItem);
}

// No cap is passed, so out must hold kWorkTextCap bytes. The DVD-size H.264 chain has neither
// fragment and is copied unchanged.
void Toggle720p(const char* text, char* out, bool everyItem)
{
    CopyText(out, kWorkTextCap, text);
    if (FindTextNoCase(out, k720pOff) != kTextNotFound)
        ReplaceOccurrences(out, kWorkTextCap, k720pOff, k720pOn, everyItem);
    else if (FindTextNoCase(out, k720pProbe) != kTextNotFound)
        ReplaceOccurrences(out, kWorkTextCap, k720pOn, k720pOff, everyItem);
}

void EditPalMode(char* text, size_t cap, int palMode, bool everyItem)
{
    if (palMode == 1) {
        InsertFrameRate(text, cap, ",fps=25,vb=", everyItem);
        ReplaceOccurrences(text, cap, ",fps=23.976", ",fps=25", everyItem);
        ReplaceOccurrences(text, cap, kNtscSize, kPalSize, everyItem);
    } else if (palMode == 0) {
        InsertFrameRate(text, cap, ",fps=23.976,vb=", everyItem);
        ReplaceOccurrences(text, cap, ",fps=25", ",fps=23.976", everyItem);
        ReplaceOccurrences(text, cap, kPalSize, kNtscSize, everyItem);
    } else if (palMode == 2) {
        // Only the rate goes; the canvas keeps its height.
        ReplaceOccurrences(text, cap, ",fps=25", "", everyItem);
        ReplaceOccurrences(text, cap, ",fps=23.976", "", everyItem);
    }
}

// Lacks "acodec=", which the composer writes first; joined, they must equal kAc3Audio or kAacAudio
// for EditAc3 to match.
const char* AudioCodecSpecFor(bool useAc3)
{
    return useAc3 ? "a52,ab=128,channels=2" : "mp4a,ab=128,channels=2";
}

bool IsAudioOnlyText(const char* text)
{
    // Only the MP3 chain opens its transcode block with "vn".
    return FindTextNoCase(text, "{vn,") != kTextNotFound;
}
