/*
 * Exercises the reading and writing of numbers and texts in the registry under a key that carries
 * the process id. The key is removed before and after each test, so each starts with nothing
 * stored. Numbers are written by WriteSettingInt and read back both by ReadSettingInt and by plain
 * registry calls. Store bypasses the writer and puts down raw bytes of a chosen type and size,
 * which gives the readers values that the writer does not make.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <string>

#include "winsvc/Settings.h"

namespace {

// Every test works below a key of its own, never the program's.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps two runs at the same time apart.
        base_ = "SOFTWARE\\TesmoraTest\\winsvc-" + std::to_string(GetCurrentProcessId());
        key_ = base_ + "\\Tesmora";
        // An aborted run may have left a key under the same id.
        RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str());
    }
    void TearDown() override
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, "SOFTWARE\\TesmoraTest");  // only when empty
    }
    bool KeyExists(const std::string& path)
    {
        HKEY key;
        // Opening, unlike RegCreateKeyExA, does not create a missing key, so the check leaves the
        // registry as it was.
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
    // The size is passed on as given, so a text can be stored with or without its NUL.
    void Store(const char* name, DWORD type, const void* data, DWORD size)
    {
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, NULL, 0,
                                                 KEY_ALL_ACCESS, NULL, &key, NULL));
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size));
        RegCloseKey(key);
    }
    int Read(const char* name) { return ReadSettingInt(HKEY_CURRENT_USER, key_.c_str(), name); }

    std::string base_;
    std::string key_;
};

TEST_F(SettingsTest, TheProgramsKey)
{
    EXPECT_STREQ("SOFTWARE\\Tavrin\\Tesmora", kSettingsKey);
}

TEST_F(SettingsTest, MissingKeyOrValueReadsZero)
{
    EXPECT_EQ(0, Read("LastMethod"));
    EXPECT_FALSE(KeyExists(key_));  // reading never creates the key
    // Creates the key with a different value, so the second read meets an existing key without the
    // value it wants.
    ASSERT_TRUE(WriteSettingInt(HKEY_CURRENT_USER, key_.c_str(), "DriveInt", 2));
    EXPECT_EQ(0, Read("LastMethod"));
}

TEST_F(SettingsTest, FirstWriteCreatesBothKeys)
{
    // Both levels must be missing at first, or the test would not show that one write creates the
    // parent as well.
    ASSERT_FALSE(KeyExists(base_));
    EXPECT_TRUE(WriteSettingInt(HKEY_CURRENT_USER, key_.c_str(), "TitleInt", 4));
    EXPECT_TRUE(KeyExists(base_));
    EXPECT_TRUE(KeyExists(key_));
    EXPECT_EQ(4, Read("TitleInt"));
}

TEST_F(SettingsTest, NumbersRoundTripAsFourByteLittleEndianDwords)
{
    const int values[] = {0, 1, -1, 9, INT_MIN, INT_MAX};
    for (int value : values) {
        ASSERT_TRUE(WriteSettingInt(HKEY_CURRENT_USER, key_.c_str(), "SubInt", value));
        EXPECT_EQ(value, Read("SubInt"));

        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_READ, &key));
        // Larger than the four bytes expected, so a longer value would be reported with its real
        // size instead of failing the query.
        BYTE stored[8] = {};
        DWORD type = 0;
        DWORD size = sizeof stored;
        EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "SubInt", NULL, &type, stored, &size));
        RegCloseKey(key);
        EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
        ASSERT_EQ(4u, size);
        DWORD bits = static_cast<DWORD>(value);
        // Compares from the lowest byte up: INT_MIN, 0x80000000, must be stored as 00 00 00 80.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(static_cast<BYTE>(bits >> (8 * i)), stored[i]) << value;
    }
}

TEST_F(SettingsTest, OtherTypesCountWhenTheyHoldAtMostFourBytes)
{
    struct Case {
        const char* Name;
        DWORD Type;
        const char* Data;
        DWORD Size;
        int Expected;
    };
    // The bytes are taken as a little-endian number with the missing upper ones zero: 34 12 gives
    // 0x1234, and "ab" with its NUL, 61 62 00, gives 0x6261.
    const Case cases[] = {
        {"Binary2", REG_BINARY, "\x34\x12", 2, 0x1234},
        {"Binary4", REG_BINARY, "\xFF\xFF\xFF\xFF", 4, -1},
        {"Binary0", REG_BINARY, "", 0, 0},
        {"Text3", REG_SZ, "ab", 3, 0x6261},
        // Too long: the query fails and whatever it left in the buffer is not used.
        {"Text6", REG_SZ, "Hello", 6, 0},
        {"Binary5", REG_BINARY, "\x01\x02\x03\x04\x05", 5, 0},
        {"Qword", REG_QWORD, "\x01\x00\x00\x00\x00\x00\x00\x00", 8, 0},
    };
    for (const Case& c : cases) {
        Store(c.Name, c.Type, c.Data, c.Size);
        EXPECT_EQ(c.Expected, Read(c.Name)) << c.Name;
    }
}

TEST_F(SettingsTest, WriteReportsARootThatCannotBeOpened)
{
    // NULL is no open registry key, so nothing can be created below it.
    EXPECT_FALSE(WriteSettingInt(NULL, key_.c_str(), "AudioInt", 1));
}

struct TextCase {
    const char* Name;
    DWORD Type;
    std::string Stored;
    // The size of the buffer including the NUL: with 64, a text of 63 characters fits and one of
    // 64 does not.
    size_t Cap;
    bool Read;
    std::string Expected;
};

TEST_F(SettingsTest, TextValuesPlainOrExpandedWithinTheCapacity)
{
    SetEnvironmentVariableA("TESMORA_DIR", "C:\\Tools");
    // 26 characters long. With 45 more the text has 71 and overflows the 64, although unexpanded
    // it has only 14 + 45 = 59.
    SetEnvironmentVariableA("TESMORA_LONG", "C:\\Tools\\and\\a\\long\\folder");
    const TextCase cases[] = {
        {"plain", REG_SZ, "C:\\Tools\\VLC", 64, true, "C:\\Tools\\VLC"},
        {"expanded", REG_EXPAND_SZ, "%TESMORA_DIR%\\VLC", 64, true, "C:\\Tools\\VLC"},
        {"not expanded", REG_SZ, "%TESMORA_DIR%\\VLC", 64, true, "%TESMORA_DIR%\\VLC"},
        {"empty", REG_SZ, "", 64, true, ""},
        {"just fits", REG_SZ, std::string(63, 'f'), 64, true, std::string(63, 'f')},
        {"one over", REG_SZ, std::string(64, 'o'), 64, false, ""},
        {"over once expanded", REG_EXPAND_SZ, "%TESMORA_LONG%" + std::string(45, 'e'), 64, false, ""},
        {"longer than any text", REG_SZ, std::string(5000, 'l'), 8192, false, ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Store("Text", c.Type, c.Stored.c_str(), static_cast<DWORD>(c.Stored.size() + 1));
        // The eight extra characters lie beyond the capacity given to the reader; the last check
        // of the loop finds any write past it.
        std::string buffer(c.Cap + 8, '#');
        EXPECT_EQ(c.Read, ReadSettingText(HKEY_CURRENT_USER, key_.c_str(), "Text", 0, &buffer[0],
                                          c.Cap));
        // A failed read must leave an empty string, not part of the text.
        EXPECT_STREQ(c.Expected.c_str(), buffer.c_str());
        EXPECT_EQ(std::string(8, '#'), buffer.substr(c.Cap));
    }
    // Stored without its NUL, the text still ends where it was stored.
    Store("Text", REG_SZ, "C:\\VLCxyz", 6);
    char out[64];
    EXPECT_TRUE(ReadSettingText(HKEY_CURRENT_USER, key_.c_str(), "Text", 0, out, sizeof out));
    EXPECT_STREQ("C:\\VLC", out);
}

TEST_F(SettingsTest, TextFromAMissingValueOrAnotherTypeIsNotRead)
{
    // Filled beforehand to show that a failed read clears the buffer.
    char out[64] = "stale";
    EXPECT_FALSE(ReadSettingText(HKEY_CURRENT_USER, key_.c_str(), "Text", 0, out, sizeof out));
    EXPECT_STREQ("", out);
    DWORD number = 7;
    Store("Number", REG_DWORD, &number, sizeof number);
    Store("Binary", REG_BINARY, "C:\\", 4);
    // The literal adds a NUL of its own, so five bytes make a complete list of two strings.
    Store("Multi", REG_MULTI_SZ, "a\0b\0", 5);
    for (const char* name : {"Text", "Number", "Binary", "Multi"})
        EXPECT_FALSE(ReadSettingText(HKEY_CURRENT_USER, key_.c_str(), name, 0, out, sizeof out))
            << name;
    // Either registry view of a 32-bit program reads the key.
    Store("Text", REG_SZ, "C:\\VLC", 7);
    // Both views share this part of HKEY_CURRENT_USER, so a value stored without a view flag is
    // found through either.
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY})
        EXPECT_TRUE(ReadSettingText(HKEY_CURRENT_USER, key_.c_str(), "Text", view, out, sizeof out));
}

}  // namespace
