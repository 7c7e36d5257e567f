#include "vlccmd/Compose.h"

#include <string.h>

#include "text/TextOps.h"

// Each caption: number, NO-BREAK SPACE, "-", two NO-BREAK SPACEs, the caption.
const char MethodNames[2][kMethodCount][kMethodNameCap] = {
    {
        "1\xA0-\xA0\xA0" "DVD 1:1 VOB-Copy (including all streams)",
        "2\xA0-\xA0\xA0" "MP2  MPEG-2 - 720\xD7" "576/480 - Fast HQ, for further editing",
        "3\xA0-\xA0\xA0" "MP4  h264 / aac (or ac3)  - 720\xD7" "576/480",
        "4\xA0-\xA0\xA0" "MP4  h264 / aac (or ac3)  - adapt vb=nnn, fps=nn, scale=1.0",
        "5\xA0-\xA0\xA0" "mp3 (audio only)",
    },
    {
        "1\xA0-\xA0\xA0" "DVD 1:1 VOB-Kopie (mit allen Streams)",
        "2\xA0-\xA0\xA0" "MP2  MPEG-2 - 720\xD7" "576/480 - HQ, schnell, f\xFCr Nachbearbeitung",
        "3\xA0-\xA0\xA0" "MP4  h264 / aac | ac3 - 720\xD7" "576/480",
        "4\xA0-\xA0\xA0" "MP4  h264 / aac | ac3 - Anpassen: vb=nnn, fps=nn, scale=1.0",
        "5\xA0-\xA0\xA0" "mp3 (nur Audio)",
    },
};

namespace {

const char kSoutAll[] = "--sout-all ";
// VLC unescapes a chain's values as it parses them, and parses the chain
// inside duplicate{dst=std{...}} once more.
const int kChainNesting = 1;
const int kDuplicateNesting = 2;
// VLC 3 streams every track unless told otherwise, whatever :audio-track says.
const char kNoSoutAll[] = "--no-sout-all ";
// As a DVD title ends and another follows, VLC closes an MPEG audio stream
// before the video and drops the sound the MP4 mux still holds, as much as
// x264 holds back of the picture; without its lookahead that is under half.
const char kNoX264Lookahead[] = "--sout-x264-lookahead=0 ";

// Letters that end or split the destination when it stands unquoted in the
// chain; such a path needs quotes that survive the command-line split.
bool NeedsEscapedQuotes(const char* path)
{
    return strpbrk(path, " \t,'{}") != NULL;
}

}  // namespace

void ComposeDvdLocation(const char* driveText, int titleInt, bool titleAlone, char* out, size_t cap)
{
    CopyText(out, cap, "\"dvdsimple:///");
    AppendText(out, cap, driveText);
    if (titleInt > 1) {
        AppendFormattedInt(out, cap, "#%i:0", titleInt - 1);
        // VLC reads on into the titles after a bare "#n:0"; a range ends with n.
        if (titleAlone)
            AppendFormattedInt(out, cap, "-%i:0", titleInt - 1);
    }
    AppendText(out, cap, "\"");
}

void ComposeChapterLocation(const char* driveText, int title, int chapter, bool titleAlone,
                            char* out, size_t cap)
{
    CopyText(out, cap, "\"dvdsimple:///");
    AppendText(out, cap, driveText);
    AppendFormattedInt(out, cap, "#%i:", title);
    AppendFormattedInt(out, cap, "%i", chapter);
    if (titleAlone)
        AppendFormattedInt(out, cap, "-%i:0", title);
    AppendText(out, cap, "\"");
}

const char* ChainFrameRate(int method, const MethodInputs& in)
{
    if (method < 1 || method > 3 || (method == 2 && in.PalMode != 0))
        return "";
    if (in.PalMode == 1)
        return "fps=25,";
    if (in.PalMode != 0 || in.NtscRate == kNtscRateSource)
        return "";
    if (in.NtscRate == kNtscRateFilm)
        return "fps=24000/1001,";
    // What the NTSC state wrote before it knew the source; of NTSC rates the
    // MP4 at DVD size asks only for film's, and 29.97 video keeps its own.
    return method == 2 ? "" : "fps=23.976,";
}

