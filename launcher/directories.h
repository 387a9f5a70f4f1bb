// directories.h - the executable, base and write directories (steps 3, 5, 7).
//
// Paths keep the separators they were composed with ('\' from Windows, '/'
// from POSIX or the patterns); nothing is normalised here. Every result goes
// into the run state's own buffers; what does not fit is refused and logged,
// never cut.
#pragma once

#include <windows.h>

#include "launcher/run_state.h"

// The shell's SHGetFolderPathA.
typedef HRESULT(WINAPI* SHGetFolderPathAFunction)(HWND, int, HANDLE, DWORD, LPSTR);

// Step 3, first half: drive and folder of the executable, ending in its
// separator. A module path that cannot be read whole (260 characters or
// more) leaves the executable directory empty - the current directory -
// rather than cut (logged).
void FindExecutableDirectory(RunState& state);

// Step 3, second half: the base directory is the executable directory, or
// with "--wd" anywhere in the arguments the current directory and "\"; then a
// "-game_dir=" value (up to the first blank) replaces it character for
// character. Makes the argument-string copy. A current directory that cannot
// be read or does not fit with its "\" keeps the executable directory, and a
// "-game_dir=" value too long for the buffer keeps the directory it would have
// replaced (both logged).
void FindBaseDirectory(RunState& state);

// Step 5: "WriteDir" from the registry.
void ReadWriteDirValue(RunState& state);

// The address of SHGetFolderPathA, or null.
SHGetFolderPathAFunction LoadSHGetFolderPath();

// Step 7: the documents folder, "\" and the WriteDir value (mode 1) when the
// value was read, is not empty, and the folder is known; otherwise the base
// directory, the game name and "\out" (mode 5). A documents path that does
// not fit with the value falls back to the second form; a second form that
// does not fit leaves the write directory empty (both logged).
void ChooseWriteDirectory(RunState& state);
