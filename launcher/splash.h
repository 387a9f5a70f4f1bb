// splash.h - step 4: the icon of group 161 at its own size (null when it does
// not load), then the engine's splash screen with bitmap 159 and string 160.
#pragma once

#include "launcher/run_state.h"

void ShowIconAndSplash(RunState& state);
