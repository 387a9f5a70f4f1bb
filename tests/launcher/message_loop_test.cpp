// message_loop_test.cpp - the loop takes every waiting message before an idle
// call, and only WM_QUIT ends it.
#include "launcher/message_loop.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records how many messages were still queued at each idle call (by taking
// them out itself, which ends the run when the quit comes) and posts more.
class RecordingGame final : public IGame {
public:
    int Initialize(char*, int, HICON, unsigned long, unsigned long) override { return 0; }
    void OnPaint() override {
        MSG waiting;
        waiting_at_paint.push_back(PeekMessageA(&waiting, nullptr, 0, 0, PM_NOREMOVE) != 0);
        ++paints;
        if (paints < 3) {
            for (int i = 0; i < 4; ++i) PostMessageA(nullptr, WM_USER + i, 0, 0);
        } else {
            PostMessageA(nullptr, WM_USER, 0, 0);
            PostQuitMessage(42);
            PostMessageA(nullptr, WM_USER + 1, 0, 0);  // still handled before the quit
        }
    }
    int paints = 0;
    std::vector<bool> waiting_at_paint;
};

TEST(MessageLoop, IdleOnlyWhenTheQueueIsEmptyAndQuitCodeIsTheResult) {
    for (int i = 0; i < 3; ++i) PostMessageA(nullptr, WM_USER, 0, 0);
    RecordingGame game;
    MSG message{};
    EXPECT_EQ(RunMessageLoop(&game, &message), 42);
    EXPECT_EQ(game.paints, 3);
    EXPECT_EQ(game.waiting_at_paint, std::vector<bool>(3, false));
    EXPECT_EQ(message.message, UINT(WM_QUIT));
    MSG left;
    EXPECT_FALSE(PeekMessageA(&left, nullptr, 0, 0, PM_NOREMOVE));
}

TEST(MessageLoop, AQuitAlreadyPostedEndsItWithoutAnIdleCall) {
    PostQuitMessage(-5);
    RecordingGame game;
    MSG message{};
    EXPECT_EQ(RunMessageLoop(&game, &message), -5);
    EXPECT_EQ(game.paints, 0);
}

}  // namespace
