/*
 * Checks the file and environment helpers on real files, folders and variables, mostly at their
 * limits. The file tests work in one folder under the temporary path, which TempFolder makes on
 * demand and no test here removes, so a name expected to be missing must not be created by another
 * test. Variables set for ExpandEnv last as long as the process, so tests that share a name set it
 * themselves first. Known bytes past a stated capacity reveal a write beyond it.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "text/TextOps.h"
#include "winsvc/FileEnv.h"

namespace {

// The result ends in a backslash, so callers append a name directly. The folder may exist already;
// the failure of CreateDirectoryA is then of no matter.
std::string TempFolder()
{
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    std::string folder = std::string(path) + "tesmora-fileenv\\";
    CreateDirectoryA(folder.c_str(), NULL);
    return folder;
}

// Makes an empty file. Inside this namespace the name hides the Win32 function, which has to be
// called as ::WriteFile. A failed assertion leaves this helper but not the test that called it.
void WriteFile(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
}

TEST(FileExists, FilesCountFoldersAndMissingEntriesDoNot)
{
    std::string folder = TempFolder();
    std::string plain = folder + "plain.vob";
    std::string hidden = folder + "hidden.vob";
    std::string sub = folder + "sub";
    WriteFile(plain);
    WriteFile(hidden);
    SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
    CreateDirectoryA(sub.c_str(), NULL);

    EXPECT_TRUE(FileExists(plain.c_str()));
    EXPECT_TRUE(FileExists(hidden.c_str()));
    EXPECT_FALSE(FileExists(sub.c_str()));
    EXPECT_FALSE(FileExists((folder + "missing.vob").c_str()));
    EXPECT_FALSE(FileExists(""));
    // The path is a search pattern: a wildcard matching a file counts.
    EXPECT_TRUE(FileExists((folder + "plain.*").c_str()));
}

TEST(ReadFileSize, SizesOfFilesOnlyAndFolders)
{
    std::string folder = TempFolder();
    std::string empty = folder + "empty.vob";
    std::string sized = folder + "sized.vob";
    WriteFile(empty);
    HANDLE file = CreateFileA(sized.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    std::string block(3000, 'b');
    DWORD written = 0;
    ::WriteFile(file, block.data(), static_cast<DWORD>(block.size()), &written, NULL);
    CloseHandle(file);

    // Starts at a value no file here has, so that the 0 for the empty file must come from the
    // call.
    unsigned long long bytes = 99;
    EXPECT_TRUE(ReadFileSize(empty.c_str(), &bytes));
    EXPECT_EQ(0u, bytes);
    EXPECT_TRUE(ReadFileSize(sized.c_str(), &bytes));
    EXPECT_EQ(3000u, bytes);
    // A folder or a missing file has no size; a pattern names no file here.
    EXPECT_FALSE(ReadFileSize(folder.c_str(), &bytes));
    // The failed call has cleared the 3000 left by the one before it.
    EXPECT_EQ(0u, bytes);
    EXPECT_FALSE(ReadFileSize((folder + "missing.vob").c_str(), &bytes));
    EXPECT_FALSE(ReadFileSize((folder + "sized.*").c_str(), &bytes));

    EXPECT_TRUE(FolderExists(folder.c_str()));
    // The same folder without its trailing backslash, which substr cuts off.
    EXPECT_TRUE(FolderExists(folder.substr(0, folder.size() - 1).c_str()));
    EXPECT_FALSE(FolderExists(sized.c_str()));
    EXPECT_FALSE(FolderExists((folder + "missing").c_str()));
    EXPECT_FALSE(FolderExists(""));
}

// One command line and what becomes of it. Cap is the capacity the call is told, the terminating
// NUL included; Expected is the buffer's text afterwards, empty when the file is refused.
struct ArgumentsCase {
    const char* Name;
    std::vector<std::string> Args;  // after the program's own name
    size_t Cap;
    bool Taken;
    std::string Expected;
};

TEST(FileFromArguments, OneExistingFileWithinTheLimit)
{
    std::string folder = TempFolder();  // ends in a backslash
    WriteFile(folder + "My Film.vob");
    char previous[MAX_PATH];
    // The current folder belongs to the whole process, so it is kept here and put back after the
    // last case.
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    const std::string full = folder + "My Film.vob";
    const ArgumentsCase cases[] = {
        {"full path", {full}, 260, true, full},
        {"relative to the current folder", {"My Film.vob"}, 260, true, full},
        {"dotted", {".\\sub\\..\\My Film.vob"}, 260, true, full},
        {"no argument", {}, 260, false, ""},
        {"two arguments", {full, full}, 260, false, ""},
        {"missing", {folder + "None.vob"}, 260, false, ""},
        {"a folder", {folder}, 260, false, ""},
        {"a pattern", {folder + "My*.vob"}, 260, false, ""},
        {"empty", {""}, 260, false, ""},
        {"just within the limit", {full}, full.size() + 1, true, full},
        // Too long for the buffer: nothing rather than a cut path.
        {"one over the limit", {full}, full.size(), false, ""},
    };
    // The dotted case passes through this folder; making it here lets the test run without the
    // others.
    CreateDirectoryA((folder + "sub").c_str(), NULL);
    for (const ArgumentsCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Built as main receives it: the program's name, the arguments and a closing NULL that the
        // count leaves out. Without arguments that is a count of 1.
        std::vector<char*> argv = {const_cast<char*>("Tesmora.exe")};
        for (const std::string& arg : c.Args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(NULL);
        // Eight bytes more than the call is told of, all marked. They must still be marked
        // afterwards, and a refused call must have written an empty text, or the marks would show
        // up in the comparison.
        std::string out(c.Cap + 8, '#');
        EXPECT_EQ(c.Taken, FileFromArguments(static_cast<int>(argv.size() - 1), argv.data(),
                                             &out[0], c.Cap));
        EXPECT_EQ(c.Expected, out.c_str());
        EXPECT_EQ(std::string(8, '#'), out.substr(c.Cap));
    }
    SetCurrentDirectoryA(previous);
}

// Expands in a buffer of its own, since ExpandEnv replaces the text in place. Its result is
// dropped here; SaysWhetherTheWholeExpansionIsThere checks it.
std::string Expanded(const char* text)
{
    char buffer[kPathTextCap];
    lstrcpynA(buffer, text, sizeof buffer);
    ExpandEnv(buffer, sizeof buffer);
    return buffer;
}

TEST(ExpandEnv, ExpandsKnownVariablesAndLeavesTheRest)
{
    char profile[MAX_PATH];
    ASSERT_NE(0u, GetEnvironmentVariableA("USERPROFILE", profile, MAX_PATH));
    EXPECT_EQ(std::string(profile) + "\\Desktop", Expanded("%USERPROFILE%\\Desktop"));
    // A NULL value removes the variable, should the environment have brought one along.
    SetEnvironmentVariableA("TESMORA_UNDEFINED", NULL);
    EXPECT_EQ("%TESMORA_UNDEFINED%\\x", Expanded("%TESMORA_UNDEFINED%\\x"));
    EXPECT_EQ("", Expanded(""));
}

TEST(ExpandEnv, AnExpansionLongerThan1024CharactersLeavesTheTextUnchanged)
{
    // The limit counts characters without the NUL: 1024 still expand, 1025 do not, and the text
    // then keeps its percent signs instead of a cut value.
    std::string fits(1024, 'f');
    std::string over(1025, 'o');
    std::string longest(1600, 'x');
    SetEnvironmentVariableA("TESMORA_FITS", fits.c_str());
    SetEnvironmentVariableA("TESMORA_OVER", over.c_str());
    SetEnvironmentVariableA("TESMORA_FAR", longest.c_str());
    EXPECT_EQ(fits, Expanded("%TESMORA_FITS%"));
    EXPECT_EQ("%TESMORA_OVER%", Expanded("%TESMORA_OVER%"));
    EXPECT_EQ("%TESMORA_FAR%", Expanded("%TESMORA_FAR%"));
}

TEST(ExpandEnv, SaysWhetherTheWholeExpansionIsThere)
{
    SetEnvironmentVariableA("TESMORA_FITS", std::string(1024, 'f').c_str());
    SetEnvironmentVariableA("TESMORA_OVER", std::string(1025, 'o').c_str());
    char buffer[kPathTextCap];
    // A text with nothing to expand counts as whole. The middle one reports false because its
    // value is one character over the limit.
    for (auto c : {std::make_pair("%TESMORA_FITS%", true), std::make_pair("%TESMORA_OVER%", false),
                   std::make_pair("plain", true)}) {
        lstrcpyA(buffer, c.first);
        EXPECT_EQ(c.second, ExpandEnv(buffer, sizeof buffer)) << c.first;
    }
    lstrcpyA(buffer, "%TESMORA_FITS%");
    EXPECT_FALSE(ExpandEnv(buffer, 100));  // cut at the caller's capacity
}

// What can be handed to VLC as an output, before it starts.
TEST(OutputPathFits, FullPathsWithinTheProgramsBuffers)
{
    // "C:\" takes three bytes, so this path has exactly kMaxOutputPathBytes; one more letter must
    // be refused.
    const std::string longest = "C:\\" + std::string(kMaxOutputPathBytes - 3, 'x');
    // A full path starts with a drive letter, colon and backslash, or with two backslashes and a
    // server's name. Paths that depend on a current drive or folder are refused, as are three
    // leading backslashes.
    const struct {
        std::string Path;
        bool Fits;
    } cases[] = {
        {"C:\\users\\anna\\Desktop\\Tesmora-Transcoded.mp4", true},
        {"d:\\x.mp4", true},
        {"\\\\server\\home\\anna\\Desktop\\x.mp4", true},
        {longest, true},
        {longest + "x", false},
        {"%USERPROFILE%\\Desktop\\Tesmora-Transcoded.mp4", false},  // not expanded
        {"Desktop\\x.mp4", false},
        {"C:x.mp4", false},
        {"\\x.mp4", false},
        {"\\\\\\x.mp4", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Fits, OutputPathFits(c.Path.c_str())) << c.Path.substr(0, 40);
}

TEST(ExpandEnv, CutsAtTheCallersCapacity)
{
    // Just holds the 11 characters of the variable's reference and the NUL. Told of 8 bytes,
    // ExpandEnv may write 7 characters and a NUL, so the reference's last three characters, from
    // index 8 on, must survive.
    char buffer[12];
    lstrcpyA(buffer, "%TESMORA_S%");
    SetEnvironmentVariableA("TESMORA_S", "C:\\a-long-folder");
    ExpandEnv(buffer, 8);
    EXPECT_STREQ("C:\\a-lo", buffer);
    EXPECT_EQ(std::string("_S%"), std::string(buffer + 8, 3));  // the old text's end, untouched
}

}  // namespace
