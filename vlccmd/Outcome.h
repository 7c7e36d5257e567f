// What a conversion's end tells: whether VLC left a usable file behind.
#pragma once

enum {
    // One DVD sector: VLC 3 leaves 0 or 4 bytes when it could not read the source.
    kMinOutputBytes = 2048
};

// Whether an output file counts as written: it exists and holds a sector.
bool IsUsableOutput(bool exists, unsigned long long bytes);
// Whether text still names outputFile the way the method's composition wrote
// it, so that the file VLC wrote is known.
bool HoldsComposedDestination(const char* text, int method, const char* outputFile);
