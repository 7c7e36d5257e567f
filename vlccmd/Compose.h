// The VLC texts of Play and of the five conversion methods, composed from
// plain values so that they do not depend on the window.
#pragma once
#include <stddef.h>

#include "text/TextOps.h"
#include "vlccmd/OptionEdits.h"

enum {
    kMethodCount = 5,
    kMethodNameCap = 256,
    // The play source, a video file of up to 777 bytes quoted, and its working texts.
    kComposeTextCap = 1025,
    // A method's text: the longest inputs (a 259-unit video file of 777
    // bytes, an output path of 1,024 backslashes escaped twice, ten-digit
    // indexes, a 255-byte codec setting, the canvas) give up to 5,371 bytes.
    kMethodTextCap = 6145,
    // An output path escaped twice: each of its bytes may become four.
    kEscapedPathCap = 4 * (kPathTextCap - 1) + 1,
    kDriveTextCap = 3,       // two characters and the NUL
    // "dvdsimple:///", the drive, "#n:0-n:0" with ten-digit numbers, quoted.
    kDvdLocationCap = 64
};

// The Format list's captions: [0] English, [1] German; index = method.
extern const char MethodNames[2][kMethodCount][kMethodNameCap];

// The selections a composition reads. DriveText is already cut (CutDriveText).
struct MethodInputs {
    const char* VideoFile;  // empty: the source is the DVD
    const char* DriveText;
    int TitleInt;
    int AudioInt;
    int SubInt;
    int PalMode;
    const char* AudioCodecSpec;
    const char* OutputFile;  // expanded
    const char* DisplayAspect;  // the source's, "4:3" or "16:9"
    // Where the MP4 methods end the title, in ms from its start; 0: at its end.
    int StopMilliseconds = 0;
    // The picture as the source has it (methods 2 to 4): the deinterlacer's
    // mode ahead of each chain (NULL for none), the MPEG-2's fields kept
    // interlaced, and the frame rate of the NTSC state.
    const char* Deinterlace = NULL;
    bool KeepFields = false;
    int NtscRate = kNtscRateAsBefore;
};

// Where the MP4 methods end a DVD title of the length given, in ms from its
// start, from the sectors of its first cell's start, of its last cell's last
// VOBU and of its last cell's end (all 0 when they are not known); 0 for its
// end.
int Mp4StopMilliseconds(int titleMilliseconds, unsigned firstSector, unsigned lastVobu,
                        unsigned lastSector);

// One title of several converted in one run, each into its own file, or
// an episode of a series in one title, from its first chapter on.
struct EpisodeItem {
    int Title;  // its number on the disc, from 1
    // Where the MP4 methods end it, in ms from its title's start; 0: at the
    // title's end.
    int StopMilliseconds;
    int Chapter = 0;  // the chapter it starts at, from 1; 0: the title's start
    int Number = 0;   // what its file is numbered by; 0: its title's number
    // It ends inside its title: every method stops it at StopMilliseconds.
    bool EndsInside = false;
};

enum {
    // What the option edits may add to one item's text (720p the most, 64
    // bytes), so that an edit never cuts a text of several.
    kItemEditRoom = 128,
    // A volume label as Windows gives it: 32 characters, UTF-8.
    kFileLabelCap = 129
};

// The command line: the quoted VLC path, a blank and parameterText, cut at
// cap; out must not overlap either text.
void ComposeCommandLine(const char* vlcExe, const char* parameterText, char* out, size_t cap);
// The drive list item's text cut after its second character.
void CutDriveText(const char* itemText, char* out, size_t cap);
// What Play hands to VLC behind the executable.
void ComposePlaySource(const char* videoFile, const char* driveText, int titleInt, char* out,
                       size_t cap);
// The quoted DVD location: the drive and, for titleInt above 1, title
// titleInt - 1, alone (titleAlone, as the conversions read it) or with the
// titles after it (as Play does).
void ComposeDvdLocation(const char* driveText, int titleInt, bool titleAlone, char* out, size_t cap);
// The same from chapter (from 1) of title (from 1) on: to the title's end
// (titleAlone), or on into the titles after it.
void ComposeChapterLocation(const char* driveText, int title, int chapter, bool titleAlone,
                            char* out, size_t cap);
// The frame rate the chain of method (1 to 3) asks for, as the PAL box and
// the source have it ("fps=25,"); empty for none, and for other methods.
const char* ChainFrameRate(int method, const MethodInputs& in);
// The method's output path before environment expansion; false (and an empty
// text) for a method outside 0 to 4.
bool ComposeOutputTemplate(int method, int audioInt, char* out, size_t cap);
// The method's parameter text; false (and an empty text) outside 0 to 4.
bool ComposeMethodText(int method, const MethodInputs& in, char* out, size_t cap);
// The method's text for several titles of the DVD in in.DriveText, one item
// each with its own chain and destination (EpisodeOutputPath), the options
// they share once ahead of them: as many of the first items as fit cap whole
// with kItemEditRoom for each; how many. An item that starts at a chapter
// reads from that chapter on. 0 (and an empty text) for a method outside 0
// to 4. in.TitleInt, OutputFile and StopMilliseconds are not read.
int ComposeEpisodesText(int method, const MethodInputs& in, const char* folder, const char* label,
                        const EpisodeItem* items, int count, char* out, size_t cap);
// A volume label as a file name's start: every character a Windows file name
// cannot hold as "_", trailing dots and blanks cut; "Tesmora" for none.
void SafeFileLabel(const char* label, char* out, size_t cap);
// "LABEL-NN.ext": label as SafeFileLabel makes it, the title number in two
// digits, the method's extension; false (and an empty text) outside 0 to 4.
bool ComposeEpisodeName(int method, const char* label, int title, char* out, size_t cap);
// folder, a backslash and that name; false (and an empty text) where the
// whole path does not fit cap or the method is none of the five.
bool EpisodeOutputPath(int method, const char* folder, const char* label, int title, char* out,
                       size_t cap);
// path as VLC's option parser must see it: VLC turns "\\" into "\" and
// "\'" into "'", so a backslash ahead of either is doubled.
void EscapeForVlc(const char* path, char* out, size_t cap);
// How often VLC unescapes the method's destination: once in the copy's chain,
// twice in the others, where it stands in a chain nested in duplicate{dst=...}.
int DestinationNesting(int method);
// The destination piece of the method's chain: dst=, then outputFile quoted
// and escaped once for each nesting.
void ComposeDestination(const char* outputFile, int nesting, char* out, size_t cap);
