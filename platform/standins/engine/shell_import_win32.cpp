// shell_import_win32.cpp - engine.dll imports shell32.dll, so that shell32
// is loaded before the launcher looks for it.
//
// The launcher finds the shell's SHGetFolderPathA through
// GetModuleHandleA("shell32.dll"), which never loads the module: it finds it
// only when a library of the process imports it. Without this import nothing
// in the process would, and the registry's WriteDir value could never move
// the write directory under the documents folder on Windows.
#include <windows.h>
#include <shlobj.h>

// Referenced from a kept object, so the linker keeps the import.
extern "C" __attribute__((used)) const void* const hm_engine_shell_import =
    reinterpret_cast<const void*>(&SHGetFolderPathA);
