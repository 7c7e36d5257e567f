#include "winsvc/Shell.h"

#include <commdlg.h>
#include <string.h>

#include "text/TextOps.h"
#include "winsvc/FileEnv.h"
#include "winsvc/SystemLibrary.h"

namespace {

enum {
    kDriveRootsCap = 256,
    kDriveItemCap = 256,
    // A path of 259 units in UTF-8 and its NUL; what the dialog is told the
    // buffer holds.
    kDialogFileBytes = 3 * kMaxPathUnits + 1,
    kMaxOpticalDrives = 2
};

const char kVideoFilter[] =
    "Multimedia\0"
    "*.VOB;*.ts;*.AVI;*.WAV;*.RMI;*.AS?;*.M4?;*.OG?;*.WM?;*.MP?;*.FLV;*.XviD;*.mkv;*.webm\0";

// comdlg32 brings comctl32, shell32 and more: imported, it cost every start
// about 25 ms and 4 MB on Wine, for a dialog that many runs never open. It
// is loaded from the system folder, never from beside the exe, when first
// wanted.
BOOL OpenFileDialog(OPENFILENAMEA* dialog)
{
    typedef BOOL(WINAPI * GetOpenFileNameFn)(OPENFILENAMEA*);
    static GetOpenFileNameFn getOpenFileName = NULL;
    if (getOpenFileName == NULL) {
        getOpenFileName = SystemFunction<GetOpenFileNameFn>(LoadSystemLibrary("comdlg32.dll"),
                                                            "GetOpenFileNameA");
        if (getOpenFileName == NULL)
            return FALSE;
    }
    return getOpenFileName(dialog);
}

}  // namespace

int ShowInfoBox(HWND owner, const char* text, const char* caption,
                const char* iconName, UINT style)
{
    MSGBOXPARAMSA box;
    ZeroMemory(&box, sizeof box);
    box.cbSize = sizeof box;
    box.hwndOwner = owner;
    box.hInstance = GetModuleHandleA(NULL);
    box.lpszText = text;
    box.lpszCaption = caption;
    box.dwStyle = style | MB_SETFOREGROUND;
    box.lpszIcon = iconName;
    // F1 in the box then sends the owner WM_HELP with this id.
    box.dwContextHelpId = 1;
    box.lpfnMsgBoxCallback = NULL;
    box.dwLanguageId = 0;
    MessageBeep(MB_ICONINFORMATION);
    return MessageBoxIndirectA(&box);
}

bool FillDriveList(HWND list)
{
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("- ? -"));

    char roots[kDriveRootsCap];
    DWORD length = GetLogicalDriveStringsA(kDriveRootsCap, roots);
    if (length == 0 || length >= kDriveRootsCap)
        return false;
    int added = 0;
    // Each root is four characters: letter, colon, backslash, NUL.
    for (const char* root = roots; *root != '\0' && added < kMaxOpticalDrives; root += 4) {
        if (GetDriveTypeA(root) != DRIVE_CDROM)
            continue;
        char item[kDriveItemCap];
        CopyText(item, sizeof item, root);
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        ++added;
    }
    return added > 0;
}

bool ChooseVideoFile(HWND owner, char* fileBuffer, const char* title, DWORD filterIndex)
{
    char initialDir[kPathTextCap];
    FolderOfPath(fileBuffer, initialDir, sizeof initialDir);
    fileBuffer[0] = '\0';

    OPENFILENAMEA dialog;
    ZeroMemory(&dialog, sizeof dialog);
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.hInstance = GetModuleHandleA(NULL);
    dialog.lpstrFilter = kVideoFilter;
    dialog.nFilterIndex = filterIndex;
    dialog.lpstrFile = fileBuffer;
    dialog.nMaxFile = kDialogFileBytes;
    dialog.lpstrInitialDir = initialDir;
    dialog.lpstrTitle = title;
    dialog.Flags = OFN_HIDEREADONLY;
    dialog.lpstrDefExt = "VOB";
    // A longer path is refused, as the dialog refuses one in the code page
    // of one byte a character.
    if (OpenFileDialog(&dialog) == 0 || PathUnits(fileBuffer) > kMaxPathUnits) {
        fileBuffer[0] = '\0';
        return false;
    }
    return true;
}
