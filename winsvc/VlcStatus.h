// Asks a running VLC for its position through its web interface, about once
// a second, without ever blocking: each step only does what the sockets
// allow at once, and says when it wants to be called again.
#pragma once
#include <windows.h>

#include "vlccmd/RunStatus.h"

enum {
    kStatusPasswordLength = 24,
    // VLC 3's status with a disc's metadata is 2 to 4 KB.
    kStatusAnswerCap = 32768
};

struct VlcStatusPoll {
    unsigned Port;
    char Password[kStatusPasswordLength + 1];
    int Position;  // VLC's last position in ten-thousandths, kNoPercent before any
    int Title;    // the DVD title it plays, counted from 0; -1 before it says
    int Phase;
    UINT_PTR Socket;  // open between questions where VLC keeps it
    bool Reused;      // the question went on the connection of the one before
    DWORD NextAskAt;
    DWORD AskedAt;
    DWORD StepWait;
    size_t Sent;
    size_t Received;
    char Request[kStatusRequestCap];
    char Answer[kStatusAnswerCap];
};

// Loads the sockets library when first wanted, takes a loopback port that is
// free now and makes a new password from the system's random source; false
// when any of it fails, and VLC then runs without its web interface.
bool PrepareVlcStatus(VlcStatusPoll* poll);
// One step; returns the milliseconds until the next. A request that has no
// whole answer after half a second is given up.
DWORD StepVlcStatus(VlcStatusPoll* poll);
// Closes a request under way, and the connection.
void EndVlcStatus(VlcStatusPoll* poll);
