// With UTF-8 as the code page, as the program's manifest asks: every built-in
// text in both of its forms, and paths counted in UTF-16 units.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "ControlsOnly.h"
#include "ExpectedLayout.h"
#include "app/StartUp.h"
#include "state/AppState.h"
#include "text/TextOps.h"
#include "vlccmd/Compose.h"
#include "winsvc/FileEnv.h"

namespace {

std::string Encode(const std::wstring& text, UINT codePage)
{
    int n = WideCharToMultiByte(codePage, 0, text.c_str(), -1, NULL, 0, NULL, NULL);
    std::string bytes(n, '\0');
    WideCharToMultiByte(codePage, 0, text.c_str(), -1, &bytes[0], n, NULL, NULL);
    bytes.resize(n - 1);
    return bytes;
}

std::wstring Decode(const std::string& bytes, UINT codePage)
{
    int n = MultiByteToWideChar(codePage, 0, bytes.c_str(), -1, NULL, 0);
    std::wstring text(n, L'\0');
    MultiByteToWideChar(codePage, 0, bytes.c_str(), -1, &text[0], n);
    text.resize(n - 1);
    return text;
}

class Utf8CodePage : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(65001u, GetACP()) << "the manifest did not take"; }
    void TearDown() override
    {
        SetTextsAreUtf8(false);
        AppState.IsGerman = false;
    }
};

TEST_F(Utf8CodePage, TheConversionIsWindowsOwn)
{
    for (int byte = 1; byte < 256; ++byte) {
        const char text[2] = {static_cast<char>(byte), '\0'};
        char out[8];
        Cp1252ToUtf8(text, out, sizeof out);
        EXPECT_EQ(Encode(Decode(text, 1252), CP_UTF8), out) << std::hex << byte;
    }
}

// What CreateControls passed to CreateWindowExA, as the creation hook saw it.
std::vector<std::string> gControlTexts;

void RecordText(const CREATESTRUCTA* cs)
{
    gControlTexts.push_back(cs->lpszName ? cs->lpszName : "");
}

std::vector<std::string> ControlTexts()
{
    gControlTexts.clear();
    FillDialogTemplate(1.0, 1.0);
    DestroyWindow(CreateControlsOnly(RecordText));
    return gControlTexts;
}

// Each text as the program holds it in both code pages: the Windows-1252
// bytes of old, and their UTF-8 form.
struct BuiltIn {
    std::string Name;
    std::wstring Text;
    std::string Cp1252, Utf8;  // as the program gives it in each code page
};

std::vector<BuiltIn> BuiltInTexts()
{
    static const wchar_t* const kMethods[2][kMethodCount] = {
        {L"1\u00A0-\u00A0\u00A0DVD 1:1 VOB-Copy (including all streams)",
         L"2\u00A0-\u00A0\u00A0MP2  MPEG-2 - 720\u00D7" L"576/480 - Fast HQ, for further editing",
         L"3\u00A0-\u00A0\u00A0MP4  h264 / aac (or ac3)  - 720\u00D7" L"576/480",
         L"4\u00A0-\u00A0\u00A0MP4  h264 / aac (or ac3)  - adapt vb=nnn, fps=nn, scale=1.0",
         L"5\u00A0-\u00A0\u00A0mp3 (audio only)"},
        {L"1\u00A0-\u00A0\u00A0DVD 1:1 VOB-Kopie (mit allen Streams)",
         L"2\u00A0-\u00A0\u00A0MP2  MPEG-2 - 720\u00D7" L"576/480 - HQ, schnell, f\u00FCr Nachbearbeitung",
         L"3\u00A0-\u00A0\u00A0MP4  h264 / aac | ac3 - 720\u00D7" L"576/480",
         L"4\u00A0-\u00A0\u00A0MP4  h264 / aac | ac3 - Anpassen: vb=nnn, fps=nn, scale=1.0",
         L"5\u00A0-\u00A0\u00A0mp3 (nur Audio)"},
    };
    std::vector<BuiltIn> texts;
    for (int language = 0; language < 2; ++language) {
        AppState.IsGerman = language == 1;
        std::string forms[2][2];  // by code page: the help box, a caption
        for (int utf8 = 0; utf8 < 2; ++utf8) {
            SetTextsAreUtf8(utf8 == 1);
            ComposeAboutText();
            forms[utf8][0] = AppState.AboutText;
            forms[utf8][1] = Localized("Got file:", "Gew\xE4hlte Datei:");
        }
        SetTextsAreUtf8(false);
        const char* tag = language == 1 ? " (German)" : " (English)";
        texts.push_back({std::string("help box") + tag,
                         language == 1 ? L"Tesmora - DVD kopieren mit VLC\r\n" : L"Tesmora - Copy DVDs with VLC\r\n",
                         forms[0][0], forms[1][0]});
        texts.push_back({std::string("chosen-file caption") + tag,
                         language == 1 ? L"Gew\u00E4hlte Datei:" : L"Got file:", forms[0][1], forms[1][1]});
        for (int method = 0; method < kMethodCount; ++method) {
            const char* caption = MethodNames[language][method];
            SetTextsAreUtf8(true);
            std::string utf8 = BuiltInText(caption);
            SetTextsAreUtf8(false);
            texts.push_back({"method " + std::to_string(method + 1) + tag, kMethods[language][method],
                             BuiltInText(caption), utf8});
        }
    }
    AppState.IsGerman = false;
    return texts;
}

