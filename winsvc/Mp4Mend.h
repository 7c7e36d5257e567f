// Mends an MP4 that VLC has written so that a browser can seek in it from
// its start, and gives it its chapters (mp4/Mp4Mend.h): the mended file is
// written beside it under a temporary name and replaces it only once
// completely written and flushed. On any failure the temporary file is
// deleted and the file stays as VLC wrote it. No window of its own: call it
// from any thread.
#pragma once
#include <windows.h>

#include "mp4/Mp4Mend.h"

enum {
    kMendNotNeeded = 0,  // the file lists its first frame already, and no chapters are due
    kMendMended = 1,     // frame 1 listed, the chapters written, or both
    // Why the file stays as VLC wrote it:
    kMendNotVlcShape = 2,    // not VLC's MP4, damaged, cut, or too large an index
    kMendOpenFailed = 3,     // the file could not be opened to be read
    kMendNoMemory = 4,       // no room for its index
    kMendTempFailed = 5,     // the mended copy could not be made beside it
    kMendWriteFailed = 6,    // the copy could not be written whole or flushed
    kMendReplaceFailed = 7,  // the copy could not take the file's place
    kMendNotRun = 8          // no mend ran, or it has not ended
};

// Whether outcome left the file as VLC wrote it, its index not completed.
bool MendLeftFile(int outcome);

// Mends the file at path (in the code page that runs, of any length
// Windows takes), with chapters (NULL: none), and returns what it did;
// copies the whole file once, so it takes as long as that (a few seconds for
// a film). The file must not be open for writing.
int MendMp4File(const char* path, const Mp4Chapters* chapters);

// Runs MendMp4File(path, chapters) on a thread of its own; path and the
// chapters must stay as they are until the mend is done. The thread's
// handle, which signals then; the caller reads the outcome with
// Mp4MendOutcome and closes it. NULL when no thread could be started (then
// nothing was done).
HANDLE StartMp4Mend(const char* path, const Mp4Chapters* chapters);
// The outcome of a mend StartMp4Mend started, once its handle has signalled
// (kMendNotRun before).
int Mp4MendOutcome(HANDLE mend);
