// demo_game.h - the game object the demo engine hands out for "Game".
//
// Initialize reads the options of demo_options.h. Each OnPaint is one frame:
// it waits for the frame's turn (60 per second, so a run never spins a core),
// and after the last frame posts the quit message with the exit code.
//
// CreateGame makes the one object and DestroyGame deletes it
// (engine_exports.cpp); the launcher only calls it. It never calls exit: a run
// ends with the quit message (or, with -sigint_at, a SIGINT as Ctrl-C would).
#pragma once

#include <chrono>

#include "imports/engine_api.h"
#include "platform/standins/engine/demo_options.h"

namespace demo {

class DemoGame final : public IGame {
public:
    int Initialize(char* command_line, int show_command, HICON icon, unsigned long,
                   unsigned long) override;
    void OnPaint() override;

private:
    void PostMessages();
    void PostQuit();
    void WaitForFrameTurn();

    Options options_;
    int frames_done_ = 0;
    bool quit_posted_ = false;
    std::chrono::steady_clock::time_point next_frame_{};
};

}  // namespace demo
