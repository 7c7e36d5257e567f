// Where Tesmora finds VLC: the program-files folders first, then the folder
// that VLC's installer recorded in the registry.
#include "E2eFixture.h"

namespace e2e {
namespace {

const char kInstallKey[] = "SOFTWARE\\VideoLAN\\VLC";

// Creating a key that exists just opens it, so each case overwrites the value of the one before.
// The size written counts the terminating zero, as the registry expects for string types.
void SetInstallDir(DWORD type, const std::string& dir)
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kInstallKey, 0, NULL, 0,
                                             KEY_ALL_ACCESS, NULL, &key, NULL));
    RegSetValueExA(key, "InstallDir", 0, type, reinterpret_cast<const BYTE*>(dir.c_str()),
                   static_cast<DWORD>(dir.size() + 1));
    RegCloseKey(key);
}

// CreateDirectoryA makes one level at a time, so the parent comes first; a folder that already
// exists is no matter.
void InstallFakeVlcIn(const char* dir)
{
    CreateDirectoryA("C:\\Tools", NULL);
    CreateDirectoryA(dir, NULL);
    ASSERT_TRUE(CopyFileA(VlcPath(), (std::string(dir) + "\\VLC.EXE").c_str(), FALSE));
}

struct FindCase {
    const char* Name;
    DWORD Type;
    std::string InstallDir;
    bool InProgramFiles;  // the fake VLC also there
    const char* Found;    // NULL: not found, the error box shows the usual path
};

class FindVlc : public E2eTest {
protected:
    // Runs after a failed assertion too, so the key does not outlive the test.
    void TearDown() override
    {
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kInstallKey);
        E2eTest::TearDown();
    }
};

TEST_F(FindVlc, ThroughTheInstallersKey)
{
    InstallFakeVlcIn("C:\\Tools\\VLC 3");
    CreateDirectoryA("C:\\Tools\\Empty", NULL);
    // For "path too long", 14 characters and 1006 backslashes make 1020, and 1028 with "\\VLC.EXE"
    // added.
    const FindCase cases[] = {
        {"REG_SZ", REG_SZ, "C:\\Tools\\VLC 3", false, "C:\\Tools\\VLC 3\\VLC.EXE"},
        {"trailing backslash", REG_SZ, "C:\\Tools\\VLC 3\\", false, "C:\\Tools\\VLC 3\\VLC.EXE"},
        {"REG_EXPAND_SZ", REG_EXPAND_SZ, "%SystemDrive%\\Tools\\VLC 3", false,
         "C:\\Tools\\VLC 3\\VLC.EXE"},
        {"no VLC.EXE there", REG_SZ, "C:\\Tools\\Empty", false, NULL},
        // A value that fits, but not with "\\VLC.EXE" behind it; and one that does not.
        {"path too long", REG_SZ, "C:\\Tools\\VLC 3" + std::string(1006, '\\'), false, NULL},
        {"value too long", REG_SZ, "C:\\Tools\\VLC 3" + std::string(3000, '\\'), false, NULL},
        {"program files first", REG_SZ, "C:\\Tools\\VLC 3", true, VlcPath()},
    };
    // One running instance serves all cases, so a changed key must take effect at the next click,
    // without a restart.
    app = Start();
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.InProgramFiles)
            InstallFakeVlc();
        else
            RemoveFakeVlc();
        SetVlcBehaviour(0, 0);
        // The fake takes the first call number without a record, so old records must go for call 1
        // to be this case's start.
        ForgetVlcCalls();
        SetInstallDir(c.Type, c.InstallDir);
        ClickAsync(app, IDOK);
        if (c.Found) {
            VlcCall got = WaitForVlcCall(1);
            ASSERT_FALSE(got.Args.empty());
            EXPECT_EQ(c.Found, got.Args[0]);
            // The whole line is compared, including the quotes and the space at its end.
            EXPECT_EQ("\"" + std::string(c.Found) + "\" \"dvdsimple:///D:\" ", got.Line);
        } else {
            HWND box = WaitForBox(app, "E R R O R");
            ASSERT_TRUE(box != NULL);
            EXPECT_NE(std::string::npos, BoxText(box).find(std::string("\r\r") + kQuotedVlc));
            Answer(box, IDOK);
            WaitForBoxGone(box);
        }
        ExpectIdle();
    }
}

}  // namespace
}  // namespace e2e
