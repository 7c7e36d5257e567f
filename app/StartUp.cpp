/*
 * Fills the shared AppState record with what the main window needs, then runs that window as a
 * modal dialog and ends the process. The order in PrepareAppState matters: initial values come
 * first because later steps write over them, and the screen is measured before the dialog's size
 * is derived from it. The language is settled before the help text is composed, since Localized
 * chooses by AppState.IsGerman.
 */
#include "app/StartUp.h"

#include <string.h>

#include "res/Version.h"

#include "state/AppState.h"
#include "text/TextOps.h"
#include "ui/MainDialog.h"
#include "winsvc/FileEnv.h"

namespace {

// Primary language ids whose users get PAL by default, bit n for id n.
const DWORD kPalLanguagesLow = 0xAF39DDE4;   // ids 0 to 31
const DWORD kPalLanguagesHigh = 0x00000010;  // ids 32 to 63: only 36

// The help box's lines; what both languages share is kept once.
const char kAboutHead[] =
    "\r\n"
    "Version " TESMORA_VERSION_TEXT "\r\n"
    "tesmora@tavrin.example\r\n"
    "\r\n"
    "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\r\n";

const char kAboutLinesEnglish[] =
    "- Copy DVD-Videos using VLC, freely available\r\n"
    "\xA0\xA0\xA0here:\thttps://www.videolan.org/vlc/\r\n"
    "- Convert Videos to PAL / NTSC\r\n"
    "- Transcode Movies to MP4/h264\r\n";

const char kAboutLinesGerman[] =
    "- DVD-Videos kopieren mit VLC (freie Software)\r\n"
    "\xA0\xA0\xA0hier:\thttps://www.videolan.org/vlc/\r\n"
    "- PAL / NTSC Video konvertieren\r\n"
    "- Filme zu MP4/h264 transkodieren\r\n";

const char kAboutBuilt[] =
    "- Written in C++, built with MinGW-w64\r\n"
    "\r\n";

const char kAboutHintEnglish[] =
    "Hint: open the Title list to see each title's length\r\n"
    "and chapters; the longest is usually the film. Audio\r\n"
    "and Subtitle name each track's language.\r\n"
    "A series' episodes: the last item under Title.";

// A hex escape takes in every hex digit after it. Here \xE4 ends at the n that follows; before a
// letter from a to f the string would have to be split.
const char kAboutHintGerman[] =
    "Tipp: Die Titel-Liste zeigt L\xE4nge und Kapitel jedes\r\n"
    "Titels, der l\xE4ngste ist meist der Film. Audio und\r\n"
    "Untertitel nennen die Sprache jeder Spur.\r\n"
    "Folgen einer Serie: letzter Titel-Eintrag.";

// The test for length 0 keeps dir[n - 1] inside the buffer; an empty text becomes a lone
// backslash.
void EnsureTrailingBackslash(char* dir, size_t cap)
{
    size_t n = strlen(dir);
    if (n == 0 || dir[n - 1] != '\\')
        AppendText(dir, cap, "\\");
}

// 96 dots per inch count as scale 1.0, so 144 give 1.5.
void MeasureScreen()
{
    HDC screen = GetDC(NULL);
    AppState.DpiScaleX = GetDeviceCaps(screen, LOGPIXELSX) / 96.0;
    AppState.DpiScaleY = GetDeviceCaps(screen, LOGPIXELSY) / 96.0;
    ReleaseDC(NULL, screen);
}

}  // namespace

bool IsPalLanguage(unsigned primaryLanguageId)
{
    // Without this limit the remainder below would wrap: id 68 would test bit 4 of the high word
    // and pass for 36.
    if (primaryLanguageId > 36)
        return false;
    DWORD word = primaryLanguageId < 32 ? kPalLanguagesLow : kPalLanguagesHigh;
    // Id 7 tests bit 7 of the low word, which is set; id 9 tests bit 9, which is clear.
    return ((word >> (primaryLanguageId % 32)) & 1) != 0;
}

