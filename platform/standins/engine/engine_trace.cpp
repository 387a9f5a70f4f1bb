// engine_trace.cpp - the 'ENGN' handle names and free-form notes.
#include "platform/standins/engine/engine_trace.h"

#include <cstdarg>
#include <cstdio>

namespace engine_trace {
namespace {
// Longest free-form note; longer ones are cut.
constexpr std::size_t kNoteSize = 512;
}  // namespace

Line& Line::instance(HINSTANCE h) {
    if (!h) return word("null");
    // Someone else's module is worth seeing in a trace.
    return word(h == GetModuleHandleA(nullptr) ? "instance" : "handle");
}

void note(const char* format, ...) {
    const unsigned level = _CLFilter(kChannelENGN);
    if (!level) return;
    char text[kNoteSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    _CLog(kChannelENGN, level, "%s\n", text);
}

}  // namespace engine_trace
