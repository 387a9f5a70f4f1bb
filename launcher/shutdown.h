// shutdown.h - step 18, in this order: DestroyGame (only when a game object
// exists), UninitializeGameScript, CrashClose, fs::shutdown, DestroyIcon (when
// one was loaded), the argument-string copy.
//
// Takes a run state at any point of the start: the game object and the icon
// are released only when present, and what it frees is left empty. Never
// ends the process itself.
#pragma once

#include "launcher/run_state.h"

void ShutDown(RunState& state);