namespace {

void AppendDvdLocation(char* out, size_t cap, const char* driveText, int titleInt, bool titleAlone)
{
    char location[kDvdLocationCap];
    ComposeDvdLocation(driveText, titleInt, titleAlone, location, sizeof location);
    AppendText(out, cap, location);
    AppendText(out, cap, " ");
}

void AppendSource(char* out, size_t cap, const MethodInputs& in)
{
    if (in.VideoFile[0] != '\0') {
        AppendText(out, cap, "-vvv \"");
        AppendText(out, cap, in.VideoFile);
        AppendText(out, cap, "\" ");
    } else {
        AppendText(out, cap, "-vvv ");
        AppendDvdLocation(out, cap, in.DriveText, in.TitleInt, true);
    }
}

void AppendTrackOptions(char* out, size_t cap, const MethodInputs& in)
{
    if (in.AudioInt > 0)
        AppendFormattedInt(out, cap, ":audio-track=%i ", in.AudioInt - 1);
    if (in.SubInt > 0)
        AppendFormattedInt(out, cap, ":sub-track=%i ", in.SubInt - 1);
}

// The destination: `before`, "dst=" and the quoted path, `after`.
void AppendDestination(char* out, size_t cap, int nesting, const char* before, const char* path,
                       const char* after)
{
    char destination[kEscapedPathCap + 8];
    ComposeDestination(path, nesting, destination, sizeof destination);
    AppendText(out, cap, before);
    AppendText(out, cap, destination);
    AppendText(out, cap, after);
}

// The DVD frame size as VLC's canvas filter: scaled by the transcode's own
// width and height, VLC 3 writes the sample aspect inverted whenever the two
// factors differ, so the picture would show stretched or squeezed.
void AppendDvdCanvas(char* out, size_t cap, int height, const char* displayAspect)
{
    AppendFormattedInt(out, cap, "vfilter=canvas{width=720,height=%i,aspect=", height);
    AppendText(out, cap, displayAspect);
    AppendText(out, cap, "}");
}

// ":stop-time=4.360 ": VLC takes seconds with a decimal point.
void AppendStopTime(char* out, size_t cap, int milliseconds)
{
    if (milliseconds <= 0)
        return;
    const int fraction = milliseconds % 1000;
    AppendFormattedInt(out, cap, ":stop-time=%i.", milliseconds / 1000);
    AppendFormattedInt(out, cap, fraction < 10 ? "00%i " : fraction < 100 ? "0%i " : "%i ", fraction);
}

// Each method's stream-output chain, ending in outputFile.
void AppendVobChain(const MethodInputs&, const char* outputFile, char* out, size_t cap)
{
    AppendDestination(out, cap, kChainNesting, ":sout=\"#standard{access=file,mux=ps,", outputFile,
                      "}\"");
}

void AppendMpeg2Chain(const MethodInputs& in, const char* outputFile, char* out, size_t cap)
{
    AppendText(out, cap, ":sout=\"#transcode{vcodec=mp2v,vb=8000,");
    AppendText(out, cap, ChainFrameRate(1, in));
    AppendDvdCanvas(out, cap, in.PalMode == 0 ? 480 : 576, in.DisplayAspect);
    AppendText(out, cap, ",soverlay,scale=1, acodec=mp2a,ab=192,channels=2,audio-sync}");
    AppendDestination(out, cap, kDuplicateNesting, ":duplicate{dst=std{access=file,mux=ps, ", outputFile,
                      "}}\"");
}

void AppendH264Tail(const MethodInputs& in, const char* outputFile, char* out, size_t cap)
{
    if (in.SubInt > 0)
        AppendText(out, cap, "soverlay,");
    AppendText(out, cap, "acodec=");
    AppendText(out, cap, in.AudioCodecSpec);
    AppendDestination(out, cap, kDuplicateNesting, ",audio-sync}:duplicate{dst=std{access=file,mux=mp4,",
                      outputFile, "}}\"");
}

void AppendH264DvdSizeChain(const MethodInputs& in, const char* outputFile, char* out, size_t cap)
{
    AppendText(out, cap, ":sout=\"#transcode{vcodec=h264,");
    AppendText(out, cap, ChainFrameRate(2, in));
    AppendText(out, cap, "vb=800,hq=rd,");
    AppendDvdCanvas(out, cap, in.PalMode == 1 ? 576 : 480, in.DisplayAspect);
    AppendText(out, cap, ",");
    AppendH264Tail(in, outputFile, out, cap);
}

void AppendH264SourceSizeChain(const MethodInputs& in, const char* outputFile, char* out, size_t cap)
{
    AppendText(out, cap, ":sout=\"#transcode{vcodec=h264,vb=1600,hq=rd,scale=1,");
    AppendText(out, cap, ChainFrameRate(3, in));
    AppendH264Tail(in, outputFile, out, cap);
}

void AppendMp3Chain(const MethodInputs&, const char* outputFile, char* out, size_t cap)
{
    AppendText(out, cap, ":sout=\"#transcode{vn,");
    AppendDestination(out, cap, kDuplicateNesting,
                      "acodec=mp3,ab=128,channels=2,audio-sync}:duplicate{dst=std{access=file,"
                      "mux=mp3,",
                      outputFile, "},select=\"novideo\"}\"");
}

bool TrackChosen(const MethodInputs& in)
{
    return in.AudioInt > 0 || in.SubInt > 0;
}

bool IsMp4Method(int method)
{
    return method == 2 || method == 3;
}

// The copy keeps every stream; the MP4 methods keep them only when no track
// is chosen.
bool KeepsEveryStream(int method, const MethodInputs& in)
{
    return method == 0 || (IsMp4Method(method) && !TrackChosen(in));
}

// The options every item of a text shares. An item that starts at a
// chapter once lost its video track without the mux's caching.
void AppendSharedOptions(int method, const MethodInputs& in, bool chapters, char* out, size_t cap)
{
    AppendText(out, cap, KeepsEveryStream(method, in) ? kSoutAll : kNoSoutAll);
    if (IsMp4Method(method))
        AppendText(out, cap, kNoX264Lookahead);
    if (chapters)
        AppendText(out, cap, "--sout-mux-caching=5000 ");
}

// What the picture wants ahead of a transcode chain: a deinterlacer, or an
// MPEG-2's fields kept and flagged as they are.
void AppendPictureOptions(int method, const MethodInputs& in, char* out, size_t cap)
{
    if (method < 1 || method > 3)
        return;
    if (in.Deinterlace != NULL) {
        AppendText(out, cap, kDeinterlacer + 1);
        AppendText(out, cap, kDeinterlaceMode);
        AppendText(out, cap, in.Deinterlace);
        AppendText(out, cap, " ");
    } else if (in.KeepFields && method == 1) {
        AppendText(out, cap, kKeptFields + 1);
        AppendText(out, cap, " ");
    }
}

typedef void (*ChainComposer)(const MethodInputs&, const char*, char*, size_t);
const ChainComposer kChains[kMethodCount] = {
    AppendVobChain, AppendMpeg2Chain, AppendH264DvdSizeChain, AppendH264SourceSizeChain,
    AppendMp3Chain,
};

// One method's text for one source, as it has always been laid out: the
// source first, the shared options among its own.
void ComposeSingle(int method, const MethodInputs& in, char* out, size_t cap)
{
    AppendSource(out, cap, in);
    if (IsMp4Method(method))
        AppendStopTime(out, cap, in.StopMilliseconds);
    // "--sout-all" stands ahead of the track options, "--no-sout-all" behind them.
    const bool every = KeepsEveryStream(method, in);
    if (every)
        AppendText(out, cap, kSoutAll);
    if (method != 0)
        AppendTrackOptions(out, cap, in);
    if (!every)
        AppendText(out, cap, kNoSoutAll);
    if (IsMp4Method(method))
        AppendText(out, cap, kNoX264Lookahead);
    AppendPictureOptions(method, in, out, cap);
    kChains[method](in, in.OutputFile, out, cap);
    AppendText(out, cap, " vlc://quit");
}

// One title's item of a text of several: its source, its own options and
// its chain.
void AppendEpisodeItem(int method, const MethodInputs& in, const EpisodeItem& item,
                       const char* outputFile, char* out, size_t cap)
{
    char location[kDvdLocationCap];
    if (item.Chapter > 0)
        ComposeChapterLocation(in.DriveText, item.Title, item.Chapter, true, location, sizeof location);
    else
        ComposeDvdLocation(in.DriveText, item.Title + 1, true, location, sizeof location);
    AppendText(out, cap, location);
    AppendText(out, cap, " ");
    if (IsMp4Method(method) || item.EndsInside)
        AppendStopTime(out, cap, item.StopMilliseconds);
    if (method != 0)
        AppendTrackOptions(out, cap, in);
    AppendPictureOptions(method, in, out, cap);
    kChains[method](in, outputFile, out, cap);
    AppendText(out, cap, " ");
}

}  // namespace

