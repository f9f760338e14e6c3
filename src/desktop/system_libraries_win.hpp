#pragma once
// Where the program's DLLs come from. The program is one portable .exe that
// users start from Downloads or a USB stick, where anyone may have dropped a
// DLL named like a system one; so every DLL is taken from System32 only.
//
// Static imports are resolved by the loader before any of our code runs, and
// only the DLLs on the system's KnownDLLs list are then safe from a copy in
// the program's folder. Every other system DLL (the common controls, the rich
// edit library) is loaded at run time through this file instead.
#include <windows.h>
#include <commctrl.h>

namespace skarvell {

// Restricts the DLL search of every later load in the process, ours and the
// system's, to System32. Call first thing at start. False when refused.
bool restrictLibrarySearch();

// Loads a system DLL from System32 only; null when it is not there.
HMODULE loadSystemLibrary(const wchar_t* name);

// The common controls' start-up entry, taken from System32's comctl32.dll.
// False when the library or the entry is missing or the call fails.
bool initCommonControls(DWORD classes);

// Display scaling. Declares the process aware of each monitor's DPI (version
// 2, through System32's user32.dll, where the system has it), else of the
// system DPI alone (SetProcessDPIAware). True for per-monitor awareness.
bool declareDpiAwareness();
// The DPI a window is drawn at: GetDpiForWindow where the system has it,
// else the screen's LOGPIXELSY.
int dpiOfWindow(HWND window);

}  // namespace skarvell
