// command_line.h - the argument table and the options read from it.
//
// SplitCommandLine fills g_ArgBuffer with the module path (read with a limit
// of kModulePathLimit, 256 characters) and its NUL, then each argument with
// its NUL, and points g_Argv at each; g_Argc counts the entries, at least 1.
// Arguments are split at blanks and tabs only: quotes are ordinary characters.
//
// Arguments that do not fit (entry kMaxArgs + 1, or more than kArgBufferSize
// characters with every NUL) are not taken: the walk stops at the first
// argument that does not fit, so the table holds the leading arguments whole
// and nothing is written past it. The launcher logs how many were left. The
// table is process-wide and allocates nothing; "ini=" values point into it.
#pragma once

#include <windows.h>

#include "launcher/launcher_limits.h"
#include "launcher/run_state.h"

extern char g_ArgBuffer[kArgBufferSize];
extern char* g_Argv[kMaxArgs];
extern int g_Argc;

void SplitCommandLine(HINSTANCE instance, const char* arguments);

// Step 6: the defaults (game name "HM", no extra data folder, "game.ini"),
// then SplitCommandLine, then "ini=", "gn=" and "pre=" at the start of any
// entry (the module path included; a later one wins); an empty game name
// becomes "Engine". A "gn=" or "pre=" value of 260 characters or more is
// refused: the earlier value stays and the refusal is logged.
void ReadCommandLineOptions(RunState& state);
