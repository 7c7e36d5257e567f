/*
 * The option edits look for fixed pieces of VLC option text and swap them for their counterparts,
 * so the text itself holds the state of each option. A piece that was altered by hand no longer
 * matches and stays as it is. Composed texts must therefore spell these pieces exactly as the
 * constants here do.
 */
#include "vlccmd/OptionEdits.h"

#include <string.h>

#include "text/TextOps.h"

// VLC's default mode, blend, measured no better than no deinterlacer at all.
const char kDeinterlacer[] = " --sout-transcode-deinterlace";
const char kDeinterlaceMode[] = " --sout-deinterlace-mode=";
const char kKeptFields[] = " --sout-avcodec-interlace";

namespace {

const char kPlainChain[] = " :sout=\"#transcode";
const char kAacAudio[] = "acodec=mp4a,ab=128,channels=2";
const char kAc3Audio[] = "acodec=a52,ab=128,channels=2";
const char k720pOff[] = "scale=1,";
const char k720pOn[] = "width=1280,height=720,vfilter=canvas{width=1280,height=720,aspect=16:9},";
// Only the start of the 720p piece: it selects the way back, but the exchange itself needs the
// whole piece, canvas included.
const char k720pProbe[] = "width=1280,height=720,";
// Without a leading comma, so that they are found inside the canvas filter too.
const char kPalSize[] = "width=720,height=576";
const char kNtscSize[] = "width=720,height=480";

// Where the text carries no frame rate, one goes ahead of the video bit rate.
void InsertFrameRate(char* text, size_t cap, const char* withRate, bool every)
{
    // One rate anywhere in the text, even an unknown one or another item's, prevents the
    // insertion.
    if (FindTextNoCase(text, ",fps=") == kTextNotFound)
        ReplaceOccurrences(text, cap, ",vb=", withRate, every);
}

}  // namespace

// Switching on leaves the plain chain's text behind the new options, so a second call with on
// would match again and insert them twice. Switching off must be given the same mode and
// keepsFields as switching on.
void EditDeinterlace(char* text, size_t cap, bool on, bool everyItem, const char* mode,
                     bool keepsFields)
{
    char plain[64] = "";
    if (keepsFields)
        AppendText(plain, sizeof plain, kKeptFields);
    AppendText(plain, sizeof plain, kPlainChain);
    // The fixed pieces take 72 characters, which leaves 23 for mode before the chain's end would
    // be cut.
    char deinterlaced[96];
    CopyText(deinterlaced, sizeof deinterlaced, kDeinterlacer);
    AppendText(deinterlaced, sizeof deinterlaced, kDeinterlaceMode);
    AppendText(deinterlaced, sizeof deinterlaced, mode);
    AppendText(deinterlaced, sizeof deinterlaced, kPlainChain);
    if (on) {
        const bool kept = FindTextNoCase(text, plain) != kTextNotFound;
        ReplaceOccurrences(text, cap, kept ? plain : kPlainChain, deinterlaced, everyItem);
        return;
    }
    // Also the option alone, as the box wrote it before it named a mode.
    char bare[64];
    CopyText(bare, sizeof bare, kDeinterlacer);
    AppendText(bare, sizeof bare, kPlainChain);
    ReplaceOccurrences(text, cap, deinterlaced, plain, everyItem);
    ReplaceOccurrences(text, cap, bare, plain, everyItem);
}

void EditAc3(char* text, size_t cap, bool on, bool everyItem)
{
    if (on)
        ReplaceOccurrences(text, cap, kAacAudio, kAc3Audio, everyItem);
    else
        ReplaceOccurrences(text, cap, kAc3Audio, kAacAudio, everyItem);
}

void Toggle720p(const char* text, char* out, bool everyItem)
{
    CopyText(out, kWorkTextCap, text);
    if (FindTextNoCase(out, k720pOff) != kTextNotFound)
        ReplaceOccurrences(out, kWorkTextCap, k720pOff, k720pOn, everyItem);
    else if (FindTextNoCase(out, k720pProbe) != kTextNotFound)
        ReplaceOccurrences(out, kWorkTextCap, k720pOn, k720pOff, everyItem);
}

void EditPalMode(char* text, size_t cap, int palMode, bool everyItem, int ntscRate)
{
    // The rates the box writes, each exchanged for the one it now wants.
    static const char* const kRates[] = {",fps=25", ",fps=23.976", ",fps=24000/1001"};
    // Stays empty for palMode 2 and for the source's own rate, so the loop below deletes known
    // rates: ",fps=25,vb=" becomes ",vb=".
    const char* wanted = "";
    if (palMode == 1)
        wanted = kRates[0];
    else if (palMode == 0 && ntscRate != kNtscRateSource)
        wanted = kRates[ntscRate == kNtscRateFilm ? 2 : 1];
    else if (palMode != 0 && palMode != 2)
        return;
    if (wanted[0] != '\0') {
        char withRate[32];
        CopyText(withRate, sizeof withRate, wanted);
        AppendText(withRate, sizeof withRate, ",vb=");
        InsertFrameRate(text, cap, withRate, everyItem);
    }
    for (const char* rate : kRates) {
        // With the film rate wanted, ",fps=25,vb=" becomes ",fps=24000/1001,vb=".
        if (strcmp(rate, wanted) != 0)
            ReplaceOccurrences(text, cap, rate, wanted, everyItem);
    }
    if (palMode == 1)
        ReplaceOccurrences(text, cap, kNtscSize, kPalSize, everyItem);
    else if (palMode == 0)
        ReplaceOccurrences(text, cap, kPalSize, kNtscSize, everyItem);
}

const char* AudioCodecSpecFor(bool useAc3)
{
    // Behind "acodec=" these must equal kAc3Audio and kAacAudio, or EditAc3 no longer finds them.
    return useAc3 ? "a52,ab=128,channels=2" : "mp4a,ab=128,channels=2";
}

bool IsAudioOnlyText(const char* text)
{
    // The brace limits the match to vn as the first option in the braces.
    return FindTextNoCase(text, "{vn,") != kTextNotFound;
}
