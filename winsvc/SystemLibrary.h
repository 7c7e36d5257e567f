#pragma once
#include <windows.h>

// A DLL of the system folder, never one beside the exe, loaded when first
// wanted so that starts that never need it pay nothing; NULL when it fails.
HMODULE LoadSystemLibrary(const char* fileName);
// A function of module, NULL when there is no module or no such function.
template <typename Function>
Function SystemFunction(HMODULE module, const char* name)
{
    return module == NULL
               ? NULL
               : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
