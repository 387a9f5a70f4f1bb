// splash.h - step 4: the program's icon group at its own size (null when it
// does not load), then the engine's splash screen with the splash bitmap and
// the product name string (ids in resources/resource_ids.h).
//
// The icon belongs to the run state until ShutDown destroys it; a missing icon
// is not an error. The splash is the engine's to hide (step 15).
#pragma once

#include "launcher/run_state.h"

void ShowIconAndSplash(RunState& state);
