// Paths longer than MAX_PATH, with UTF-8 as the code page (the program's
// manifest): the file helpers and the MP4 mend find, size and replace files
// that the test makes with the wide calls, and the long-path form they use.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "TestSupport.h"
#include "tests/mp4/Mp4Builder.h"
#include "winsvc/FileEnv.h"
#include "winsvc/Mp4Mend.h"

namespace {

using winsvc_test::ScratchFolder;

std::wstring Wide(const std::string& utf8)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, NULL, 0);
    std::wstring w(n > 0 ? n - 1 : 0, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &w[0], n);
    return w;
}

std::string Utf8(const std::wstring& wide)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, NULL, 0, NULL, NULL);
    std::string s(n > 0 ? n - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &s[0], n, NULL, NULL);
    return s;
}

std::wstring Taken(wchar_t* path)
{
    std::wstring text = path != NULL ? path : L"(null)";
    FreeWidePath(path);
    return text;
}

std::wstring WidePath(const std::string& path, const wchar_t* name = NULL)
{
    return Taken(NewWidePath(path.c_str(), name));
}

Bytes Mp4(std::vector<unsigned long> sync)
{
    Mp4Spec spec;
    spec.Frames = 30;
    spec.Sync = sync;
    spec.Idr = {0, 12, 24};
    return BuildMp4(spec).Data;
}

bool WriteWide(const std::wstring& path, const Bytes& data)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, NULL) &&
              written == data.size();
    CloseHandle(file);
    return ok;
}

Bytes ReadWide(const std::wstring& path)
{
    Bytes data;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return data;
    unsigned char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, NULL) && got > 0)
        data.insert(data.end(), chunk, chunk + got);
    CloseHandle(file);
    return data;
}

class LongPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(GetACP(), 65001u) << "the test runs without the program's manifest";
        root = ScratchFolder("longpath");
        root.pop_back();
    }

    // A folder of units UTF-16 units or a little more under the scratch
    // folder, made part by part with the wide calls, in UTF-8; empty when
    // the file system refuses it. Each part stays within Linux's 255 bytes.
    std::string MakeFolder(size_t units)
    {
        std::wstring folder = L"\\\\?\\" + Wide(root);
        const std::wstring part = L"\x141\xF3" L"d\x17A \x65E5\x672C " + std::wstring(200, L'f');
        for (int i = 0; folder.size() - 4 < units; ++i) {
            folder += L"\\" + std::to_wstring(i) + part;
            if (!CreateDirectoryW(folder.c_str(), NULL) && GetLastError() != ERROR_ALREADY_EXISTS)
                return "";
        }
        return Utf8(folder.substr(4));
    }

    std::string root;
};

TEST_F(LongPath, ShortPathsGoAsTheyAreGiven)
{
    for (const char* path : {"C:\\a\\..\\b.mp4", "b.mp4", "C:/a/b.mp4", "\\\\server\\share\\b.mp4",
                             "C:\\x\\*.mp4", "C:\\a\\b.mp4 "}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Wide(path), WidePath(path));
    }
    const std::string longest = "C:\\" + std::string(256, 'a');  // 259 units
    EXPECT_EQ(Wide(longest), WidePath(longest));
    EXPECT_EQ(std::wstring(L""), WidePath(""));
}

TEST_F(LongPath, LongPathsAreMadeFullAndPrefixed)
{
    const std::string name(300, 'n');
    const std::wstring wideName = Wide(name);
    struct Case {
        std::string Path;
        std::wstring Wanted;
    } cases[] = {
        {"C:\\" + name, L"\\\\?\\C:\\" + wideName},
        {"C:\\a\\.\\b\\..\\" + name, L"\\\\?\\C:\\a\\" + wideName},
        {"C:/a/" + name, L"\\\\?\\C:\\a\\" + wideName},
        {"\\\\server\\share\\" + name, L"\\\\?\\UNC\\server\\share\\" + wideName},
        // Taken literally: no dots, slashes or blanks handled.
        {"\\\\?\\C:\\a\\..\\b/" + name, L"\\\\?\\C:\\a\\..\\b/" + wideName},
        {"\\\\?\\C:\\x", L"\\\\?\\C:\\x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path.substr(0, 20));
        EXPECT_EQ(c.Wanted, WidePath(c.Path));
    }
    // A file beside: the name in place of the last part, prefixed once the
    // whole is longer than MAX_PATH.
    const std::string folder = "C:\\" + std::string(245, 'f') + "\\";
    EXPECT_EQ(L"C:\\" + std::wstring(245, L'f') + L"\\t.tmp", WidePath(folder + "x.mp4", L"t.tmp"));
    EXPECT_EQ(L"\\\\?\\C:\\" + std::wstring(245, L'f') + L"\\~Tesmora-mend.tmp",
              WidePath(folder + "x.mp4", L"~Tesmora-mend.tmp"));
    EXPECT_EQ(L"\\\\?\\C:\\a\\..\\t.tmp", WidePath("\\\\?\\C:\\a\\..\\x.mp4", L"t.tmp"));
    EXPECT_EQ(L"(null)", WidePath("C:\\a\\", L"t.tmp"));
}

// Files and folders of 300, 1,000 and some 32,000 units, as the wide calls
// made them, found and sized, and an MP4 there mended in place.
TEST_F(LongPath, HelpersAndTheMendWorkAtAnyLength)
{
    for (size_t units : {300u, 1000u, 32000u}) {
        SCOPED_TRACE(units);
        const std::string folder = MakeFolder(units - 30);
        if (folder.empty() && units > 4000) {
            // Wine maps a path to one of Linux, which holds 4,095 bytes: the
            // long form is still made whole, and the calls fail as Windows'.
            const std::string path = root + std::string(units, 'x');
            EXPECT_EQ(L"\\\\?\\" + Wide(path), WidePath(path));
            EXPECT_FALSE(FileExists(path.c_str()));
            EXPECT_EQ(MendMp4File(path.c_str(), NULL), kMendOpenFailed);
            continue;
        }
        ASSERT_FALSE(folder.empty());
        const std::string path = folder + "\\Tesmora-Transcoded.mp4";
        const std::wstring wide = L"\\\\?\\" + Wide(path);
        ASSERT_GE(wide.size() - 4, units - 30);
        ASSERT_TRUE(WriteWide(wide, Mp4({13, 25})));
        unsigned long long bytes = 0;
        EXPECT_TRUE(FileExists(path.c_str()));
        EXPECT_TRUE(ReadFileSize(path.c_str(), &bytes));
        EXPECT_EQ(Mp4({13, 25}).size(), bytes);
        EXPECT_TRUE(FolderExists(folder.c_str()));
        EXPECT_FALSE(FolderExists(path.c_str()));
        EXPECT_FALSE(FileExists((folder + "\\missing.mp4").c_str()));

        EXPECT_EQ(MendMp4File(path.c_str(), NULL), kMendMended);
        EXPECT_TRUE(ReadWide(wide) == Mp4({1, 13, 25}));
        EXPECT_EQ(GetFileAttributesW((L"\\\\?\\" + Wide(folder) + L"\\~Tesmora-mend.tmp").c_str()),
                  INVALID_FILE_ATTRIBUTES);
        DeleteFileW(wide.c_str());
    }
}

}  // namespace
