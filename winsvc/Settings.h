#pragma once
#include <windows.h>

// The key under HKEY_CURRENT_USER that holds the five saved selections.
extern const char kSettingsKey[];

// The stored number, or 0 when the key or value is missing or unreadable.
int ReadSettingInt(HKEY root, const char* keyPath, const char* valueName);
// True when the key could be opened or created.
bool WriteSettingInt(HKEY root, const char* keyPath, const char* valueName, int value);
// A REG_SZ value, or a REG_EXPAND_SZ value expanded, when it fits cap with
// its NUL; false (and an empty text) otherwise. view: 0, KEY_WOW64_64KEY or
// KEY_WOW64_32KEY.
bool ReadSettingText(HKEY root, const char* keyPath, const char* valueName, REGSAM view,
                     char* out, size_t cap);
