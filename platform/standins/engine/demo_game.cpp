// demo_game.cpp - the demo game's frames.
#include "platform/standins/engine/demo_game.h"

#include <algorithm>
#include <csignal>
#include <thread>

#include "imports/filesystem_api.h"
#include "platform/standins/engine/engine_trace.h"
#include "support/log_text.h"

namespace demo {
namespace {

constexpr std::chrono::nanoseconds kFramePeriod{1000000000 / kFramesPerSecond};
// What the demo game posts to its thread's queue.
constexpr UINT kDemoMessage = WM_USER;

void WarnRejected(const std::string& word) {
    if (unsigned level = _CLFilter(kChannelERRR)) {
        std::string shown;
        append_log_text(shown, word);  // one line, whatever the command line held
        _CLog(kChannelERRR, level, "demo game: option '%s' not understood, ignored\n",
              shown.c_str());
    }
}

}  // namespace

int DemoGame::Initialize(char* command_line, int show_command, HICON icon, unsigned long a,
                         unsigned long b) {
    engine_trace::Line("IGame::Initialize")
        .text(command_line)
        .number(show_command)
        .icon(icon)
        .number(static_cast<long long>(a))
        .number(static_cast<long long>(b))
        .write();
    std::vector<std::string> rejected;
    options_ = ReadOptions(command_line, &rejected);
    for (const std::string& word : rejected) WarnRejected(word);
    if (options_.fail_code != 0) return options_.fail_code;
    next_frame_ = std::chrono::steady_clock::now();
    PostMessages();
    if (options_.frames == 0) PostQuit();
    return 0;
}

void DemoGame::OnPaint() {
    engine_trace::Line("IGame::OnPaint").write();
    // The launcher calls OnPaint only when its queue is empty; say so if not.
    MSG waiting;
    if (PeekMessageA(&waiting, nullptr, 0, 0, PM_NOREMOVE) && waiting.message != WM_QUIT)
        engine_trace::Note("demo game: OnPaint while message %u waits", waiting.message);
    if (quit_posted_) return;  // the run is over; nothing left to draw

    WaitForFrameTurn();
    ++frames_done_;
    if (frames_done_ == options_.sigint_at_frame) std::raise(SIGINT);
    PostMessages();
    if (frames_done_ >= options_.frames) PostQuit();
}

void DemoGame::PostMessages() {
    for (int i = 0; i < options_.posts_per_frame; ++i) {
        if (!PostMessageA(nullptr, kDemoMessage, WPARAM(i), 0)) {
            engine_trace::Note("demo game: PostMessageA failed");
            return;
        }
    }
}

void DemoGame::PostQuit() {
    engine_trace::Line("PostQuitMessage").number(options_.exit_code).write();
    PostQuitMessage(options_.exit_code);
    quit_posted_ = true;
}

void DemoGame::WaitForFrameTurn() {
    const auto now = std::chrono::steady_clock::now();
    if (next_frame_ > now) std::this_thread::sleep_until(next_frame_);
    // A late frame starts a new schedule instead of racing to catch up.
    next_frame_ = std::max(next_frame_, now) + kFramePeriod;
}

}  // namespace demo
