/*
 * Checks the functions that build VLC's web interface options and status request, read its
 * answers, and turn sizes and index results into text for the user. Requests and options are
 * composed into buffers of a given capacity and compared as whole strings, with undersized buffers
 * to pin where the text is cut. The parsers get a pointer and a length, first with hand-written
 * answers and then with seeded random ones, where only the range of the result is checked. The
 * tests share no state except the code page choice of SetTextsAreUtf8, which the index note test
 * sets before composing and puts back at its end.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "text/TextOps.h"
#include "vlccmd/RunStatus.h"

namespace {

// A whole head with its closing blank line, so a test only has to append a body. It carries no
// Content-Length, hence it suits the percent and title parsers but not WholeAnswerLength.
const char kOk[] = "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n";

int Percent(const std::string& response)
{
    // Exactly as long as the answer, so that the sanitizers see any read past it.
    std::vector<char> bytes(response.begin(), response.end());
    // The vector holds no terminating NUL, so the parser has to stop by the length alone. For an
    // empty response data() may be null, with a size of 0.
    return ParseStatusPercent(bytes.data(), bytes.size());
}

TEST(RunStatus, HttpOptionsNameTheLoopbackPortAndPassword)
{
    char out[kHttpOptionsCap];
    ComposeHttpOptions(51234, "aB7vO0fX7rJ9gD1dI3eN", out, sizeof out);
    EXPECT_STREQ("--extraintf=http --http-host=127.0.0.1 --http-port=51234 "
                 "--http-password=aB7vO0fX7rJ9gD1dI3eN ",
                 out);
    // The longest: five digits and 64 characters fit.
    ComposeHttpOptions(65535, std::string(64, 'x').c_str(), out, sizeof out);
    // The options end in a blank so that further arguments can follow directly. Finding it as the
    // last character also proves that the longest text was not cut.
    EXPECT_EQ(' ', out[strlen(out) - 1]);
    // 20 bytes take 19 characters and the NUL: "--extraintf=http" is 16, and the blank and two
    // dashes make 19.
    char small[20];
    ComposeHttpOptions(65535, "secret", small, sizeof small);
    EXPECT_STREQ("--extraintf=http --", small);
}

TEST(RunStatus, Base64AsHttpBasicAuthenticationWantsIt)
{
    // The lengths cover each padding: one byte gives "==", two give "=", three give none. The
    // bytes above 0x7F must be taken as unsigned: FF FE FD splits into the sextets 63, 63, 59 and
    // 61, which are "//79".
    const char* const cases[][2] = {
        {"", ""},         {":", "Og=="},        {":a", "OmE="},
        {":ab", "OmFi"},  {":secret", "OnNlY3JldA=="},
        {"\xFF\xFE\xFD", "//79"},
    };
    for (const auto& c : cases) {
        char out[64];
        EncodeBase64(c[0], out, sizeof out);
        EXPECT_STREQ(c[1], out) << c[0];
    }
    // Room for four characters and the NUL, which is exactly the first group of the encoded text.
    char cut[5];
    EncodeBase64(":secret", cut, sizeof cut);
    EXPECT_STREQ("OnNl", cut);
}

TEST(RunStatus, RequestAsksForTheStatusWithTheRunsPassword)
{
    // The credentials are the Base64 of ":secret", an empty user name before the colon, the same
    // pair as in the encoder's cases above.
    char out[kStatusRequestCap];
    ComposeStatusRequest(8080, "secret", out, sizeof out);
    // HTTP/1.1 without a Connection field, so that VLC keeps the connection.
    EXPECT_STREQ("GET /requests/status.json HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n"
                 "Authorization: Basic OnNlY3JldA==\r\n\r\n",
                 out);
}

// One answer as it comes from the connection, head and body, with the percentage expected of it or
// kNoPercent.
struct AnswerCase {
    const char* Response;
    int Percent;
};

TEST(RunStatus, PercentOfTheOuterPositionOnly)
{
    // Fractions are dropped, not rounded: 0.10748 gives 10. Yet 0.29 must give 29, although 0.29 *
    // 100 in doubles lies just below 29 and a plain cast would make it 28. A tiny positive
    // position is 0 percent, while a position of exactly 0 counts as none.
    const AnswerCase cases[] = {
        // As VLC 3.0.24 answers, in whatever order its members come.
        {"HTTP/1.0 200 OK\r\nContent-Length: 60\r\n\r\n"
         "{\"time\":6,\"length\":60,\"position\":0.10748,\"state\":\"playing\"}",
         10},
        {"HTTP/1.1 200 OK\r\n\r\n{\"information\":{\"category\":{\"meta\":{\"position\":0.9}}},"
         "\"position\": 0.34 ,\"x\":1}",
         34},
        {"HTTP/1.0 200 OK\r\n\r\n{ \"position\" :\n0.92}", 92},
        {"HTTP/1.0 200 OK\r\n\r\n{\"position\":0.29}", 29},
        {"HTTP/1.0 200 OK\r\n\r\n{\"position\":1}", 100},
        {"HTTP/1.0 200 OK\r\n\r\n{\"position\":1.5}", 100},
        {"HTTP/1.0 200 OK\r\n\r\n{\"position\":5e-1}", 50},
        {"HTTP/1.0 200 OK\r\n\r\n{\"position\":1.2E-05}", 0},
        {"HTTP/1.0 200 OK\r\n\r\n{\"position\":0.00001}", 0},
        // No position yet, or none to be had.
        {"HTTP/1.0 200 OK\r\n\r\n{\"position\":0}", kNoPercent},
        {"HTTP/1.0 200 OK\r\n\r\n{\"position\":-0.5}", kNoPercent},
        {"HTTP/1.0 200 OK\r\n\r\n{\"position\":\"0.5\"}", kNoPercent},
        {"HTTP/1.0 200 OK\r\n\r\n{\"position\":null}", kNoPercent},
        {"HTTP/1.0 200 OK\r\n\r\n{\"time\":3}", kNoPercent},
        {"HTTP/1.0 200 OK\r\n\r\n{\"meta\":{\"position\":0.5}}", kNoPercent},
        {"HTTP/1.0 200 OK\r\n\r\n[{\"position\":0.5}]", kNoPercent},
        {"HTTP/1.0 200 OK\r\n\r\n{\"title\":\"\\\"position\\\":0.5\"}", kNoPercent},
        {"HTTP/1.0 200 OK\r\n\r\n{\"title\":\"x\"},\"position\":0.5}", kNoPercent},
        // Not the answer asked for.
        {"HTTP/1.0 401 Unauthorized\r\n\r\n{\"position\":0.5}", kNoPercent},
        {"HTTP/1.0 2000\r\n\r\n{\"position\":0.5}", kNoPercent},
        {"XTTP/1.0 200 OK\r\n\r\n{\"position\":0.5}", kNoPercent},
        {"HTTP/1.0 200 OK\r\n{\"position\":0.5}", kNoPercent},
        {"HTTP/1.0 200 OK", kNoPercent},
        {"", kNoPercent},
        // Cut: the number may be longer than what came.
        {"HTTP/1.0 200 OK\r\n\r\n{\"position\":0.3", kNoPercent},
        {"HTTP/1.0 200 OK\r\n\r\n{\"position\":0.", kNoPercent},
        {"HTTP/1.0 200 OK\r\n\r\n{\"position\"", kNoPercent},
        {"HTTP/1.0 200 OK\r\n\r\n{\"posi", kNoPercent},
    };
    for (const AnswerCase& c : cases)
        EXPECT_EQ(c.Percent, Percent(c.Response)) << c.Response;
}

TEST(RunStatus, HugeAndLongNumbersStayInRange)
{
    const std::string head = std::string(kOk) + "{\"position\":";
    // Exponents far outside the range of a double must neither overflow nor wrap: the huge value
    // is held at 100.
    EXPECT_EQ(100, Percent(head + "1e999999999}"));
    // Still greater than zero, so the answer is 0 and not kNoPercent. Arithmetic that underflows
    // to 0.0 before the test for zero would confuse the two.
    EXPECT_EQ(0, Percent(head + "1e-999999999}"));
    EXPECT_EQ(100, Percent(head + std::string(400, '9') + "}"));
    // 0.12999... is less than 0.13 by far less than a double can tell, and must still give 12 and
    // not 13.
    EXPECT_EQ(12, Percent(head + "0.12" + std::string(400, '9') + "}"));
    // 400 zeros after the point and an exponent of 400 cancel out: the value is 0.12. Neither the
    // digits nor the exponent may be judged alone.
    EXPECT_EQ(12, Percent(head + "0." + std::string(400, '0') + "12e400}"));
    EXPECT_EQ(kNoPercent, Percent(head + "-" + std::string(400, '9') + "}"));
}

// Outside input: random bytes and cut or spliced answers never read past the
// buffer (the sanitizers watch) and give kNoPercent or 0 to 100.
TEST(RunStatus, FuzzedAnswersStayInRange)
{
    // The fixed seed makes each run try the same inputs, so a failure can be repeated.
    std::mt19937 random(19);
    const char* const pieces[] = {kOk, "{", "}", "[", "]", "\"", "\\", "\"position\"", ":", " ",
                                  "0.", "5", "e", "-", ",", "\"time\":3", "HTTP/1.0 200"};
    int found = 0;
    for (int round = 0; round < 20000; ++round) {
        // Two rounds in three start with a good head and an open object, since random text alone
        // would hardly get past the status line. The third tests the head itself.
        std::string text = round % 3 == 0 ? "" : std::string(kOk) + "{";
        const size_t count = random() % 40;
        for (size_t i = 0; i < count; ++i) {
            if (random() % 4 == 0)
                text += static_cast<char>(random() % 256);
            else
                text += pieces[random() % (sizeof pieces / sizeof pieces[0])];
        }
        const int percent = Percent(text);
        EXPECT_TRUE(percent == kNoPercent || (percent >= 0 && percent <= 100)) << text;
        found += percent != kNoPercent;
    }
    // Without this the test would also pass if the parser refused every input.
    EXPECT_GT(found, 0);
}

// The DVD title VLC plays, from its status: the "information" object's own
// "title", not a title of the disc's metadata.
TEST(RunStatus, TheTitlePlayedFromTheInformation)
{
    const struct {
        const char* Body;
        // -1 stands for no title, because 0 is a title number that can be reported.
        int Title;
    } cases[] = {
        {"{\"information\":{\"chapter\":0,\"title\":3,\"category\":{}},\"position\":0.5}", 3},
        {"{\"information\":{\"category\":{\"meta\":{\"title\":\"7\"}},\"title\":12}}", 12},
        {"{\"information\":{\"category\":{\"meta\":{\"title\":7}}}}", -1},
        {"{\"title\":4,\"information\":{}}", -1},
        {"{\"information\":{\"title\":\"4\"}}", -1},
        {"{\"information\":{\"title\":-1}}", -1},
        {"{\"information\":{\"title\":0}}", 0},
        {"{\"information\":{\"title\":5", -1},  // cut: 5 may be 50
        {"{\"information\":[{\"title\":5}]}", -1},
    };
    for (const auto& c : cases) {
        const std::string answer = std::string(kOk) + c.Body;
        EXPECT_EQ(c.Title, ParseStatusTitle(answer.c_str(), answer.size())) << c.Body;
    }
    // The body alone would give title 3; the status 401 must rule it out.
    const char unauthorized[] = "HTTP/1.0 401 Unauthorized\r\n\r\n{\"information\":{\"title\":3}}";
    EXPECT_EQ(-1, ParseStatusTitle(unauthorized, strlen(unauthorized)));
}

// A kept connection carries answer after answer: where one ends is told by
// its Content-Length, and whether VLC keeps it by its head.
TEST(RunStatus, WholeAnswersOnAKeptConnection)
{
    const struct {
        const char* Response;
        size_t Whole;
        // True for a complete HTTP/1.1 head without "Connection: close", even where the body's
        // length is unknown. A head cut before its blank line gives false, as does HTTP/1.0.
        bool Kept;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", 40, true},
        {"HTTP/1.1 200 OK\r\ncontent-length:2\r\n\r\n{}HTTP/1.1", 39, true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n{}", 0, true},  // not all there yet
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n", 0, false},
        {"HTTP/1.1 200 OK\r\n\r\n{}", 0, true},                     // no length: read to the end
        {"HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\n{}", 0, true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n{}", 0, true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}", 59, false},
        {"HTTP/1.0 401 Unauthorized\r\nContent-Length: 2\r\n\r\n{}", 50, false},
    };
    for (const auto& c : cases) {
        const size_t length = strlen(c.Response);
        EXPECT_EQ(c.Whole, WholeAnswerLength(c.Response, length)) << c.Response;
        EXPECT_EQ(c.Kept, AnswerKeepsConnection(c.Response, length)) << c.Response;
    }
}

// The same for the title and the answer's end: in range, and found often.
TEST(RunStatus, FuzzedTitlesAndLengthsStayInRange)
{
    std::mt19937 random(23);
    const char* const pieces[] = {"{", "}", "[", "]", "\"", "\\", "\"information\"", "\"title\"",
                                  ":", " ", "3", "12", ",", "\r\n", "\r\n\r\n", "Content-Length: ",
                                  "Connection: close", "HTTP/1.1 200 OK"};
    int titles = 0, wholes = 0;
    for (int round = 0; round < 20000; ++round) {
        // The same remainder picks head and start: 0 gives neither, 1 opens the information
        // object, 2 stops right before the title's value, so that one digit piece and a delimiter
        // complete it. Both non-empty starts are longer than the 9 bytes the head promises.
        const char* const starts[] = {"", "{\"information\":{", "{\"information\":{\"title\":"};
        std::string text = round % 3 == 0 ? "" : "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n";
        text += starts[round % 3];
        const size_t count = random() % 12;
        for (size_t i = 0; i < count; ++i) {
            if (random() % 4 == 0)
                text += static_cast<char>(random() % 256);
            else
                text += pieces[random() % (sizeof pieces / sizeof pieces[0])];
        }
        const int title = ParseStatusTitle(text.data(), text.size());
        const size_t whole = WholeAnswerLength(text.data(), text.size());
        EXPECT_GE(title, -1);
        // A caller cuts the answer off its buffer by this length, so it may never exceed what was
        // received.
        EXPECT_LE(whole, text.size());
        // Either result is possible for random text; the call is there for its reads only.
        AnswerKeepsConnection(text.data(), text.size());
        titles += title >= 0;
        wholes += whole > 0;
    }
    EXPECT_GT(titles, 0);
    EXPECT_GT(wholes, 0);
}

// A size in bytes and its text in both languages, which differ in the decimal sign alone.
struct SizeCase {
    unsigned long long Bytes;
    const char* English;
    const char* German;
};

TEST(RunStatus, SizesWithOneDecimalFromKilobytes)
{
    // The unit is chosen after rounding: 1048526 bytes would come out as 1024.0 KB and so become
    // 1.0 MB, while 1048524 stays at 1023.9 KB. The largest input is held at 429496729.5 GB, which
    // is 4294967295 tenths, the most that 32 unsigned bits hold.
    const SizeCase cases[] = {
        {2048, "2.0 KB", "2,0 KB"},
        {262144, "256.0 KB", "256,0 KB"},
        {1048524, "1023.9 KB", "1023,9 KB"},
        {1048526, "1.0 MB", "1,0 MB"},  // 1,023.96 KB
        {1048576, "1.0 MB", "1,0 MB"},
        {12897485, "12.3 MB", "12,3 MB"},
        {1073741824ull * 4 + 429496730ull, "4.4 GB", "4,4 GB"},
        {18446744073709551615ull, "429496729.5 GB", "429496729,5 GB"},  // shown at most
        {0, "0.0 KB", "0,0 KB"},
    };
    for (const SizeCase& c : cases) {
        char out[kSizeTextCap];
        FormatByteSize(c.Bytes, false, out, sizeof out);
        EXPECT_STREQ(c.English, out) << c.Bytes;
        FormatByteSize(c.Bytes, true, out, sizeof out);
        EXPECT_STREQ(c.German, out) << c.Bytes;
    }
    // Three characters and the NUL: the cut may fall right behind the decimal point.
    char cut[4];
    FormatByteSize(12897485, false, cut, sizeof cut);
    EXPECT_STREQ("12.", cut);
}

// The note behind "Written: ..." when the mend left files as VLC wrote
// them: one file or several, in both languages and both code pages; none
// when every index was completed; cut at the line's capacity.
TEST(IndexNote, SaysInPlainWordsThatTheIndexWasNotCompleted)
{
    const struct {
        // Left is how many of the Files kept an incomplete index. A single file is spoken of
        // directly; with several the number is named.
        int Left, Files;
        bool German, Utf8;
        const char* Note;
    } cases[] = {
        {1, 1, false, false,
         " (its index could not be completed: seeking in a browser may show the wrong picture)"},
        {1, 4, false, true,
         " (the index of 1 of them could not be completed: seeking in a browser may show the "
         "wrong picture)"},
        {1, 1, true, false,
         " (der Index der Datei konnte nicht erg\xE4nzt werden: ein Browser kann beim Springen an "
         "eine Stelle ein falsches Bild zeigen)"},
        {3, 4, true, true,
         " (bei 3 davon konnte der Index nicht erg\xC3\xA4nzt werden: ein Browser kann beim "
         "Springen an eine Stelle ein falsches Bild zeigen)"},
        {0, 4, false, false, ""},
    };
    for (const auto& c : cases) {
        // Must come before the note is composed: it decides whether the a-umlaut is the one byte
        // E4 or the pair C3 A4.
        SetTextsAreUtf8(c.Utf8);
        char line[512] = "Written: x.mp4 (1.0 MB) on the desktop";
        AppendIndexNote(c.Left, c.Files, c.German, line, sizeof line);
        EXPECT_EQ(std::string("Written: x.mp4 (1.0 MB) on the desktop") + c.Note, line);
    }
    SetTextsAreUtf8(true);
    // The text has 43 characters, so 48 bytes leave room for four more and the NUL, " (de".
    char cut[48] = "Geschrieben: x.mp4 (1,0 MB) auf dem Desktop";
    AppendIndexNote(1, 1, true, cut, sizeof cut);
    EXPECT_STREQ("Geschrieben: x.mp4 (1,0 MB) auf dem Desktop (de", cut);
    // The setting outlives the test, so the UTF-8 choice is taken back for the tests that run
    // after it.
    SetTextsAreUtf8(false);
}

}  // namespace
