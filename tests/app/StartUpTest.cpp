/*
 * Checks the start-up functions one by one through the AppState record they fill: language and PAL
 * default, dialog template, Program Files folders, help text and first values. A test sets an
 * input such as the language flag, a scale or an environment variable, calls the function and
 * reads the field it wrote. The record and the environment are shared by the whole process, so the
 * tests that touch the flag end with English, and those that change a variable save it first and
 * set it again.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "app/StartUp.h"
#include "state/AppState.h"

namespace {

struct LanguageCase {
    LANGID Id;
    bool German;
    int PalMode;
};

TEST(StartUp, UserLanguageDecidesInterfaceAndPalDefault)
{
    // The low ten bits of a LANGID are the primary language and the rest the sublanguage: 0x0807 &
    // 0x3FF is 7, 0x0C0C & 0x3FF is 12. The plain decimal cases have a sublanguage of zero.
    const LanguageCase cases[] = {
        {0x0807, true, 1},   // German (Switzerland)
        {0x0407, true, 1},   // German (Germany): the sublanguage does not matter
        {0x0809, false, 0},  // English (United Kingdom): English is not a PAL language
        {0x0409, false, 0},
        {0x0C0C, false, 1},  // French (Canada): only the primary language counts
        {22, false, 0},      // Portuguese
        {34, false, 0},      // Ukrainian
        {36, false, 1},      // Slovenian, the one member above 31
        {37, false, 0},      // Estonian: nothing above 36 is PAL
    };
    for (const LanguageCase& c : cases) {
        // Cleared for each case, so that a 1 left by the case before cannot pass for this one's
        // result.
        AppState.PalMode = 0;
        SetLanguage(c.Id);
        EXPECT_EQ(c.German, AppState.IsGerman) << std::hex << c.Id;
        EXPECT_EQ(c.PalMode, AppState.PalMode) << std::hex << c.Id;
        EXPECT_EQ(c.PalMode == 1, AppState.PalByLocale) << std::hex << c.Id;
    }
    AppState.IsGerman = false;
}

TEST(StartUp, PalLanguageSetIsExactlyTheTabledIds)
{
    const unsigned pal[] = {2, 5, 6, 7, 8, 10, 11, 12, 14, 15, 16, 19, 20, 21,
                            24, 25, 26, 27, 29, 31, 36};
    // Covers every value that the ten bits of a primary language can hold, so an id missing from
    // the set and one too many both fail.
    for (unsigned id = 0; id < 1024; ++id) {
        bool expected = false;
        for (unsigned p : pal)
            expected = expected || p == id;
        EXPECT_EQ(expected, IsPalLanguage(id)) << id;
    }
}

TEST(StartUp, TemplateShrinksWithDotsPerInchTruncated)
{
    // The size at 96 dots, 280 by 110, is divided by the scale and its fraction cut off. At 144
    // dots 280 / 1.5 = 186.67 gives 186, and at 168 dots 110 / 1.75 = 62.86 gives 62, where
    // rounding would give 187 and 63.
    struct DpiCase {
        int Dpi;
        WORD Cx;
        WORD Cy;
    } cases[] = {{96, 280, 110}, {120, 224, 88}, {144, 186, 73}, {168, 160, 62}, {192, 140, 55}};
    for (const DpiCase& c : cases) {
        double scale = c.Dpi / 96.0;
        FillDialogTemplate(scale, scale);
        const DLGTEMPLATE& t = AppState.DialogTemplate.Header;
        EXPECT_EQ(c.Cx, static_cast<WORD>(t.cx)) << c.Dpi;
        EXPECT_EQ(c.Cy, static_cast<WORD>(t.cy)) << c.Dpi;
        EXPECT_EQ(0x10CA0804u, t.style);
        EXPECT_EQ(0x00040001u, t.dwExtendedStyle);
        // With no items in the template the dialog manager creates no controls; they are made in
        // code afterwards.
        EXPECT_EQ(0, t.cdit);
        EXPECT_EQ(0, t.x);
        EXPECT_EQ(0, t.y);
    }
    // 1.25 has an exact binary form, so 280 / 1.25 is exactly 224 and truncation cannot turn it
    // into 223.
    EXPECT_EQ(1.25, 120 / 96.0);
}

TEST(StartUp, DialogTemplateIsTwentyFourAlignedBytesWithoutStrings)
{
    // A DLGTEMPLATE takes 18 bytes and the three words behind it 6. Those words, all zero, mean no
    // menu, the standard dialog class and no title; Windows wants the whole block on a 4-byte
    // boundary.
    EXPECT_EQ(24u, sizeof(DialogTemplateBlock));
    EXPECT_EQ(0u, reinterpret_cast<UINT_PTR>(&AppState.DialogTemplate) % 4);
    EXPECT_EQ(0, AppState.DialogTemplate.Menu);
    EXPECT_EQ(0, AppState.DialogTemplate.WindowClass);
    EXPECT_EQ(0, AppState.DialogTemplate.Title);
}

// NULL deletes the variable, which is a different case from an empty value. The result is a copy,
// as the next call overwrites the field.
std::string ProgramFilesDirWith(const char* value)
{
    SetEnvironmentVariableA("ProgramFiles", value);
    SetProgramFilesDirs();
    return AppState.ProgramFilesDir;
}

TEST(StartUp, ProgramFilesFolderEndsInOneBackslash)
{
    char saved[MAX_PATH] = "";
    GetEnvironmentVariableA("ProgramFiles", saved, MAX_PATH);
    EXPECT_EQ("D:\\Apps\\", ProgramFilesDirWith("D:\\Apps"));
    EXPECT_EQ("D:\\Apps\\", ProgramFilesDirWith("D:\\Apps\\"));
    // An empty value and one that begins with a tab both end in the fixed folder. A deleted
    // variable does not: its name stays unexpanded and still gets the backslash.
    EXPECT_EQ("C:\\Progra~1\\", ProgramFilesDirWith(""));
    EXPECT_EQ("C:\\Progra~1\\", ProgramFilesDirWith("\tX"));
    EXPECT_EQ("%ProgramFiles%\\", ProgramFilesDirWith(NULL));
    SetEnvironmentVariableA("ProgramFiles", saved);
}

TEST(StartUp, UndefinedProgramW6432StaysUnexpanded)
{
    char saved[MAX_PATH] = "";
    // The call returns 0 for a variable that does not exist, and the last line then deletes it
    // again instead of leaving it behind empty.
    bool defined = GetEnvironmentVariableA("ProgramW6432", saved, MAX_PATH) != 0;
    SetEnvironmentVariableA("ProgramW6432", NULL);
    SetProgramFilesDirs();
    EXPECT_STREQ("%ProgramW6432%\\", AppState.ProgramW6432Dir);
    SetEnvironmentVariableA("ProgramW6432", "E:\\Programs");
    SetProgramFilesDirs();
    EXPECT_STREQ("E:\\Programs\\", AppState.ProgramW6432Dir);
    SetEnvironmentVariableA("ProgramW6432", defined ? saved : NULL);
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // A text shorter than the prefix is compared at its own length and so does not match; no size
    // check is needed.
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    // The size check must come first: for a shorter text the subtraction would wrap around and
    // compare would throw.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

TEST(StartUp, AboutTextInBothLanguages)
{
    AppState.IsGerman = true;
    ComposeAboutText();
    // Copied at once, because the second ComposeAboutText writes into the same buffer.
    std::string german = AppState.AboutText;
    AppState.IsGerman = false;
    ComposeAboutText();
    std::string english = AppState.AboutText;

    EXPECT_TRUE(StartsWith(german, "Tesmora - DVD kopieren mit VLC\r\n\r\nVersion 2.6.0.1\r\n"));
    EXPECT_TRUE(EndsWith(german, "\r\n\r\nTipp: Die Titel-Liste zeigt L\xE4nge und Kapitel jedes\r\n"
                                 "Titels, der l\xE4ngste ist meist der Film. Audio und\r\n"
                                 "Untertitel nennen die Sprache jeder Spur.\r\n"
                                 "Folgen einer Serie: letzter Titel-Eintrag."));
    EXPECT_TRUE(StartsWith(english, "Tesmora - Copy DVDs with VLC\r\n\r\nVersion 2.6.0.1\r\n"));
    EXPECT_TRUE(EndsWith(english, "\r\n\r\nHint: open the Title list to see each title's length\r\n"
                                  "and chapters; the longest is usually the film. Audio\r\n"
                                  "and Subtitle name each track's language.\r\n"
                                  "A series' episodes: the last item under Title."));
    EXPECT_NE(std::string::npos, english.find("\r\n\xA0\xA0\xA0here:\thttps://"));
    EXPECT_NE(std::string::npos, german.find("\r\n\xA0\xA0\xA0hier:\thttps://"));
    EXPECT_NE(std::string::npos,
              english.find("\r\n\r\n-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\r\n- Copy"));
    // 15 lines in each language after the title line.
    auto lines = [](const std::string& s) {
        // Counts line breaks plus one, so 15 breaks give 16; the search goes on two characters
        // further, behind the break just found.
        size_t n = 1;
        for (size_t p = s.find("\r\n"); p != std::string::npos; p = s.find("\r\n", p + 2))
            ++n;
        return n;
    };
    EXPECT_EQ(16u, lines(english));
    EXPECT_EQ(16u, lines(german));
    // At most 512 characters: even at two bytes for each, 1024 and the terminator would fit the
    // 1025 bytes of AboutText.
    EXPECT_LT(english.size(), 513u);
    EXPECT_LT(german.size(), 513u);
}

TEST(StartUp, LocalizedReturnsOneOfItsArgumentsUncopied)
{
    const char* en = "en";
    const char* de = "de";
    AppState.IsGerman = true;
    // On two char pointers EXPECT_EQ compares the addresses, not the letters, which is what shows
    // that nothing was copied.
    EXPECT_EQ(de, Localized(en, de));
    AppState.IsGerman = false;
    EXPECT_EQ(en, Localized(en, de));
}

TEST(StartUp, InitialStateOfTheRecord)
{
    InitAppState();  // the first thing start-up does
    EXPECT_STREQ("mp4a,ab=128,channels=2", AppState.AudioCodecSpec);
    EXPECT_STREQ("", AppState.VideoFile);
    EXPECT_EQ(0, AppState.DriveInt);
    EXPECT_EQ(0, AppState.LastMethod);
    EXPECT_FALSE(AppState.UseAc3);
    EXPECT_FALSE(AppState.IsBusy);
    EXPECT_FALSE(AppState.ModalOpen);
    // These sizes count the terminator, so OutputFile has room for 1024 characters.
    EXPECT_EQ(8192u, sizeof AppState.ParamsText);
    EXPECT_EQ(9399u, sizeof AppState.CommandLine);
    EXPECT_EQ(1025u, sizeof AppState.OutputFile);
    EXPECT_EQ(1025u, sizeof AppState.AboutText);
    EXPECT_EQ(256u, sizeof AppState.AudioCodecSpec);
}

}  // namespace
