// engine_limits.h - the demo engine library's limits, each with its reason.
// Constants only: nothing here allocates, reads or decides.
#pragma once

#include <cstddef>

namespace engine_limits {

// -frames=N and -sigint_at=N: a typo must not keep a run going for days (at
// 60 frames a second this is under five hours).
constexpr int kMaxFrames = 1000000;
// -post=N: enough messages a frame to show that frames wait for an empty
// queue, too few to flood it.
constexpr int kMaxPostsPerFrame = 100;

// Longest free-form note on 'ENGN', NUL included; a longer one is cut (it is
// a message for the trace, never parsed).
constexpr std::size_t kNoteSize = 512;

// Longest product name the splash title takes, NUL included; the string
// resource is one short word.
constexpr int kTitleChars = 128;
// Upper bound of DEMO_SPLASH_MS, so a typo cannot hold the start for long.
constexpr long kMaxHoldMs = 60000;

}  // namespace engine_limits
