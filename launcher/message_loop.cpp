// message_loop.cpp - the main loop.
#include "launcher/message_loop.h"

int RunMessageLoop(IGame* game, MSG* message) {
    for (;;) {
        // The null window takes messages for every window of this thread; painting waits until the
        // queue has been emptied.
        if (PeekMessageA(message, nullptr, 0, 0, PM_REMOVE)) {
            if (message->message == WM_QUIT) return static_cast<int>(message->wParam);
            TranslateMessage(message);
            DispatchMessageA(message);
        } else {
            game->OnPaint();
        }
    }
}