bool IsGermanLanguage(unsigned primaryLanguageId)
{
    return primaryLanguageId == LANG_GERMAN;
}

// The scale must not be 0. Units above 32767 turn negative in the cast to short.
WORD ScaleDialogUnits(WORD units, double scale)
{
    // Truncated toward zero, never rounded: 280 at 1.5 gives 186.
    long double quotient = static_cast<long double>(static_cast<short>(units)) / scale;
    return static_cast<WORD>(static_cast<int>(quotient));
}

void FillDialogTemplate(double dpiScaleX, double dpiScaleY)
{
    DLGTEMPLATE* header = &AppState.DialogTemplate.Header;
    header->style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_CENTER | DS_3DLOOK;
    header->dwExtendedStyle = WS_EX_APPWINDOW | WS_EX_DLGMODALFRAME;
    // With a count of 0 the dialog manager creates no controls from the template.
    header->cdit = 0;
    header->x = 0;
    header->y = 0;
    header->cx = static_cast<short>(ScaleDialogUnits(280, dpiScaleX));
    header->cy = static_cast<short>(ScaleDialogUnits(110, dpiScaleY));
}

void SetLanguage(LANGID userLanguage)
{
    unsigned primary = PRIMARYLANGID(userLanguage);
    AppState.PalByLocale = IsPalLanguage(primary);
    // PalMode is only ever raised here, so any other language leaves the value it had.
    if (AppState.PalByLocale)
        AppState.PalMode = 1;
    AppState.IsGerman = IsGermanLanguage(primary);
}

void SetProgramFilesDirs()
{
    char* files = AppState.ProgramFilesDir;
    CopyText(files, kPathTextCap, "%ProgramFiles%");
    ExpandEnv(files, kPathTextCap);
    // Catches an empty result too, as its terminator is 0. The unsigned cast keeps bytes from 128
    // up from counting as negative and so as below 32.
    if (static_cast<unsigned char>(files[0]) < 32)
        CopyText(files, kPathTextCap, "C:\\Progra~1");
    EnsureTrailingBackslash(files, kPathTextCap);

    char* files64 = AppState.ProgramW6432Dir;
    CopyText(files64, kPathTextCap, "%ProgramW6432%");
    ExpandEnv(files64, kPathTextCap);
    EnsureTrailingBackslash(files64, kPathTextCap);
}

void ComposeAboutText()
{
    char* about = AppState.AboutText;
    // Copying rather than appending starts the text afresh, so a second call does not double it.
    CopyText(about, kAboutTextCap,
             Localized("Tesmora - Copy DVDs with VLC", "Tesmora - DVD kopieren mit VLC"));
    AppendText(about, kAboutTextCap, "\r\n");
    AppendText(about, kAboutTextCap, kAboutHead);
    AppendText(about, kAboutTextCap, Localized(kAboutLinesEnglish, kAboutLinesGerman));
    AppendText(about, kAboutTextCap, kAboutBuilt);
    AppendText(about, kAboutTextCap, Localized(kAboutHintEnglish, kAboutHintGerman));
}

void PrepareAppState()
{
    // A manifest asks for UTF-8, which Windows grants from 10 version 1903.
    SetTextsAreUtf8(GetACP() == CP_UTF8);
    InitAppState();
    memset(&AppState.DialogTemplate.Header, 0, sizeof AppState.DialogTemplate.Header);
    MeasureScreen();
    FillDialogTemplate(AppState.DpiScaleX, AppState.DpiScaleY);
    SetLanguage(GetUserDefaultLangID());
    SetProgramFilesDirs();
    ComposeAboutText();
}

void StartUp()
{
    PrepareAppState();
    DialogBoxIndirectParamA(GetModuleHandleA(NULL), &AppState.DialogTemplate.Header, NULL,
                            MainDialogProc, 0);
    // Reached once the dialog has closed or could not be created; its result is ignored, so the
    // exit code is 0 either way.
    ExitProcess(0);
}
