// message_queue_test.cpp - order, the quit message's place, and signals.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <vector>

#include "platform/win32_posix/src/win32_posix.h"

namespace {

// Takes everything out; the message numbers in order, WM_QUIT included.
std::vector<UINT> Drain(WPARAM* quit_code = nullptr) {
    std::vector<UINT> out;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        out.push_back(m.message);
        if (m.message == WM_QUIT && quit_code) *quit_code = m.wParam;
    }
    return out;
}

TEST(MessageQueue, PostedInOrderAndTheQuitComesLast) {
    PostMessageA(nullptr, WM_USER + 1, 10, 20);
    PostQuitMessage(3);
    PostMessageA(nullptr, WM_USER + 2, 0, 0);
    MSG peeked;
    ASSERT_TRUE(PeekMessageA(&peeked, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(peeked.message, UINT(WM_USER + 1));
    EXPECT_EQ(peeked.wParam, 10u);
    EXPECT_EQ(peeked.lParam, 20);
    WPARAM code = 0;
    EXPECT_EQ(Drain(&code), (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_QUIT}));
    EXPECT_EQ(code, 3u);
    EXPECT_TRUE(Drain().empty());
}

TEST(MessageQueue, ALaterQuitCodeReplacesTheEarlierAndARangeFilters) {
    PostQuitMessage(1);
    PostQuitMessage(2);
    PostMessageA(nullptr, WM_USER + 5, 0, 0);
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_USER + 6, WM_USER + 9, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // nothing else in range
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    EXPECT_EQ(m.wParam, 2u);
    EXPECT_EQ(Drain(), (std::vector<UINT>{WM_USER + 5}));
    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(1), WM_USER, 0, 0));  // no windows here
    EXPECT_FALSE(TranslateMessage(&m));
    EXPECT_EQ(DispatchMessageA(&m), 0);
}

// Before the queue is first read a signal ends the process at once (a start-up
// step may run for long and nothing would read a flag); each case runs in a
// fresh child ("threadsafe" re-executes the binary), so no earlier test has
// read the queue yet.
TEST(MessageQueue, SigintAndSigtermBeforeTheLoopEndTheProcessWithTheShellsCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int signal_number : {SIGINT, SIGTERM}) {
        EXPECT_EXIT(
            {
                win32_posix::install_quit_signals();
                std::raise(signal_number);
                std::_Exit(1);  // not reached
            },
            ::testing::ExitedWithCode(128 + signal_number), "");
    }
}

TEST(MessageQueue, SigintAndSigtermPostTheQuitWithTheShellsCode) {
    win32_posix::install_quit_signals();
    Drain();  // the loop is running from its first look at the queue
    for (int signal_number : {SIGINT, SIGTERM}) {
        PostMessageA(nullptr, WM_USER, 0, 0);
        std::raise(signal_number);  // handled: the process goes on
        WPARAM code = 0;
        EXPECT_EQ(Drain(&code), (std::vector<UINT>{WM_USER, WM_QUIT}));
        EXPECT_EQ(code, WPARAM(128 + signal_number));
    }
    PostQuitMessage(7);  // a quit already posted keeps its code
    std::raise(SIGINT);
    WPARAM code = 0;
    EXPECT_EQ(Drain(&code), (std::vector<UINT>{WM_QUIT}));
    EXPECT_EQ(code, 7u);
}

}  // namespace
