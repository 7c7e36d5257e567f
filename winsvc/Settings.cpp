/*
 * Reads and writes single registry values, opening and closing the key within each call so that no
 * handle outlives it. Numbers are split into four bytes, low byte first, and put together again in
 * the same order. Text goes through a buffer of fixed size, then through environment expansion if
 * its type asks for it, and reaches the caller only when it fits whole.
 */
#include "winsvc/Settings.h"

#include <string.h>

#include "text/TextOps.h"

const char kSettingsKey[] = "SOFTWARE\\Tavrin\\Tesmora";

int ReadSettingInt(HKEY root, const char* keyPath, const char* valueName)
{
    HKEY key;
    if (RegOpenKeyExA(root, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    // Shorter values of any type fill the low bytes. A failed query (a longer
    // value, for one) may still have written into the buffer, so it counts as 0.
    BYTE bytes[4] = {0, 0, 0, 0};
    DWORD size = sizeof bytes;
    LONG status = RegQueryValueExA(key, valueName, NULL, NULL, bytes, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return 0;
    DWORD number = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
    return static_cast<int>(number);
}

bool WriteSettingInt(HKEY root, const char* keyPath, const char* valueName, int value)
{
    HKEY key;
    char noClass[] = "";
    if (RegCreateKeyExA(root, keyPath, 0, noClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, NULL,
                        &key, NULL) != ERROR_SUCCESS)
        return false;
    // Unsigned, so that negative numbers survive the round trip: -2 is stored as FE FF FF FF and
    // read back as -2.
    DWORD number = static_cast<DWORD>(value);
    BYTE bytes[4] = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8),
                     static_cast<BYTE>(number >> 16), static_cast<BYTE>(number >> 24)};
    RegSetValueExA(key, valueName, 0, REG_DWORD, bytes, sizeof bytes);
    RegCloseKey(key);
    return true;
}

namespace {

enum { kSettingTextCap = 4097 };

// The value's text as stored, with its NUL; false for any other type.
bool QueryText(HKEY key, const char* valueName, char* out, DWORD* type)
{
    // One byte is held back, so the NUL written at out[size] stays inside the buffer even when
    // 4096 bytes were read; a longer value fails the query.
    DWORD size = kSettingTextCap - 1;
    if (RegQueryValueExA(key, valueName, NULL, type, reinterpret_cast<BYTE*>(out), &size) !=
            ERROR_SUCCESS ||
        (*type != REG_SZ && *type != REG_EXPAND_SZ))
        return false;
    // Stored strings need not end in a NUL.
    out[size] = '\0';
    return true;
}

}  // namespace

bool ReadSettingText(HKEY root, const char* keyPath, const char* valueName, REGSAM view,
                     char* out, size_t cap)
{
    CopyText(out, cap, "");
    HKEY key;
    if (RegOpenKeyExA(root, keyPath, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
        return false;
    char stored[kSettingTextCap];
    DWORD type = REG_NONE;
    bool read = QueryText(key, valueName, stored, &type);
    RegCloseKey(key);
    if (!read)
        return false;
    char expanded[kSettingTextCap];
    const char* text = stored;
    if (type == REG_EXPAND_SZ) {
        DWORD needed = ExpandEnvironmentStringsA(stored, expanded, kSettingTextCap);
        // The count returned includes the NUL, so a result equal to the capacity still fits; a
        // greater one means the text was not fully expanded.
        if (needed == 0 || needed > kSettingTextCap)
            return false;
        text = expanded;
    }
    // Refused rather than cut: with a cap of 10, nine characters pass and ten do not.
    if (strlen(text) >= cap)
        return false;
    CopyText(out, cap, text);
    return true;
}
