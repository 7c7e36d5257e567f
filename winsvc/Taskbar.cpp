/*
 * Shows progress on a window's taskbar button through a COM object that is created at most once
 * and kept until the process ends. Preparing, or else the first percentage shown, loads ole32,
 * starts COM on the calling thread and creates the object. The outcome is remembered without a
 * lock, so the calls belong on one thread.
 */
#include "winsvc/Taskbar.h"

#include <objbase.h>
#include <shobjidl.h>

#include "winsvc/SystemLibrary.h"

namespace {

const CLSID kTaskbarListClass = {0x56FDF344, 0xFD6D, 0x11D0,
                                 {0x95, 0x8A, 0x00, 0x60, 0x97, 0xC9, 0xA0, 0x90}};
const IID kTaskbarList3 = {0xEA1AFB91, 0x9E28, 0x4B86,
                           {0x90, 0xE9, 0x9E, 0x9F, 0x8A, 0x5E, 0xEF, 0xAF}};

ITaskbarList3* taskbar = NULL;
bool tried = false;

// ole32 is loaded when the bar is first wanted, and only then: imported, it
// would load with every start.
ITaskbarList3* Taskbar()
{
    if (tried)
        return taskbar;
    // Set before the attempt, so a failure is remembered too: later calls get NULL at once instead
    // of loading again at every update.
    tried = true;
    typedef HRESULT(WINAPI * InitializeFn)(LPVOID, DWORD);
    typedef HRESULT(WINAPI * CreateFn)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);
    HMODULE ole = LoadSystemLibrary("ole32.dll");
    InitializeFn initialize = SystemFunction<InitializeFn>(ole, "CoInitializeEx");
    CreateFn create = SystemFunction<CreateFn>(ole, "CoCreateInstance");
    // A thread that already runs COM in this mode passes, since S_FALSE is not a failure.
    if (initialize == NULL || create == NULL || FAILED(initialize(NULL, COINIT_APARTMENTTHREADED)))
        return NULL;
    void* made = NULL;
    if (FAILED(create(kTaskbarListClass, NULL, CLSCTX_INPROC_SERVER, kTaskbarList3, &made)) ||
        made == NULL)
        return NULL;
    ITaskbarList3* list = static_cast<ITaskbarList3*>(made);
    // The interface has to be initialised before its other methods are used, so it is kept in
    // taskbar only after this succeeds.
    if (FAILED(list->HrInit())) {
        list->Release();
        return NULL;
    }
    taskbar = list;
    return taskbar;
}

}  // namespace

void PrepareTaskbarProgress()
{
    Taskbar();
}

void ShowTaskbarProgress(HWND window, int percent)
{
    if (percent < 0) {
        // Nothing to clear when no bar was ever shown.
        if (taskbar != NULL)
            taskbar->SetProgressState(window, TBPF_NOPROGRESS);
        return;
    }
    ITaskbarList3* list = Taskbar();
    if (list != NULL)
        list->SetProgressValue(window, static_cast<ULONGLONG>(percent), 100);
}