int ComposeEpisodesText(int method, const MethodInputs& in, const char* folder, const char* label,
                        const EpisodeItem* items, int count, char* out, size_t cap)
{
    CopyText(out, cap, "");
    if (method < 0 || method >= kMethodCount || cap == 0)
        return 0;
    const char kEnd[] = "vlc://quit";
    CopyText(out, cap, "-vvv ");
    bool chapters = false;
    for (int i = 0; i < count; ++i)
        chapters |= items[i].Chapter > 0;
    AppendSharedOptions(method, in, chapters, out, cap);
    int fitting = 0;
    for (; fitting < count; ++fitting) {
        const EpisodeItem& item = items[fitting];
        char path[kPathTextCap];
        if (!EpisodeOutputPath(method, folder, label, item.Number > 0 ? item.Number : item.Title,
                               path, sizeof path))
            break;
        char text[kMethodTextCap];
        CopyText(text, sizeof text, "");
        AppendEpisodeItem(method, in, item, path, text, sizeof text);
        const size_t itemLength = strlen(text);
        const size_t room = kItemEditRoom * static_cast<size_t>(fitting + 1);
        // An item at the item buffer's end may have been cut.
        if (itemLength + 1 >= sizeof text || strlen(out) + itemLength + sizeof kEnd + room > cap)
            break;
        AppendText(out, cap, text);
    }
    if (fitting == 0) {
        CopyText(out, cap, "");
        return 0;
    }
    AppendText(out, cap, kEnd);
    return fitting;
}

