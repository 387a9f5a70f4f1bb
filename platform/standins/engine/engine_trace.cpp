// engine_trace.cpp - the 'ENGN' handle names and free-form notes.
#include "platform/standins/engine/engine_trace.h"

#include <cstdarg>
#include <cstdio>

#include "platform/standins/engine/engine_limits.h"

namespace engine_trace {

Line& Line::instance(HINSTANCE h) {
    if (!h) return word("null");
    // Someone else's module is worth seeing in a trace.
    return word(h == GetModuleHandleA(nullptr) ? "instance" : "handle");
}

void Note(const char* format, ...) {
    const unsigned level = _CLFilter(kChannelENGN);
    if (!level) return;
    char text[engine_limits::kNoteSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    _CLog(kChannelENGN, level, "%s\n", text);
}

}  // namespace engine_trace
