// Runs in a prefix of its own (own-prefix.sh) whose optical drives the test
// command sets up.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "winsvc/Shell.h"

namespace {

// Each test gets a new parent window with a drop-down list that already holds one stale item, so a
// fill that merely appended would show up in Items().
class FillDriveListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_ = CreateWindowA("STATIC", "drives", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, NULL, NULL,
                                GetModuleHandleA(NULL), NULL);
        list_ = CreateWindowA("COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 100,
                              200, window_, reinterpret_cast<HMENU>(101), GetModuleHandleA(NULL), NULL);
        // Left from before: the fill starts over.
        SendMessageA(list_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("old item"));
    }
    // Destroying the parent destroys its child combo box too, so list_ needs no call of its own.
    void TearDown() override { DestroyWindow(window_); }
    std::vector<std::string> Items()
    {
        std::vector<std::string> items;
        LRESULT count = SendMessageA(list_, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            // CB_GETLBTEXT takes no buffer size, so this array has to hold the longest item with
            // its NUL.
            char text[256] = "";
            SendMessageA(list_, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
        return items;
    }

    HWND window_;
    HWND list_;
};

TEST_F(FillDriveListTest, ThreeOpticalDrivesListTheFirstTwo)
{
    // These four checks pin down the drive set-up; the expected list below holds only for it.
    ASSERT_EQ(static_cast<UINT>(DRIVE_FIXED), GetDriveTypeA("C:\\"));
    ASSERT_EQ(static_cast<UINT>(DRIVE_CDROM), GetDriveTypeA("D:\\"));
    ASSERT_EQ(static_cast<UINT>(DRIVE_CDROM), GetDriveTypeA("E:\\"));
    ASSERT_EQ(static_cast<UINT>(DRIVE_CDROM), GetDriveTypeA("F:\\"));
    bool added = FillDriveList(list_);
    EXPECT_EQ((std::vector<std::string>{"- ? -", "D:\\", "E:\\"}), Items());
    EXPECT_TRUE(added);
    // CB_ERR here means that nothing is selected: the fill leaves the choice to its caller.
    EXPECT_EQ(CB_ERR, SendMessageA(list_, CB_GETCURSEL, 0, 0));
}

TEST_F(FillDriveListTest, NoOpticalDriveLeavesTheQuestionMarkAlone)
{
    char roots[256];
    DWORD length = GetLogicalDriveStringsA(sizeof roots, roots);
    // Each root takes four bytes, "C:\" and its NUL, so the next starts at offset 4. The list ends
    // with an empty string, which stops the loop.
    for (const char* root = roots; root < roots + length && *root; root += 4)
        ASSERT_NE(static_cast<UINT>(DRIVE_CDROM), GetDriveTypeA(root)) << root;
    bool added = FillDriveList(list_);
    EXPECT_EQ(std::vector<std::string>{"- ? -"}, Items());
    EXPECT_FALSE(added);
}

}  // namespace
