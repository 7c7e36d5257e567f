// The main window's controls as a user sees them, in creation order.
#pragma once

struct ExpectedControl {
    // The labels share 0, so a row is known by its place in the table.
    int Id;
    const char* ClassName;
    const char* English;
    const char* German;
    // For example, 0x50010301 on the first button combines WS_CHILD, WS_VISIBLE and WS_TABSTOP
    // with BS_CENTER and BS_DEFPUSHBUTTON.
    unsigned long Style;
    unsigned long ExStyle;
    // A combo box's height includes its dropped list, hence values such as 300.
    int X, Y, Width, Height;
    bool GuiFont;
};

// Creation order also sets the tab order, and a label's mnemonic moves the focus to the control
// after it, so labels come before their fields. The German texts are Windows-1252 bytes. The
// literal after \xD6 is split because the f that follows would be read as another hex digit.
const ExpectedControl kExpectedControls[] = {
    {100, "Static", "i", "i", 0x50000003, 0, 20, 165, 32, 32, false},
    {1, "Button", "&Play...", "Abs&pielen...", 0x50010301, 0, 455, 5, 100, 30, true},
    {6, "Button", "&Convert...", "&Konvertieren...", 0x50010300, 0, 455, 70, 100, 30, true},
    {0, "Static", "&DVD-Drive:", "&DVD-Laufw.:", 0x50020000, 0, 5, 8, 80, 20, true},
    {101, "ComboBox", "-", "-", 0x50210A03, 0x200, 80, 5, 50, 100, true},
    {0, "Static", "&Title:", "&Titel:", 0x50020000, 0, 150, 8, 80, 20, true},
    {103, "ComboBox", "-", "-", 0x50210A13, 0x200, 180, 5, 66, 300, true},
    {0, "Static", "&Audio:", "&Audio:", 0x50020000, 0, 250, 8, 80, 20, true},
    {104, "ComboBox", "-", "-", 0x50210A13, 0x200, 285, 5, 45, 300, true},
    {0, "Static", "&Subtitle:", "&Untertitel:", 0x50020000, 0, 340, 8, 75, 20, true},
    {105, "ComboBox", "-", "-", 0x50210A13, 0x200, 390, 5, 40, 300, true},
    {0, "Static", "Video file:", "Videodatei:", 0x50020000, 0, 5, 40, 80, 20, true},
    {102, "Button", "&Open...", "\xD6" "ffn&en...", 0x50030000, 0, 80, 35, 50, 22, true},
    {112, "Button", "PA&L (25fps)", "PA&L (25fps)", 0x50030006, 0, 150, 35, 75, 20, true},
    {111, "Button", "Dolby-AC&3", "Dolby-AC&3", 0x50030003, 0, 250, 35, 80, 20, true},
    {109, "Button", "De&int.", "De&int.", 0x50030003, 0, 345, 35, 50, 20, true},
    {110, "Button", "&720p", "&720p", 0x50030000, 0, 400, 35, 30, 20, true},
    {0, "Static", "&Format:", "&Format:", 0x50020000, 0, 5, 77, 125, 20, true},
    {106, "ComboBox", "method", "method", 0x50210A03, 0x200, 80, 75, 355, 160, true},
    {108, "Static", "-", "-", 0x50020000, 0, 80, 102, 470, 20, false},
    {0, "Static", "&Parameters:", "&Parameter:", 0x50020000, 0, 5, 127, 70, 20, true},
    {107, "Edit", "", "", 0x50210044, 0x200, 80, 125, 470, 90, true},
};

const char kTitleEnglish[] = "Tesmora - Copy DVDs with VLC   [Press F1 for Help]";
// \xFC needs no split literal, as r is not a hex digit.
const char kTitleGerman[] = "Tesmora - DVD kopieren mit VLC   [F1 f\xFCr Hilfe]";
