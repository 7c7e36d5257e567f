// Stands in for VLC.EXE in the end-to-end tests: records how it was started,
// then waits, writes its output and exits as the control file says.
//
// C:\fakevlc\control.txt holds "EXITCODE WAITMS [BYTES [SKIPPED]]"; WAITMS -1
// waits until C:\fakevlc\release exists. Before it exits it writes BYTES bytes
// to the destination of each item's stream-output chain, read as VLC reads
// it, but for the items SKIPPED names ("2,4", counted from 1); BYTES -1
// writes nothing, and without BYTES an exit code 0 writes a real-sized file.
// Like VLC's Windows entry point it reads its command line as UTF-16; what it
// records is UTF-8, and it writes the destination through the wide file API,
// so any name arrives as VLC would see it.
// Each start N writes C:\fakevlc\call-N.txt:
//   line=<the whole command line>
//   title=<the console title>
//   arg=<one line per argument, split as Windows splits it>
// and C:\fakevlc\done-N.txt when it is about to exit.
//
// VLC's web interface: started with --http-port and --http-password, it
// serves /requests/status.json on 127.0.0.1 as C:\fakevlc\http.txt says,
// "MODE [POSITION...]" (without the file it opens no port, as a VLC without
// the interface):
//   answer  a status with the next position of the list (the last one again
//           when the list is used up), 401 without the right password
//   deny    401 to every request, as if the password were another
//   silent  reads the request and never answers
//   slow    answers after 800 ms
//   close   closes the connection once it has read the request
// A position may be "N:P", P of DVD title N (VLC's status names it N - 1).
// Each request's head is recorded in C:\fakevlc\http-N.txt, each ended by a
// line "--- ANSWER on connection C" (the status code, or "none"; C counts the
// connections from 1).
//
// For the benchmark only: with E2E_FAKE_VLC_MARKS=PREFIX in the environment it
// also writes PREFIXstart first thing and PREFIXend last thing, and each time
// waits for the mark's ".ack" file, so that a reader can take the parent's
// processor time at both edges of the run.
#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "SoutChain.h"

using e2e::FindChainDestination;

namespace {

const char kDir[] = "C:\\fakevlc\\";
const int kRealOutputBytes = 256 * 1024;

std::string Narrow(const wchar_t* text)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
    if (n <= 0)
        return std::string();
    std::string narrow(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &narrow[0], n, NULL, NULL);
    narrow.resize(static_cast<size_t>(n - 1));
    return narrow;
}

std::wstring Wide(const std::string& utf8)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, NULL, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], n);
    wide.resize(static_cast<size_t>(n - 1));
    return wide;
}

std::string PathOf(const char* name)
{
    return std::string(kDir) + name;
}

void ReadControl(int* exitCode, int* waitMs, int* outputBytes, std::string* skipped)
{
    *exitCode = 0;
    *waitMs = 0;
    *outputBytes = kRealOutputBytes;
    FILE* f = fopen(PathOf("control.txt").c_str(), "r");
    if (!f)
        return;
    char items[256] = "";
    int read = fscanf(f, "%d %d %d %255s", exitCode, waitMs, outputBytes, items);
    if (read < 2)
        *waitMs = 0;
    if (read < 3)
        *outputBytes = *exitCode == 0 ? kRealOutputBytes : -1;
    *skipped = items;
    fclose(f);
}

// Written under a temporary name and renamed, so a reader never sees half a file.
void WriteWhole(const std::string& path, const std::string& content)
{
    std::string temp = path + ".tmp";
    FILE* f = fopen(temp.c_str(), "wb");
    if (!f)
        return;
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
    MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

int NextCallNumber()
{
    for (int n = 1;; ++n) {
        char name[64];
        snprintf(name, sizeof name, "call-%d.txt", n);
        if (GetFileAttributesA(PathOf(name).c_str()) == INVALID_FILE_ATTRIBUTES)
            return n;
    }
}

std::string DescribeStart()
{
    std::string record = "line=" + Narrow(GetCommandLineW()) + "\n";
    static wchar_t title[32768 + 64];
    title[0] = L'\0';
    GetConsoleTitleW(title, sizeof title / sizeof title[0]);
    record += "title=" + Narrow(title) + "\n";
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 0; argv && i < argc; ++i)
        record += "arg=" + Narrow(argv[i]) + "\n";
    LocalFree(argv);
    return record;
}