void ComposeCommandLine(const char* vlcExe, const char* parameterText, char* out, size_t cap)
{
    CopyText(out, cap, "\"");
    AppendText(out, cap, vlcExe);
    AppendText(out, cap, "\" ");
    AppendText(out, cap, parameterText);
}

void CutDriveText(const char* itemText, char* out, size_t cap)
{
    char cut[kDriveTextCap];
    CopyText(cut, sizeof cut, itemText);
    CopyText(out, cap, cut);
}

void ComposePlaySource(const char* videoFile, const char* driveText, int titleInt, char* out,
                       size_t cap)
{
    CopyText(out, cap, "");
    if (videoFile[0] != '\0') {
        AppendText(out, cap, "-vvv \"");
        AppendText(out, cap, videoFile);
        AppendText(out, cap, "\" ");
    } else {
        // Play goes on past the title, as a player does.
        AppendDvdLocation(out, cap, driveText, titleInt, false);
    }
}

bool ComposeOutputTemplate(int method, int audioInt, char* out, size_t cap)
{
    static const char* const kTemplates[kMethodCount] = {
        "%USERPROFILE%\\Desktop\\Tesmora-Copy.vob",
        "%USERPROFILE%\\Desktop\\Tesmora-Transcoded.mpg",
        "%USERPROFILE%\\Desktop\\Tesmora-Transcoded.mp4",
        "%USERPROFILE%\\Desktop\\Tesmora-Transcoded.mp4",
        "%USERPROFILE%\\Desktop\\Tesmora-Audio",
    };
    CopyText(out, cap, "");
    if (method < 0 || method >= kMethodCount)
        return false;
    AppendText(out, cap, kTemplates[method]);
    if (method == 4) {
        if (audioInt > 0)
            AppendFormattedInt(out, cap, "-track-%i", audioInt - 1);
        AppendText(out, cap, ".mp3");
    }
    return true;
}

