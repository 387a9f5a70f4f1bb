// engine_trace.h - the 'ENGN' channel: one line per call into the demo engine,
// written as the call itself, e.g.
//     CreateGame("Game", instance, 1, "HM")
//     IGame::Initialize("-frames=3", 10, null, 0, 0)
// Strings stand in double quotes exactly as given (a null pointer shows as
// null), numbers in decimal, booleans as true/false; the program's instance
// handle shows as instance, an icon as icon, a null handle as null. Each line
// ends in "\n" and is one _CLFilter/_CLog pair.
#pragma once

#include <windows.h>

#include <string>

namespace engine_trace {

constexpr unsigned kChannelENGN = 0x454E474Eu;  // 'ENGN'

class Line {
public:
    // Nothing is built when the channel is off.
    explicit Line(const char* call);
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    Line& text(const char* s);
    Line& number(long long n);
    Line& flag(bool b);
    Line& instance(HINSTANCE h);
    Line& icon(HICON h);
    // Closes the bracket and writes the line.
    void write();

private:
    void separate();
    unsigned level_;
    bool first_ = true;
    std::string line_;
};

// A free-form note of the demo game on 'ENGN' (a newline is added).
void note(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace engine_trace