// The destination of each item's stream-output chain, in the command line's order.
std::vector<std::string> Destinations()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> paths;
    for (int i = 1; argv && i < argc; ++i) {
        std::string arg = Narrow(argv[i]);
        if (arg.compare(0, 6, ":sout=") == 0)
            paths.push_back(FindChainDestination(arg.substr(6)).Path);
    }
    LocalFree(argv);
    return paths;
}

// Every item's file but those the control names (",2,4,").
void WriteOutputs(int bytes, const std::string& skipped)
{
    const std::vector<std::string> paths = Destinations();
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string number = "," + std::to_string(i + 1) + ",";
        if (bytes < 0 || paths[i].empty() || ("," + skipped + ",").find(number) != std::string::npos)
            continue;
        FILE* f = _wfopen(Wide(paths[i]).c_str(), L"wb");
        if (!f)
            continue;
        std::string block(4096, 'V');
        for (int left = bytes; left > 0; left -= static_cast<int>(block.size()))
            fwrite(block.data(), 1, left < 4096 ? left : 4096, f);
        fclose(f);
    }
}

void Wait(int waitMs)
{
    if (waitMs >= 0) {
        Sleep(static_cast<DWORD>(waitMs));
        return;
    }
    // Released by the driver; give up after two minutes so nothing hangs.
    for (int i = 0; i < 2400; ++i) {
        if (GetFileAttributesA(PathOf("release").c_str()) != INVALID_FILE_ATTRIBUTES)
            return;
        Sleep(50);
    }
}

// Gives up after two minutes so that a reader that went away hangs nothing.
void Handshake(const char* mark)
{
    const char* prefix = getenv("E2E_FAKE_VLC_MARKS");
    if (!prefix || !*prefix)
        return;
    std::string path = std::string(prefix) + mark;
    std::string ack = path + ".ack";
    FILE* f = fopen(path.c_str(), "w");
    if (!f)
        return;
    fclose(f);
    for (int i = 0; i < 120000 && GetFileAttributesA(ack.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(1);
}

// The value of "--NAME=VALUE" among the arguments, or "".
std::string OptionValue(const char* name)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const std::string prefix = std::string("--") + name + "=";
    std::string value;
    for (int i = 1; argv && i < argc; ++i) {
        std::string arg = Narrow(argv[i]);
        if (arg.compare(0, prefix.size(), prefix) == 0)
            value = arg.substr(prefix.size());
    }
    LocalFree(argv);
    return value;
}

std::string Base64(const std::string& text)
{
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t at = 0; at < text.size(); at += 3) {
        unsigned bits = static_cast<unsigned char>(text[at]) << 16;
        if (at + 1 < text.size())
            bits |= static_cast<unsigned char>(text[at + 1]) << 8;
        if (at + 2 < text.size())
            bits |= static_cast<unsigned char>(text[at + 2]);
        out += digits[(bits >> 18) & 63];
        out += digits[(bits >> 12) & 63];
        out += at + 1 < text.size() ? digits[(bits >> 6) & 63] : '=';
        out += at + 2 < text.size() ? digits[bits & 63] : '=';
    }
    return out;
}

struct HttpScript {
    std::string Mode;
    std::vector<std::string> Positions;
    std::string Password;
    std::string Record;  // the file of this start's requests
    std::string Recorded;
    size_t Answered = 0;
};

HttpScript script;

// As VLC 3 answers: an HTTP/1.1 request without a Connection field keeps its
// connection (Content-Length tells where the answer ends), any other is
// closed after the answer, which then says so.
void Respond(SOCKET client, int code, const std::string& body, bool kept)
{
    char head[256];
    snprintf(head, sizeof head, "HTTP/1.%d %d %s\r\nContent-Type: application/json\r\nContent-Length: %u\r\n%s\r\n",
             kept ? 1 : 0, code, code == 200 ? "OK" : "Unauthorized", static_cast<unsigned>(body.size()),
             kept ? "" : "Connection: close\r\n");
    std::string whole = head + body;
    send(client, whole.data(), static_cast<int>(whole.size()), 0);
}

