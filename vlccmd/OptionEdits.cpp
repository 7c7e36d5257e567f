#include "vlccmd/OptionEdits.h"

#include "text/TextOps.h"

namespace {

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
void InsertFrameRate(char* text, size_t cap, const char* withRate)
{
    if (FindTextNoCase(text, ",fps=") == kTextNotFound)
        ReplaceText(text, cap, ",vb=", withRate);
}

}  // namespace

void EditDeinterlace(char* text, size_t cap, bool on)
{
    if (on)
        ReplaceText(text, cap, kPlainChain, kDeinterlacedChain);
    else
        ReplaceText(text, cap, kDeinterlacedChain, kPlainChain);
}

void EditAc3(char* text, size_t cap, bool on)
{
    if (on)
        ReplaceText(text, cap, kAacAudio, kAc3Audio);
    else
        ReplaceText(text, cap, kAc3Audio, kAacAudio);
}

void Toggle720p(const char* text, char* out)
{
    CopyText(out, kWorkTextCap, text);
    if (FindTextNoCase(out, k720pOff) != kTextNotFound)
        ReplaceText(out, kWorkTextCap, k720pOff, k720pOn);
    else if (FindTextNoCase(out, k720pProbe) != kTextNotFound)
        ReplaceText(out, kWorkTextCap, k720pOn, k720pOff);
}

void EditPalMode(char* text, size_t cap, int palMode)
{
    if (palMode == 1) {
        InsertFrameRate(text, cap, ",fps=25,vb=");
        ReplaceText(text, cap, ",fps=23.976", ",fps=25");
        ReplaceText(text, cap, kNtscSize, kPalSize);
    } else if (palMode == 0) {
        InsertFrameRate(text, cap, ",fps=23.976,vb=");
        ReplaceText(text, cap, ",fps=25", ",fps=23.976");
        ReplaceText(text, cap, kPalSize, kNtscSize);
    } else if (palMode == 2) {
        ReplaceText(text, cap, ",fps=25", "");
        ReplaceText(text, cap, ",fps=23.976", "");
    }
}

const char* AudioCodecSpecFor(bool useAc3)
{
    return useAc3 ? "a52,ab=128,channels=2" : "mp4a,ab=128,channels=2";
}

bool IsAudioOnlyText(const char* text)
{
    return FindTextNoCase(text, "{vn,") != kTextNotFound;
}
