// shutdown.cpp - the fixed teardown order.
#include "launcher/shutdown.h"

#include "imports/filesystem_api.h"

void ShutDown(RunState& state) {
    if (state.game) {
        DestroyGame();
        // Cleared so that a repeated call skips DestroyGame; the icon handle below is guarded in
        // the same way.
        state.game = nullptr;
    }
    UninitializeGameScript();
    CrashClose();
    fs::shutdown();
    if (state.icon) {
        DestroyIcon(state.icon);
        state.icon = nullptr;
    }
    string_free(state.argument_copy);
}