// Decoys around the position a parser must not take: a nested one, and one
// inside a string; likewise around the title played. A script's "N:P" is
// position P of DVD title N, which VLC names N - 1.
std::string StatusBody()
{
    std::string position =
        script.Positions.empty()
            ? "0"
            : script.Positions[script.Answered < script.Positions.size() ? script.Answered
                                                                         : script.Positions.size() - 1];
    ++script.Answered;
    std::string title = "0";
    const size_t colon = position.find(':');
    if (colon != std::string::npos) {
        title = std::to_string(atoi(position.substr(0, colon).c_str()) - 1);
        position = position.substr(colon + 1);
    }
    return "{\"fullscreen\":false,\"stats\":{\"position\":0.99},\"time\":6,\"length\":60,"
           "\"information\":{\"chapter\":0,\"category\":{\"meta\":{\"title\":\"\\\"position\\\":0.99\","
           "\"filename\":\"D:#9:0-9:0\"}},\"title\":" + title + "},"
           "\"position\":" + position + ",\"state\":\"playing\"}";
}

// The requests of one connection, each head read whole, recorded with the
// connection's number, and dealt with as the mode says.
void Serve(SOCKET client, int connection)
{
    std::string request;
    for (;;) {
        char chunk[1024];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            int got = recv(client, chunk, sizeof chunk, 0);
            if (got <= 0) {
                closesocket(client);
                return;
            }
            request.append(chunk, static_cast<size_t>(got));
        }
        const std::string head = request.substr(0, request.find("\r\n\r\n") + 2);
        request.erase(0, head.size() + 2);
        const std::string expected =
            "Authorization: Basic " + Base64(std::string(":") + (script.Mode == "deny" ? "not-" : "") + script.Password) +
            "\r\n";
        const bool allowed = head.find(expected) != std::string::npos;
        const bool kept = allowed && head.find(" HTTP/1.1\r\n") != std::string::npos &&
                          head.find("\r\nConnection:") == std::string::npos;
        std::string answer = "none";
        if (script.Mode == "slow")
            Sleep(800);
        if (script.Mode == "answer" || script.Mode == "deny" || script.Mode == "slow") {
            answer = allowed ? "200" : "401";
            Respond(client, allowed ? 200 : 401, allowed ? StatusBody() : std::string(), kept);
        }
        script.Recorded += head + "--- " + answer + " on connection " + std::to_string(connection) + "\n";
        WriteWhole(script.Record, script.Recorded);
        if (script.Mode == "silent")
            return;  // left open: the client gives up
        if (!kept || script.Mode == "close")
            break;
    }
    shutdown(client, SD_SEND);
    closesocket(client);
}

DWORD WINAPI ServeHttp(void* listener)
{
    for (int connection = 1;; ++connection) {
        SOCKET client = accept(reinterpret_cast<SOCKET>(listener), NULL, NULL);
        if (client == INVALID_SOCKET)
            return 0;
        Serve(client, connection);
    }
}

// On the port and with the password the command line names, as VLC does.
void StartHttp(int callNumber)
{
    const std::string port = OptionValue("http-port");
    FILE* f = fopen(PathOf("http.txt").c_str(), "r");
    if (port.empty() || !f) {
        if (f)
            fclose(f);
        return;
    }
    char word[64];
    while (fscanf(f, "%63s", word) == 1) {
        if (script.Mode.empty())
            script.Mode = word;
        else
            script.Positions.push_back(word);
    }
    fclose(f);
    script.Password = OptionValue("http-password");
    char name[64];
    snprintf(name, sizeof name, "http-%d.txt", callNumber);
    script.Record = PathOf(name);
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(atoi(port.c_str())));
    address.sin_addr.s_addr = inet_addr(OptionValue("http-host").c_str());
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 8) != 0)
        return;
    CreateThread(NULL, 0, ServeHttp, reinterpret_cast<void*>(listener), 0, NULL);
}

}  // namespace

int main()
{
    Handshake("start");
    CreateDirectoryA(kDir, NULL);
    int exitCode = 0;
    int waitMs = 0;
    int outputBytes = 0;
    std::string skipped;
    ReadControl(&exitCode, &waitMs, &outputBytes, &skipped);
    int n = NextCallNumber();
    char name[64];
    snprintf(name, sizeof name, "call-%d.txt", n);
    WriteWhole(PathOf(name), DescribeStart());
    StartHttp(n);
    Wait(waitMs);
    WriteOutputs(outputBytes, skipped);
    snprintf(name, sizeof name, "done-%d.txt", n);
    WriteWhole(PathOf(name), "done\n");
    Handshake("end");
    return exitCode;
}
