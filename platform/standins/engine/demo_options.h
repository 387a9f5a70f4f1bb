// demo_options.h - the demo game's own options, read from the argument string
// that IGame::Initialize receives.
//
// Options are blank- or tab-separated words; others are left to the launcher:
//   -frames=N     frames to run before posting the quit message (0 to
//                 engine_limits::kMaxFrames; 0 quits at once, without a
//                 frame); default about two seconds
//   -exit=N       the quit message's code (any int); default 0
//   -fail_init    Initialize fails with 1; -fail_init=N fails with N (not 0)
//   -post=N       posts N thread messages in Initialize and after every frame
//                 (0 to kMaxPostsPerFrame), to show that frames wait for an
//                 empty queue
//   -sigint_at=N  raises SIGINT during frame N (1 to kMaxFrames), as Ctrl-C
//                 would
// A value that is not a whole number in range leaves the option at its
// default and is named in `rejected`. Nothing here writes a log or keeps
// the argument string.
#pragma once

#include <string>
#include <vector>

namespace demo {

// 60 frames per second for two seconds: a plain start ends by itself.
constexpr int kFramesPerSecond = 60;
constexpr int kDefaultFrames = 2 * kFramesPerSecond;

struct Options {
    int frames = kDefaultFrames;
    int exit_code = 0;
    int fail_code = 0;  // 0: Initialize succeeds
    int posts_per_frame = 0;
    int sigint_at_frame = 0;  // 0: never
};

Options ReadOptions(const char* arguments, std::vector<std::string>* rejected);

}  // namespace demo
