// The mend of a file on disk, with UTF-8 as the code page (the program's
// manifest): the file replaced by its mended copy, or left exactly as it
// was, and never a temporary file left behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "tests/mp4/Mp4Builder.h"
#include "text/TextOps.h"
#include "winsvc/Mp4Mend.h"

namespace {

using winsvc_test::ReadWholeFile;
using winsvc_test::ScratchFolder;

void WriteWholeFile(const std::string& path, const Bytes& data)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, NULL));
    CloseHandle(file);
}

Bytes Contents(const std::string& path)
{
    std::string text = ReadWholeFile(path);
    return Bytes(text.begin(), text.end());
}

// The names in folder (a trailing backslash), "." and ".." left out.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    for (bool more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileA(search, &found)) {
        std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
    return names;
}

Mp4Spec Spec(std::vector<unsigned long> sync)
{
    Mp4Spec spec;
    spec.Frames = 30;
    spec.Sync = sync;
    spec.Idr = {0, 12, 24};
    return spec;
}

Bytes Unmended()
{
    return BuildMp4(Spec({13, 25})).Data;
}

Bytes Mended()
{
    return BuildMp4(Spec({1, 13, 25})).Data;
}

// The chapters of the 1.2 s the files last, in the word of a language
// Windows-1252 cannot write.
const char kWord[] = "\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB0";
const unsigned long kStarts[] = {0, 400, 800, 5000};
const Mp4Chapters kChapters = {4, kStarts, kWord};

Bytes WithChapters()
{
    Mp4Spec spec = Spec({1, 13, 25});
    std::string word = kWord;
    spec.Chapters = {{0, word + " 1"}, {400, word + " 2"}, {800, word + " 3"}};
    return BuildMp4(spec).Data;
}

class Mp4MendFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(GetACP(), 65001u) << "the test runs without the program's manifest";
        SetTextsAreUtf8(true);  // as the program's start-up does
        folder = ScratchFolder("mp4mend") + "Łódź 日本 😀\\";
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL) || GetLastError() == ERROR_ALREADY_EXISTS);
        path = folder + "Tesmora-Ünï 李.mp4";
        for (const std::string& name : Names(folder))
            DeleteFileA((folder + name).c_str());
    }

    std::string folder, path;
};

TEST_F(Mp4MendFile, ReplacesTheFileWithItsMendedCopy)
{
    WriteWholeFile(path, Unmended());
    EXPECT_EQ(MendMp4File(path.c_str(), NULL), kMendMended);
    EXPECT_TRUE(Contents(path) == Mended());
    EXPECT_EQ(Names(folder), std::vector<std::string>{"Tesmora-Ünï 李.mp4"});
    // Once more: nothing to do.
    EXPECT_EQ(MendMp4File(path.c_str(), NULL), kMendNotNeeded);
    EXPECT_TRUE(Contents(path) == Mended());
}

// The chapters and frame 1 in one copy; chapters for a file that lists
// frame 1 already still rewrite it, for one that has chapters they do not.
TEST_F(Mp4MendFile, WritesTheChaptersIntoTheSameCopy)
{
    for (const Bytes& file : {Unmended(), Mended()}) {
        WriteWholeFile(path, file);
        EXPECT_EQ(MendMp4File(path.c_str(), &kChapters), kMendMended);
        EXPECT_TRUE(Contents(path) == WithChapters());
        EXPECT_EQ(Names(folder), std::vector<std::string>{"Tesmora-Ünï 李.mp4"});
    }
    EXPECT_EQ(MendMp4File(path.c_str(), &kChapters), kMendNotVlcShape);
    EXPECT_EQ(MendMp4File(path.c_str(), NULL), kMendNotNeeded);
    EXPECT_TRUE(Contents(path) == WithChapters());
    EXPECT_EQ(Names(folder).size(), 1u);
}

TEST_F(Mp4MendFile, LeavesAsItWasWhatItCannotMend)
{
    Bytes damaged = Unmended();
    damaged[30] ^= 0xFF;  // the moov's size
    Bytes cut = Unmended();
    cut.resize(cut.size() - 1);
    for (const Bytes& file : {damaged, cut, Mended(), Bytes(100000, 7), Bytes()}) {
        WriteWholeFile(path, file);
        EXPECT_EQ(MendMp4File(path.c_str(), NULL), file == Mended() ? kMendNotNeeded : kMendNotVlcShape);
        EXPECT_TRUE(Contents(path) == file);
        EXPECT_EQ(Names(folder).size(), 1u);
    }
    EXPECT_EQ(MendMp4File((folder + "missing.mp4").c_str(), NULL), kMendOpenFailed);
    EXPECT_EQ(MendMp4File(folder.c_str(), NULL), kMendOpenFailed);
}

TEST_F(Mp4MendFile, RunsOnAThreadOfItsOwn)
{
    for (const Mp4Chapters* chapters : {static_cast<const Mp4Chapters*>(NULL), &kChapters}) {
        WriteWholeFile(path, Unmended());
        HANDLE mend = StartMp4Mend(path.c_str(), chapters);
        ASSERT_TRUE(mend != NULL);
        ASSERT_EQ(WaitForSingleObject(mend, 20000), WAIT_OBJECT_0);
        EXPECT_EQ(Mp4MendOutcome(mend), kMendMended);
        CloseHandle(mend);
        EXPECT_TRUE(Contents(path) == (chapters != NULL ? WithChapters() : Mended()));
        EXPECT_EQ(Names(folder).size(), 1u);
    }
}