TEST_F(Utf8CodePage, EveryBuiltInTextInBothForms)
{
    for (const BuiltIn& text : BuiltInTexts()) {
        SCOPED_TRACE(text.Name);
        if (text.Name.compare(0, 8, "help box") == 0) {
            // The whole help box: its first line is known, the rest checked by its forms.
            EXPECT_EQ(0u, Decode(text.Cp1252, 1252).find(text.Text));
            EXPECT_EQ(Decode(text.Cp1252, 1252), Decode(text.Utf8, CP_UTF8));
            EXPECT_NE(std::string::npos, text.Utf8.find("\xC2\xA0\xC2\xA0\xC2\xA0"));
            continue;
        }
        EXPECT_EQ(Encode(text.Text, 1252), text.Cp1252);
        EXPECT_EQ(Encode(text.Text, CP_UTF8), text.Utf8);
    }
    // Every control's text, in both languages. (A window of this program's
    // turns Windows-1252 bytes into replacement characters, so the other form
    // is the layout test's, in a program of the code page of old.)
    for (int language = 0; language < 2; ++language) {
        AppState.IsGerman = language == 1;
        SetTextsAreUtf8(true);
        std::vector<std::string> texts = ControlTexts();
        ASSERT_EQ(22u, texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            const ExpectedControl& e = kExpectedControls[i];
            EXPECT_EQ(Encode(Decode(language == 1 ? e.German : e.English, 1252), CP_UTF8), texts[i]) << i;
        }
    }
}

std::string TempFolder()
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "tesmora-utf8\\";
    CreateDirectoryW(Decode(folder, CP_UTF8).c_str(), NULL);
    return folder;
}

// "Open with" takes a path of 259 units, not one of 260, however many bytes
// its UTF-8 takes.
TEST_F(Utf8CodePage, TheFileTesmoraIsOpenedWithMayHave259Units)
{
    const std::string folder = TempFolder();
    const size_t base = Decode(folder, CP_UTF8).size();
    const struct {
        const char* Character;  // UTF-8
        size_t Units;
    } characters[] = {{"a", 1}, {"\xC5\x81", 1}, {"\xE6\x97\xA5", 1}, {"\xF0\x9F\x98\x80", 2}};
    for (const auto& c : characters) {
        for (size_t units : {258u, 259u, 260u}) {
            SCOPED_TRACE(std::string(c.Character) + " " + std::to_string(units));
            // Folders of 40 units and a name fill the path with this
            // character, and a plain letter where it takes two units and one
            // is left: a file system takes 255 bytes a name.
            std::string path = folder;
            size_t length = base;
            size_t inName = 0;
            while (length + c.Units <= units - 4) {
                if (inName + c.Units > 40) {
                    path += "\\";
                    CreateDirectoryW(Decode(path, CP_UTF8).c_str(), NULL);
                    ++length;
                    inName = 0;
                    continue;
                }
                path += c.Character;
                length += c.Units;
                inName += c.Units;
            }
            while (length < units - 4) {
                path += "x";
                ++length;
            }
            path += ".vob";
            ASSERT_EQ(units, Decode(path, CP_UTF8).size());
            HANDLE file = CreateFileW(Decode(path, CP_UTF8).c_str(), GENERIC_WRITE, 0, NULL,
                                      CREATE_ALWAYS, 0, NULL);
            ASSERT_NE(INVALID_HANDLE_VALUE, file);
            CloseHandle(file);
            EXPECT_EQ(units, PathUnits(path.c_str()));
            std::vector<char*> argv = {const_cast<char*>("Tesmora.exe"), const_cast<char*>(path.c_str()),
                                       NULL};
            char out[kPathTextCap];
            EXPECT_EQ(units <= 259, FileFromArguments(2, argv.data(), out, sizeof out));
            EXPECT_EQ(units <= 259 ? path : "", out);
            DeleteFileW(Decode(path, CP_UTF8).c_str());
        }
    }
}

TEST_F(Utf8CodePage, APathIsExpandedInUtf8)
{
    const std::string profile = "C:\\users\\\xC5\x81ukasz \xE6\x9D\x8E \xF0\x9F\x98\x80";
    SetEnvironmentVariableW(L"TESMORA_PROFILE", Decode(profile, CP_UTF8).c_str());
    char text[kPathTextCap] = "%TESMORA_PROFILE%\\Desktop";
    ExpandEnv(text, sizeof text);
    EXPECT_EQ(profile + "\\Desktop", text);
}

}  // namespace
