// engine_trace.cpp - builds and writes the 'ENGN' call lines.
#include "engine_trace.h"

#include <cstdarg>
#include <cstdio>

#include "filesystem_api.h"

namespace engine_trace {
namespace {
// Longest free-form note; longer ones are cut.
constexpr std::size_t kNoteSize = 512;
}  // namespace

// The channel filter is asked once, here, and level_ keeps the answer: zero makes the argument
// methods and write() return at once. Otherwise arguments append in call order, and nothing
// reaches the log until write() ends the chain.
Line::Line(const char* call) : level_(_CLFilter(kChannelENGN)) {
    if (!level_) return;
    line_ = call;
    line_ += '(';
}

// Must run once per argument, before its text and after the level_ test: arguments 1 and 2 give
// "(1, 2".
void Line::separate() {
    if (!first_) line_ += ", ";
    first_ = false;
}

Line& Line::text(const char* s) {
    if (!level_) return *this;
    separate();
    if (!s) {
        line_ += "null";
    } else {
        line_ += '"';
        line_ += s;
        line_ += '"';
    }
    return *this;
}

Line& Line::number(long long n) {
    if (!level_) return *this;
    separate();
    line_ += std::to_string(n);
    return *this;
}

Line& Line::flag(bool b) {
    if (!level_) return *this;
    separate();
    line_ += b ? "true" : "false";
    return *this;
}

Line& Line::instance(HINSTANCE h) {
    if (!level_) return *this;
    separate();
    if (!h) {
        line_ += "null";
    } else if (h == GetModuleHandleA(nullptr)) {
        line_ += "instance";
    } else {
        line_ += "handle";  // someone else's module: worth seeing in a trace
    }
    return *this;
}

Line& Line::icon(HICON h) {
    if (!level_) return *this;
    separate();
    line_ += h ? "icon" : "null";
    return *this;
}

// Call it once, last: a second call would append another bracket and log the line again.
void Line::write() {
    if (!level_) return;
    line_ += ")\n";
    _CLog(kChannelENGN, level_, "%s", line_.c_str());
}

void note(const char* format, ...) {
    const unsigned level = _CLFilter(kChannelENGN);
    if (!level) return;
    // At most 511 characters and the NUL fit; the newline is added when logging, so a cut note
    // still ends its line.
    char text[kNoteSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    _CLog(kChannelENGN, level, "%s\n", text);
}

}  // namespace engine_trace