// Another program holds the file open and does not let it be replaced: the
// mended copy is deleted, the file stays.
TEST_F(Mp4MendFile, KeepsTheFileWhenItCannotBeReplaced)
{
    WriteWholeFile(path, Unmended());
    HANDLE holder = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(MendMp4File(path.c_str(), NULL), kMendReplaceFailed);
    CloseHandle(holder);
    EXPECT_TRUE(Contents(path) == Unmended());
    EXPECT_EQ(Names(folder), std::vector<std::string>{"Tesmora-Ünï 李.mp4"});
}

DWORD WINAPI LetGoLater(void* holder)
{
    Sleep(300);
    CloseHandle(static_cast<HANDLE>(holder));
    return 0;
}

// Held open for a moment, as Explorer (and on Wine the desktop window) does
// with each new file on the desktop: the copy takes its place once it is let go.
TEST_F(Mp4MendFile, ReplacesTheFileOnceAHolderLetsGo)
{
    WriteWholeFile(path, Unmended());
    HANDLE holder = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    HANDLE letGo = CreateThread(NULL, 0, LetGoLater, holder, 0, NULL);
    ASSERT_TRUE(letGo != NULL);
    EXPECT_EQ(MendMp4File(path.c_str(), NULL), kMendMended);
    WaitForSingleObject(letGo, INFINITE);
    CloseHandle(letGo);
    EXPECT_TRUE(Contents(path) == Mended());
    EXPECT_EQ(Names(folder), std::vector<std::string>{"Tesmora-Ünï 李.mp4"});
}

// The mend's own file in the folder: one left by a mend that never ended is
// replaced; one that another mend is writing makes this one fail.
TEST_F(Mp4MendFile, TakesOverOnlyAMendedCopyLeftBehind)
{
    const std::string temp = folder + "~Tesmora-mend.tmp";
    WriteWholeFile(path, Unmended());
    WriteWholeFile(temp, Bytes(5000, 1));
    EXPECT_EQ(MendMp4File(path.c_str(), NULL), kMendMended);
    EXPECT_TRUE(Contents(path) == Mended());
    EXPECT_EQ(Names(folder), std::vector<std::string>{"Tesmora-Ünï 李.mp4"});

    WriteWholeFile(path, Unmended());
    HANDLE writing = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(writing, INVALID_HANDLE_VALUE);
    EXPECT_EQ(MendMp4File(path.c_str(), NULL), kMendTempFailed);
    CloseHandle(writing);
    DeleteFileA(temp.c_str());
    EXPECT_TRUE(Contents(path) == Unmended());
}

typedef char*(CDECL* UnixFileNameFn)(const wchar_t*);

std::wstring Wide(const std::string& utf8)
{
    std::wstring w(utf8.size() + 1, L'\0');
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &w[0], static_cast<int>(w.size()));
    w.resize(n > 0 ? n - 1 : 0);
    return w;
}

// Starts a shell command on the Linux side. Wine gives no handle to wait on
// for a Linux program: the caller waits for its effect.
void StartShell(const std::string& command)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::string line = "sh -c \"" + command + "\"";
    ASSERT_TRUE(CreateProcessA("Z:\\bin\\sh", &line[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                               &process));
}

// Whether a file can be made in folder, within ten seconds once want is true.
bool Writable(const std::string& folder, bool want)
{
    std::string probe = folder + "probe";
    for (int i = 0; i < 100; ++i) {
        HANDLE test = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        if (test != INVALID_HANDLE_VALUE) {
            CloseHandle(test);
            DeleteFileA(probe.c_str());
        }
        if ((test != INVALID_HANDLE_VALUE) == want)
            return want;
        Sleep(100);
    }
    return !want;
}

// A folder in which no file can be made: the file stays as it was.
TEST_F(Mp4MendFile, KeepsTheFileInAFolderThatCannotBeWritten)
{
    UnixFileNameFn unixName = reinterpret_cast<UnixFileNameFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == NULL)
        GTEST_SKIP() << "not on Wine";
    WriteWholeFile(path, Unmended());
    char* unix = unixName(Wide(folder).c_str());
    ASSERT_TRUE(unix != NULL);
    std::string where = std::string("'") + unix + "'";
    HeapFree(GetProcessHeap(), 0, unix);
    // Root may write where chmod forbids it: the folder is made immutable then.
    StartShell("chattr +i " + where + " 2>/dev/null || chmod a-w " + where);
    if (Writable(folder, false)) {
        StartShell("chattr -i " + where + " 2>/dev/null; chmod u+w " + where);
        GTEST_SKIP() << "the folder cannot be made read-only here";
    }
    int outcome = MendMp4File(path.c_str(), NULL);
    Bytes after = Contents(path);
    std::vector<std::string> names = Names(folder);
    StartShell("chattr -i " + where + " 2>/dev/null; chmod u+w " + where);
    EXPECT_TRUE(Writable(folder, true));
    EXPECT_EQ(outcome, kMendTempFailed);
    EXPECT_TRUE(after == Unmended());
    EXPECT_EQ(names, std::vector<std::string>{"Tesmora-Ünï 李.mp4"});
}

}  // namespace
