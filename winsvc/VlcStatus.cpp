#include "winsvc/VlcStatus.h"

#include <winsock2.h>
#include <ntsecapi.h>
#include <string.h>

#include "text/TextOps.h"
#include "winsvc/SystemLibrary.h"

namespace {

enum { kAskEveryMs = 1000, kGiveUpMs = 500, kFirstStepMs = 4, kLongestStepMs = 64 };
enum { kWaiting, kConnecting, kSending, kReceiving };

// ws2_32, loaded on first use: imported, it would load with every start.
// The functions in the order of kSocketFunctions.
struct Sockets {
    int(WSAAPI* Startup)(WORD, LPWSADATA);
    SOCKET(WSAAPI* Open)(int, int, int);
    int(WSAAPI* Bind)(SOCKET, const sockaddr*, int);
    int(WSAAPI* GetName)(SOCKET, sockaddr*, int*);
    int(WSAAPI* Connect)(SOCKET, const sockaddr*, int);
    int(WSAAPI* Control)(SOCKET, long, u_long*);
    int(WSAAPI* Select)(int, fd_set*, fd_set*, fd_set*, const timeval*);
    int(WSAAPI* Send)(SOCKET, const char*, int, int);
    int(WSAAPI* Receive)(SOCKET, char*, int, int);
    int(WSAAPI* Close)(SOCKET);
    int(WSAAPI* LastError)();
};
const char* const kSocketFunctions[] = {"WSAStartup", "socket",      "bind",   "getsockname",
                                        "connect",    "ioctlsocket", "select", "send",
                                        "recv",       "closesocket", "WSAGetLastError"};
const size_t kSocketFunctionCount = sizeof kSocketFunctions / sizeof kSocketFunctions[0];
union SocketTable {
    Sockets Named;
    FARPROC Slots[kSocketFunctionCount];
};
SocketTable table;
const Sockets& sockets = table.Named;
bool socketsLoaded = false;

bool LoadSockets()
{
    if (socketsLoaded)
        return true;
    HMODULE module = LoadSystemLibrary("ws2_32.dll");
    if (module == NULL)
        return false;
    for (size_t i = 0; i < kSocketFunctionCount; ++i) {
        table.Slots[i] = GetProcAddress(module, kSocketFunctions[i]);
        if (table.Slots[i] == NULL)
            return false;
    }
    WSADATA data;
    socketsLoaded = sockets.Startup(MAKEWORD(2, 2), &data) == 0;
    return socketsLoaded;
}

sockaddr_in Loopback(unsigned port)
{
    sockaddr_in address;
    ZeroMemory(&address, sizeof address);
    address.sin_family = AF_INET;
    // In network order, written out so that no function of the library is needed.
    address.sin_port = static_cast<u_short>(((port & 0xFF) << 8) | ((port >> 8) & 0xFF));
    unsigned char* host = reinterpret_cast<unsigned char*>(&address.sin_addr);
    host[0] = 127;
    host[3] = 1;
    return address;
}

// A port that nothing listens on now, as the system hands one out: VLC takes
// it a moment later.
unsigned FreeLoopbackPort()
{
    SOCKET probe = sockets.Open(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (probe == INVALID_SOCKET)
        return 0;
    sockaddr_in address = Loopback(0);
    int size = sizeof address;
    unsigned port = 0;
    if (sockets.Bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        sockets.GetName(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = (static_cast<unsigned>(address.sin_port & 0xFF) << 8) | (address.sin_port >> 8);
    sockets.Close(probe);
    return port;
}

// Letters and digits only, so that the command line needs no quotes; bytes
// above the last whole multiple of 62 are dropped, so each is as likely.
bool MakePassword(char* out)
{
    size_t made = 0;
    while (made < kStatusPasswordLength) {
        unsigned char random[64];
        if (!RtlGenRandom(random, sizeof random))
            return false;
        for (size_t i = 0; i < sizeof random && made < kStatusPasswordLength; ++i) {
            if (random[i] < 248)
                out[made++] = kBase64Digits[random[i] % 62];  // a letter or a digit
        }
    }
    out[made] = '\0';
    return true;
}

// Whether the connection is made; failed when it never will be.
bool Connected(SOCKET socket, bool* failed)
{
    fd_set writable;
    writable.fd_count = 1;
    writable.fd_array[0] = socket;
    fd_set errors = writable;
    const timeval now = {0, 0};
    int ready = sockets.Select(0, NULL, &writable, &errors, &now);
    *failed = ready < 0 || errors.fd_count != 0;
    return ready > 0 && writable.fd_count != 0;
}

bool WouldBlock()
{
    return sockets.LastError() == WSAEWOULDBLOCK;
}

void CloseRequest(VlcStatusPoll* poll)
{
    if (poll->Socket != INVALID_SOCKET)
        sockets.Close(poll->Socket);
    poll->Socket = INVALID_SOCKET;
    poll->Phase = kWaiting;
}

void StartRequest(VlcStatusPoll* poll)
{
    poll->Sent = 0;
    poll->Received = 0;
    poll->StepWait = kFirstStepMs;
    // The connection of the answer before, where VLC left it open: connecting
    // anew each second costs more than the question itself.
    poll->Reused = poll->Socket != INVALID_SOCKET;
    if (poll->Reused) {
        poll->Phase = kSending;
        return;
    }
    SOCKET socket = sockets.Open(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET)
        return;
    poll->Socket = socket;
    u_long nonBlocking = 1;
    sockaddr_in address = Loopback(poll->Port);
    if (sockets.Control(socket, FIONBIO, &nonBlocking) != 0 ||
        (sockets.Connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
         !WouldBlock())) {
        CloseRequest(poll);
        return;
    }
    poll->Phase = kConnecting;
}

// A connection that fails before its answer began: one that VLC closed
// while it was kept is tried again at once, anew.
void FailRequest(VlcStatusPoll* poll)
{
    const bool again = poll->Reused && poll->Received == 0;
    CloseRequest(poll);
    if (again)
        StartRequest(poll);
}

void TakeAnswer(VlcStatusPoll* poll, size_t length)
{
    const int position = ParseStatusPosition(poll->Answer, length);
    // An answer without a position keeps the last one shown.
    if (position != kNoPercent)
        poll->Position = position;
    const int title = ParseStatusTitle(poll->Answer, length);
    if (title >= 0)
        poll->Title = title;
    if (!AnswerKeepsConnection(poll->Answer, length) || length != poll->Received)
        CloseRequest(poll);
    poll->Phase = kWaiting;
}

// Whatever the socket allows now, phase after phase.
void Advance(VlcStatusPoll* poll)
{
    bool failed = false;
    if (poll->Phase == kConnecting) {
        if (Connected(poll->Socket, &failed))
            poll->Phase = kSending;
        else if (failed)
            CloseRequest(poll);
    }
    if (poll->Phase == kSending) {
        const size_t length = strlen(poll->Request);
        int sent = sockets.Send(poll->Socket, poll->Request + poll->Sent,
                                static_cast<int>(length - poll->Sent), 0);
        if (sent < 0 && !WouldBlock())
            FailRequest(poll);
        else if (sent > 0 && (poll->Sent += static_cast<size_t>(sent)) == length)
            poll->Phase = kReceiving;
        // No answer is there the moment the question has gone; the next
        // step, a few milliseconds on, looks for it.
        return;
    }
    while (poll->Phase == kReceiving) {
        const size_t room = sizeof poll->Answer - poll->Received;
        int got = sockets.Receive(poll->Socket, poll->Answer + poll->Received,
                                  static_cast<int>(room), 0);
        if (got > 0)
            poll->Received += static_cast<size_t>(got);
        const size_t whole = WholeAnswerLength(poll->Answer, poll->Received);
        if (whole > 0)
            TakeAnswer(poll, whole);
        else if (got == 0 && poll->Received == 0)
            FailRequest(poll);
        else if (got == 0 || poll->Received == sizeof poll->Answer)
            TakeAnswer(poll, poll->Received);  // all there is, or all there is room for
        else if (got < 0) {
            if (!WouldBlock())
                FailRequest(poll);
            break;
        }
    }
}

DWORD Until(DWORD at)
{
    LONG left = static_cast<LONG>(at - GetTickCount());
    return left > 0 ? static_cast<DWORD>(left) : 0;
}

}  // namespace

bool PrepareVlcStatus(VlcStatusPoll* poll)
{
    poll->Socket = INVALID_SOCKET;
    poll->Phase = kWaiting;
    poll->Position = kNoPercent;
    poll->Title = -1;
    if (!LoadSockets() || !MakePassword(poll->Password))
        return false;
    poll->Port = FreeLoopbackPort();
    if (poll->Port == 0)
        return false;
    ComposeStatusRequest(poll->Port, poll->Password, poll->Request, sizeof poll->Request);
    // VLC opens its interface once it has started.
    poll->NextAskAt = GetTickCount() + kAskEveryMs;
    return true;
}

DWORD StepVlcStatus(VlcStatusPoll* poll)
{
    if (poll->Phase == kWaiting) {
        if (Until(poll->NextAskAt) > 0)
            return Until(poll->NextAskAt);
        poll->AskedAt = GetTickCount();
        poll->NextAskAt = poll->AskedAt + kAskEveryMs;
        StartRequest(poll);
    }
    if (poll->Phase != kWaiting)
        Advance(poll);
    if (poll->Phase != kWaiting && Until(poll->AskedAt + kGiveUpMs) == 0)
        CloseRequest(poll);
    if (poll->Phase == kWaiting)
        return Until(poll->NextAskAt);
    // Soon at first, when a loopback answer is due, then less often.
    const DWORD wait = poll->StepWait;
    if (poll->StepWait < kLongestStepMs)
        poll->StepWait *= 2;
    const DWORD left = Until(poll->AskedAt + kGiveUpMs);
    return wait < left ? wait : left;
}

void EndVlcStatus(VlcStatusPoll* poll)
{
    CloseRequest(poll);
}
