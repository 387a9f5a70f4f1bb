// message_loop.h - step 17: the loop that never waits.
//
// PeekMessageA with removal; WM_QUIT ends the loop and its wParam, as an int,
// is the result; any other message is translated and dispatched; an empty
// queue gives one IGame::OnPaint. The game paces its own frames.
//
// Returns only on WM_QUIT. The game object and the message record stay the
// caller's; the loop never destroys the game.
#pragma once

#include <windows.h>

#include "imports/engine_api.h"

int RunMessageLoop(IGame* game, MSG* message);