void EscapeForVlc(const char* path, char* out, size_t cap)
{
    if (cap == 0)
        return;
    size_t used = 0;
    for (const char* c = path; *c != '\0'; ++c) {
        bool doubled = c[0] == '\\' && (c[1] == '\\' || c[1] == '\'');
        size_t need = doubled ? 2 : 1;
        if (used + need > cap - 1) {
            used = WholeCharacters(out, used);
            break;
        }
        if (doubled)
            out[used++] = '\\';
        out[used++] = *c;
    }
    out[used] = '\0';
}

int DestinationNesting(int method)
{
    return method == 0 ? kChainNesting : kDuplicateNesting;
}

void ComposeDestination(const char* outputFile, int nesting, char* out, size_t cap)
{
    char escaped[kEscapedPathCap];
    char once[kEscapedPathCap];
    CopyText(escaped, sizeof escaped, outputFile);
    for (int level = 0; level < nesting; ++level) {
        CopyText(once, sizeof once, escaped);
        EscapeForVlc(once, escaped, sizeof escaped);
    }
    const char* quote = NeedsEscapedQuotes(outputFile) ? "\\\"" : "\"";
    CopyText(out, cap, "dst=");
    AppendText(out, cap, quote);
    AppendText(out, cap, escaped);
    AppendText(out, cap, quote);
}

int Mp4StopMilliseconds(int titleMilliseconds, unsigned firstSector, unsigned lastVobu,
                        unsigned lastSector)
{
    // VLC's DVD reader stops at the start of a title's last VOBU and turns to
    // the next title there, dropping the sound the MP4 mux still holds; it
    // counts time by sectors. Ended before that point, every stream is
    // drained: a hair before it, where the sectors are known, else by the
    // margin that held on every disc measured.
    const double kHairMs = 20;
    const int kMarginMs = 750;
    double stop = titleMilliseconds - kMarginMs;
    if (firstSector <= lastVobu && lastVobu <= lastSector && lastSector > firstSector) {
        const double played = static_cast<double>(lastVobu - firstSector) /
                              (static_cast<double>(lastSector - firstSector) + 1);
        stop = titleMilliseconds * played - kHairMs;
    }
    return stop >= 1 ? static_cast<int>(stop) : 0;
}

bool ComposeMethodText(int method, const MethodInputs& in, char* out, size_t cap)
{
    CopyText(out, cap, "");
    if (method < 0 || method >= kMethodCount)
        return false;
    ComposeSingle(method, in, out, cap);
    return true;
}

void SafeFileLabel(const char* label, char* out, size_t cap)
{
    CopyText(out, cap, label);
    for (char* c = out; *c != '\0'; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte < 32 || strchr("<>:\"/\\|?*", byte) != NULL)
            *c = '_';
    }
    size_t length = strlen(out);
    while (length > 0 && (out[length - 1] == '.' || out[length - 1] == ' '))
        out[--length] = '\0';
    if (length == 0)
        CopyText(out, cap, "Tesmora");
}

bool ComposeEpisodeName(int method, const char* label, int title, char* out, size_t cap)
{
    static const char* const kExtensions[kMethodCount] = {".vob", ".mpg", ".mp4", ".mp4", ".mp3"};
    CopyText(out, cap, "");
    if (method < 0 || method >= kMethodCount)
        return false;
    char safe[kFileLabelCap];
    SafeFileLabel(label, safe, sizeof safe);
    AppendText(out, cap, safe);
    AppendFormattedInt(out, cap, title < 10 ? "-0%i" : "-%i", title);
    AppendText(out, cap, kExtensions[method]);
    return true;
}

bool EpisodeOutputPath(int method, const char* folder, const char* label, int title, char* out,
                       size_t cap)
{
    char name[kFileLabelCap + 16];
    CopyText(out, cap, "");
    if (!ComposeEpisodeName(method, label, title, name, sizeof name) ||
        strlen(folder) + 1 + strlen(name) >= cap)
        return false;
    AppendText(out, cap, folder);
    AppendText(out, cap, "\\");
    AppendText(out, cap, name);
    return true;
}
