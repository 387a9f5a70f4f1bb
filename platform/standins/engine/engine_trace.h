// engine_trace.h - the 'ENGN' channel: one line per call into the demo engine,
// written as the call itself (format in call_trace.h), e.g.
//     CreateGame("Game", instance, 1, "HM")
//     IGame::Initialize("-frames=3", 10, null, 0, 0)
// The program's instance handle shows as instance, an icon as icon, a null
// handle as null. Only writes: a line changes nothing the engine does.
#pragma once

#include <windows.h>

#include "platform/standins/call_trace/call_trace.h"

namespace engine_trace {

constexpr unsigned kChannelENGN = 0x454E474Eu;  // 'ENGN'

class Line : public call_trace::Line<Line> {
public:
    explicit Line(const char* call) : call_trace::Line<Line>(kChannelENGN, call) {}

    Line& instance(HINSTANCE h);
    Line& icon(HICON h) { return word(h ? "icon" : "null"); }
};

// A free-form note of the demo game on 'ENGN' (a newline is added).
void Note(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace engine_trace
