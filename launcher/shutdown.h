// shutdown.h - step 18, in this order: DestroyGame (only when a game object
// exists), UninitializeGameScript, CrashClose, fs::shutdown, DestroyIcon (when
// one was loaded), the argument-string copy.
#pragma once

#include "launcher/run_state.h"

void ShutDown(RunState& state);
